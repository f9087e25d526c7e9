/*
 * Builds the Qt main window from the tables of window_layout.h and joins its widgets to the
 * commands of WindowCommands. Buttons, menu items and keys meet in Run, which calls a handler; the
 * handler drives document_, and the outcome comes back through the Show, Scroll and Apply
 * functions defined here. The selection travels both ways between document_ and the list, and
 * syncingSelection_ keeps it from echoing. The list exists before the panel and the keys, and the
 * menu before the keys, since each later step uses what the earlier one made.
 */
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "Unit2.h"
#include "ban_table_model.h"
#include "editor_texts.h"
#include "platform/cell_text.h"
#include "platform/platform.h"
#include "report_list_view.h"
#include "window_layout.h"

#ifndef QEV_VERSION
// Stands in when the build defines no version; the About box shows it.
#define QEV_VERSION "0"
#endif

// The glyphs and icons live in a static library; their registration must be
// called by name, from outside any namespace.
static void InitEditorResources() {
    // A linker may leave out a static library's object that nothing refers to. Without this call
    // the ":/" paths could then find nothing.
    Q_INIT_RESOURCE(editor);
}

namespace qev {
namespace {

// Two filters, parted by ";;". The first goes by the end of the name, so it also lists a file such
// as my_ban.dat.
const QString kOpenFilter = QStringLiteral("qev_ban.dat; qev_ban.log (*ban.dat *ban.log);;Все файлы/All files (*)");

// Windows paths are wide strings; elsewhere a path is bytes in the file system's encoding, which
// encodeName gives. A conversion through the wrong one would miss files with non-ASCII names.
std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The file at path as Open reads it and the status bar shows it.
FileToOpen ToOpen(const QString& path) {
    // Made absolute at once, so that the stored path still names the same file should the current
    // directory change. The file need not exist for this.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    return {FsPath(fullPath), QDir::toNativeSeparators(fullPath).toStdString()};
}

QRect Rect(const look::PixelRect& place) {
    return QRect(place.left, place.top, place.width, place.height);
}

// nullptr for a control without a glyph; BuildPanel then sets no icon, and CaptionFits leaves the
// whole width to the caption.
const char* GlyphResource(look::Glyph glyph) {
    switch (glyph) {
        case look::Glyph::Find: return ":/glyphs/find.png";
        case look::Glyph::Open: return ":/glyphs/open.png";
        case look::Glyph::Save: return ":/glyphs/save.png";
        case look::Glyph::None: break;
    }
    return nullptr;
}

Qt::Key QtKey(look::Key key) {
    switch (key) {
        case look::Key::O: return Qt::Key_O;
        case look::Key::S: return Qt::Key_S;
        case look::Key::F: return Qt::Key_F;
        case look::Key::Z: return Qt::Key_Z;
        case look::Key::Y: return Qt::Key_Y;
        case look::Key::F2: return Qt::Key_F2;
        case look::Key::F3: return Qt::Key_F3;
        case look::Key::Insert: return Qt::Key_Insert;
        case look::Key::Return: return Qt::Key_Return;
        case look::Key::Delete: return Qt::Key_Delete;
    }
    return Qt::Key_unknown;
}

// The key sequences of a shortcut: Return is also the keypad's Enter.
QList<QKeySequence> KeysOf(const look::Shortcut& shortcut) {
    // Ctrl+Shift+Z, for one, has both flags set and gives one sequence with both modifiers; Return
    // without modifiers gives two sequences, Return and Enter.
    const Qt::KeyboardModifiers modifiers =
        (shortcut.ctrl ? Qt::ControlModifier : Qt::NoModifier) | (shortcut.shift ? Qt::ShiftModifier : Qt::NoModifier);
    QList<QKeySequence> keys{QKeySequence(QKeyCombination(modifiers, QtKey(shortcut.key)))};
    if (shortcut.key == look::Key::Return) keys.append(QKeySequence(QKeyCombination(modifiers, Qt::Key_Enter)));
    return keys;
}

// The path of a file dropped on the window: one local file, nothing else.
std::optional<QString> DroppedFile(const QMimeData* data) {
    // No URLs, two files or a web address all give nullopt, on which dragEnterEvent does not
    // accept the drag.
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

// The judging time moves on at least once a minute.
constexpr int kJudgingIntervalMs = 30 * 1000;

}  // namespace

// Measures with the button's present font, icon and size, so FitCaptions can ask again after each
// change of font. The 17-pixel glyph takes 17 + 4 = 21 pixels from the room that the style leaves
// inside its borders.
bool CaptionFits(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(), button.size());
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The style puts 4 pixels between the icon and the caption.
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return QFontMetrics(button.font(), &button).horizontalAdvance(button.text()) + icon <= contents.width();
}

// The size has to be set in pixels: for a font set in points pixelSize() is -1, and the shrinking
// loop of FitCaptions would never run.
QFont WindowFont(QFont font) {
    // Small enough that every caption fits its button of fixed width.
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(Platform& platform, QWidget* parent)
    : QWidget(parent), WindowCommands(static_cast<EditorHost&>(*this)), platform_(platform) {
    // Comes before the first icon is loaded, here and in BuildPanel.
    InitEditorResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setFont(WindowFont(font()));

    model_ = std::make_unique<BanTableModel>(document_);

    // Made before the panel and the shortcuts: BuildPanel ends the tab order at the list, and
    // BuildShortcuts puts the list's keys on it.
    ListView1 = new ReportListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_.get());
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    BuildPanel();
    BuildStatusBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the list has a stretch factor, so it takes the height that the panel and the status
    // bar, both of fixed height, leave over.
    layout->addWidget(ListView1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);

    // The menu goes first: it fills actions_, where BuildShortcuts looks for an item to carry a
    // key. In the other order a menu command would get a second action, and its item would show no
    // key.
    BuildPopupMenu();
    BuildShortcuts();
    FitCaptions();

    ConnectCommands();
    ConnectViews();

    form2_ = new TForm2(document_, platform_, this);
    form2_->hide();

    JudgingTimer = new QTimer(this);
    JudgingTimer->setObjectName(QStringLiteral("JudgingTimer"));
    JudgingTimer->setInterval(kJudgingIntervalMs);
    // A tick runs under Guarded, not Command, so the note of the last command's result stays.
    // Ticks also arrive while the editor is open, since its exec() runs an event loop of its own.
    connect(JudgingTimer, &QTimer::timeout, this, [this] { JudgingTimerTimer(); });
    JudgingTimer->start();

    setAcceptDrops(true);

    // The window's client area; the frame adds its own border and caption.
    resize(look::kClientWidth, look::kClientHeight);
    // No narrower than the panel's buttons; tall enough for a few rows.
    int panelWidth = 0;
    // right() is the last pixel inside, hence the + 1: BitBtn5 at 576, 111 wide, ends at 686 and
    // gives 687. Only direct children count, as a deeper widget's geometry is relative to its own
    // parent.
    for (const QWidget* child : Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        panelWidth = std::max(panelWidth, child->geometry().right() + 1);
    // The fixed heights already hold here, before the layout has run. With a status bar of 21 and
    // rows of 14 pixels the least height is 39 + 21 + 8 * 14 = 172.
    setMinimumSize(panelWidth, Panel1->height() + StatusBar1->height() + look::kLeastListRows * ListView1->RowHeight());
    BitBtn1->setFocus();
}

// Left to ~QWidget, which deletes the remaining children, the list would outlive model_, as
// members are destroyed before base classes.
TForm1::~TForm1() {
    // The list and the dialog go before the table and its model.
    delete form2_;
    delete ListView1;
}

// The path's label stretches on the left, the notes sit at the right end. Both are plain text,
// since a label left to guess could take a path or a cell's text with tags in it for markup. A
// font 13 pixels high makes the bar max(19, 13 + 8) = 21 high.
void TForm1::BuildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusBar1Text"));
    statusText_->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(statusText_, 1);
    StatusBar1Info = new QLabel(StatusBar1);
    StatusBar1Info->setObjectName(QStringLiteral("StatusBar1Info"));
    StatusBar1Info->setTextFormat(Qt::PlainText);
    StatusBar1->addPermanentWidget(StatusBar1Info);
    // A fixed height: the first path shown must not resize the list.
    StatusBar1->setFixedHeight(std::max(look::kStatusHeight, StatusBar1->fontMetrics().height() + 8));
}

void TForm1::ConnectCommands() {
    connect(ListView1, &ReportListView::DoubleClicked, this, [this] { ListView1DblClick(); });
    connect(ListView1, &ReportListView::Resized, this, [this] { ListView1Resize(); });
    // The position is relative to the viewport, below the header; mapped from the list itself, the
    // menu would open too high by the header's height.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
}

void TForm1::ConnectViews() {
    connect(model_.get(), &BanTableModel::ColumnsReset, this, &TForm1::ApplyColumnWidths);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { SectionResized(column, width); });
    // Slots run in the order they were connected: the notes are renewed first, then the document's
    // selected row is put back into the view, which loses its selection when a model resets.
    connect(model_.get(), &BanTableModel::RowsSettled, this, [this] { UpdateStatusInfo(); });
    connect(model_.get(), &BanTableModel::RowsSettled, this, &TForm1::ApplySelectionToView);
    connect(model_.get(), &BanTableModel::SelectedRowChanged, this, &TForm1::ApplySelectionToView);
    // setModel gives the view a new selection model, so this connection has to come after it. A
    // later setModel would leave it tied to the old one.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::TakeSelectionFromView);
}

// Walks kPanel in its order, which becomes the tab order: Open, Save, the search box, Find, Next,
// About, then the list. The entry without a caption becomes the search box; it gets no signal
// here, as its Return key comes from kShortcuts.
void TForm1::BuildPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(look::kPanelHeight);

    // The panel's children keep their places when the window grows.
    QWidget* previous = nullptr;
    for (const look::PanelControl& control : look::kPanel) {
        QWidget* widget = nullptr;
        if (!control.caption) {
            Edit2 = new QLineEdit(Panel1);
            // A line edit's own limit is 32767 characters; a longer pattern would be cut without a
            // word.
            Edit2->setMaxLength(look::kEditBoxLimit);
            widget = Edit2;
        } else {
            auto* button = new QPushButton(QString::fromUtf8(control.caption), Panel1);
            if (const char* glyph = GlyphResource(control.glyph)) {
                button->setIcon(QIcon(QLatin1String(glyph)));
                button->setIconSize(QSize(look::kGlyphWidth, look::kGlyphHeight));
            }
            connect(button, &QPushButton::clicked, this, [this, command = control.command] { Run(command); });
            widget = button;
        }
        widget->setObjectName(QLatin1String(control.name));
        widget->setGeometry(Rect(control.place));
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
    // Found by the object names set above, so the names in kPanel have to match these; findChild
    // gives nullptr for a name that is not there.
    BitBtn1 = Panel1->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    BitBtn2 = Panel1->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    BitBtn3 = Panel1->findChild<QPushButton*>(QStringLiteral("BitBtn3"));
    BitBtn4 = Panel1->findChild<QPushButton*>(QStringLiteral("BitBtn4"));
    BitBtn5 = Panel1->findChild<QPushButton*>(QStringLiteral("BitBtn5"));
    setTabOrder(previous, ListView1);
}

// Files each item's action in actions_ under its command. BuildShortcuts relies on that, and on an
// empty place for a command without an item.
void TForm1::BuildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const look::MenuItem& item : look::kPopupMenu) {
        if (item.separatorBefore) PopupMenu1->addSeparator();
        auto* action = new QAction(QString::fromUtf8(item.caption), this);
        action->setObjectName(QLatin1String(item.name));
        action->setCheckable(item.checkable);
        PopupMenu1->addAction(action);
        // triggered comes from a choice or a key, not from setChecked, so code may set a check
        // mark without running the command.
        connect(action, &QAction::triggered, this, [this, command = item.command] { Run(command); });
        if (item.defaultItem) {
            // The default item, drawn bold, is what a double-click does.
            PopupMenu1->setDefaultAction(action);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
        }
        actions_[static_cast<std::size_t>(item.command)] = action;
    }
    N1 = Action(look::Command::Edit);
    N2 = Action(look::Command::Delete);
    N3 = Action(look::Command::AddNew);
    Deleteold1 = Action(look::Command::DeleteOld);
    Undo1 = Action(look::Command::Undo);
    Redo1 = Action(look::Command::Redo);
    Hideexpired1 = Action(look::Command::HideExpired);
    // A disabled action ignores its keys too, so Ctrl+Z and Ctrl+Y do nothing until ShowStatusInfo
    // finds something to undo or redo.
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
}

void TForm1::BuildShortcuts() {
    // A key of a command of the menu goes on its item, so that the menu
    // shows it; the others on actions of their own.
    std::array<QList<QKeySequence>, kCommands> keys;
    // One scope for a command, the last entry's: the keys of one command must share a scope in
    // kShortcuts. Edit gathers Return, Enter and F2, all of the list; Redo gathers Ctrl+Y and
    // Ctrl+Shift+Z, both of the window.
    std::array<look::KeyScope, kCommands> scopes{};
    for (const look::Shortcut& shortcut : look::kShortcuts) {
        const auto c = static_cast<std::size_t>(shortcut.command);
        for (const QKeySequence& key : KeysOf(shortcut)) keys[c].append(key);
        scopes[c] = shortcut.scope;
    }
    for (std::size_t c = 0; c < kCommands; ++c) {
        // About and Hide expired have no key.
        if (keys[c].isEmpty()) continue;
        const auto command = static_cast<look::Command>(c);
        QAction* action = actions_[c];
        // No menu item: Open, Save, FocusSearch, Find and Next come here.
        if (!action) {
            action = new QAction(this);
            action->setObjectName(QStringLiteral("Key%1").arg(c));
            connect(action, &QAction::triggered, this, [this, command] { Run(command); });
        }
        action->setShortcuts(keys[c]);
        QWidget* owner = scopes[c] == look::KeyScope::List        ? static_cast<QWidget*>(ListView1)
                         : scopes[c] == look::KeyScope::SearchBox ? static_cast<QWidget*>(Edit2)
                                                                  : this;
        // Return means Edit in the list and Find in the search box. With the default window-wide
        // context the two would be ambiguous, and Qt would trigger neither.
        if (owner != this) action->setShortcutContext(Qt::WidgetShortcut);
        // A place in the closed popup menu does not make a key work; the action must also belong
        // to the list, the box or the window.
        owner->addAction(action);
    }
    // Undo and Redo in the search box act on its text: a line edit takes
    // their keys before the window's shortcuts.
}

// Catches nothing itself: the handlers do their work through Command, which turns an escaping
// error into the exception box.
void TForm1::Run(look::Command command) {
    switch (command) {
        case look::Command::Open: BitBtn1Click(); break;
        case look::Command::Save: BitBtn2Click(); break;
        case look::Command::FocusSearch:
            Edit2->setFocus(Qt::ShortcutFocusReason);
            // The old pattern is selected, so that typing replaces it.
            Edit2->selectAll();
            break;
        case look::Command::Find: BitBtn3Click(); break;
        case look::Command::Next: BitBtn4Click(); break;
        case look::Command::About: BitBtn5Click(); break;
        case look::Command::Edit: N1Click(); break;
        case look::Command::Delete: N2Click(); break;
        case look::Command::AddNew: N3Click(); break;
        case look::Command::DeleteOld: Deleteold1Click(); break;
        case look::Command::Undo: Undo1Click(); break;
        case look::Command::Redo: Redo1Click(); break;
        case look::Command::HideExpired: Hideexpired1Click(); break;
    }
}

// The fit is tested before each step, so a caption that fits at once keeps its font. The stretch
// goes to 87, then 75 percent, and stays so while the size falls from 11.
void TForm1::FitCaptions() {
    // A caption that does not fit its button at this screen's scale gets a
    // narrower, then a smaller font, until it does.
    for (QPushButton* button : Panel1->findChildren<QPushButton*>()) {
        QFont font = button->font();
        for (int stretch : {QFont::SemiCondensed, QFont::Condensed}) {
            if (CaptionFits(*button)) break;
            font.setStretch(stretch);
            button->setFont(font);
        }
        // Ends at 6 pixels even if the caption is still too wide.
        while (!CaptionFits(*button) && font.pixelSize() > 6) {
            font.setPixelSize(font.pixelSize() - 1);
            button->setFont(font);
        }
    }
}

// ---- What the document asks and tells ----------------------------------

Reply TForm1::Ask(Question question) {
    return ReplyOf(platform_.MessageBox(this, QString::fromStdString(QuestionText(question)),
                                        QString::fromStdString(QuestionCaption(question)), ButtonsOf(question)));
}

void TForm1::Tell(const Notice& notice) {
    // Over the editor while it is open: a refused field leaves it open.
    QWidget* owner = form2_ && form2_->isVisible() ? static_cast<QWidget*>(form2_) : this;
    platform_.ShowMessage(owner, QString::fromStdString(NoticeText(notice)));
}

// Calls may nest: for true, true, false, false the count goes 1, 2, 1, 0, and the cursor is set at
// the first and restored at the last. Each true needs its false: one too few leaves the wait
// cursor on, one too many leaves the count at -1, and the next true shows none.
void TForm1::SetBusy(bool busy) {
    // Around the commands whose work grows with the file; the platform's
    // boxes show the arrow meanwhile.
    if (busy && busy_++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!busy && --busy_ == 0) QGuiApplication::restoreOverrideCursor();
}

// ---- What the commands show ---------------------------------------------

void TForm1::ShowException(const std::string& text) {
    platform_.ShowException(this, QString::fromStdString(text));
}

void TForm1::ShowPath() {
    statusText_->setText(CurrentPath());
}

// Undo and Redo are enabled here as well: Command ends with UpdateStatusInfo, so both follow the
// history after each command, even a failed one.
void TForm1::ShowStatusInfo(const std::string& notes) {
    StatusBar1Info->setText(QString::fromStdString(notes));
    Undo1->setEnabled(document_.CanUndo());
    Redo1->setEnabled(document_.CanRedo());
}

// The whole widget's width, frame and scroll bar included.
int TForm1::ListWidth() const {
    return ListView1->width();
}

// row counts table rows, while the offset needs the row's place in the list, which differs once
// rows are hidden. ScrollBy is relative, hence the start from the top. List row 10 with rows 14
// high gives 140 - 50 = 90 pixels; list row 3 gives 42 - 50 = -8, which leaves the list at its
// top.
void TForm1::ShowHit(int row) {
    // At the top first, then down to the hit.
    ListView1->ScrollToTop();
    ListView1->ScrollBy(HitScrollOffset(ViewRow(row), ListView1->RowHeight()));
    document_.Select(row);
    ListView1->setFocus();
}

void TForm1::ScrollToSelected() {
    const int row = document_.SelectedListRow();
    // Negative when the list has no selected row to show. scrollTo moves the list only as far as
    // needed, and not at all for a row already in view.
    if (row >= 0) ListView1->scrollTo(model_->index(row, 0));
}

void TForm1::ScrollToBottom() {
    ListView1->ScrollToBottom();
}

// One dialog serves all edits, so the flag is set anew each time, before exec(). Only a 0
// afterwards counts as confirmed; on false N3Click tells the document that the new row was not
// confirmed.
bool TForm1::ShowEditor(int row) {
    form2_->EditPending = 1;
    form2_->FillFromRow(row);
    form2_->MoveToCursor(platform_.CursorPos());
    form2_->exec();
    return form2_->EditPending == 0;
}

// ---- File commands ------------------------------------------------------

bool TForm1::OpenFile(const QString& path) {
    // Neither asks about unsaved changes nor catches errors: those go on to the caller.
    // OpenGivenFile differs in showing them.
    return Read(ToOpen(path));
}

void TForm1::OpenGivenFile(const QString& path) {
    OpenGiven(ToOpen(path));
}

// Where the Open dialog starts: the folder of the current file, or an empty string while there is
// none.
QString TForm1::OpenFolder() const {
    return CurrentPath().isEmpty() ? QString() : QFileInfo(CurrentPath()).absolutePath();
}

void TForm1::BitBtn1Click() {  // Open
    // The dialog is opened by OpenChosen, after the save question, so a user who cancels that
    // question never sees it. nullopt, for a cancelled dialog, leaves the document as it is.
    OpenChosen([this]() -> std::optional<FileToOpen> {
        const auto path = platform_.OpenFileNameIn(this, kOpenFilter, OpenFolder());
        return path ? std::optional(ToOpen(*path)) : std::nullopt;
    });
}

void TForm1::FileDropped(const QString& path) {
    OpenDropped(ToOpen(path));
}

// Qt delivers a drop only after the drag was accepted, so a refusal here already shows in the
// cursor.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const auto path = DroppedFile(event->mimeData());
    if (!path) return;
    // Accepted before the file is read: the drop counts as taken even if the user then cancels at
    // the save question or the file cannot be read.
    event->acceptProposedAction();
    FileDropped(*path);
}

// None both when the save question was cancelled and when an error ended the saving, so unsaved
// changes are not lost with the window.
void TForm1::FormClose(CloseAction& action) {  // the window is closing
    action = MayClose() ? CloseAction::Free : CloseAction::None;
}

void TForm1::closeEvent(QCloseEvent* event) {
    CloseAction action = CloseAction::Free;
    FormClose(action);
    if (action == CloseAction::None) {
        event->ignore();
        return;
    }
    form2_->hide();
    event->accept();
}

// ---- Main window --------------------------------------------------------

void TForm1::BitBtn5Click() {  // About
    // Run as a command, so About also ends the note of the last result.
    Command([this] { platform_.ShowMessage(this, QString::fromStdString(AboutText(QEV_VERSION))); });
}

// resizeSection emits sectionResized at once, which leads to SectionResized. Without the flag each
// width set here would count as set by hand, and the column would no longer follow the list's
// width. The loop stops at the shorter of the two counts, as the header and the widths may differ
// for a moment.
void TForm1::ApplyColumnWidths() {
    QHeaderView* header = ListView1->horizontalHeader();
    const std::vector<int>& widths = Widths();
    applyingWidths_ = true;
    for (int i = 0; i < static_cast<int>(widths.size()) && i < header->count(); ++i)
        header->resizeSection(i, widths[static_cast<std::size_t>(i)]);
    applyingWidths_ = false;
}

void TForm1::SectionResized(int column, int width) {
    // Only the user's drag counts, not the header settling after a reset.
    if (applyingWidths_ || model_->Changing()) return;
    ColumnResizedByHand(column, width);
}

// From the document to the view. No selected list row gives an invalid index, and clear() then
// drops the current row along with the selection. syncingSelection_ has TakeSelectionFromView
// ignore the signals this sends.
void TForm1::ApplySelectionToView() {
    QItemSelectionModel* selection = ListView1->selectionModel();
    const QModelIndex index = model_->index(document_.SelectedListRow(), 0);
    syncingSelection_ = true;
    // Selecting a row does not scroll the list; Find scrolls on its own.
    const bool autoScroll = ListView1->hasAutoScroll();
    ListView1->setAutoScroll(false);
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
    ListView1->setAutoScroll(autoScroll);
    syncingSelection_ = false;
}

// From the view to the document, for the user's clicks and arrow keys. List rows are turned into
// table rows, and an empty selection into -1. While the model is changing, the view's selection is
// passing and must not reach the document.
void TForm1::TakeSelectionFromView() {
    if (syncingSelection_ || model_->Changing()) return;
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : TableRow(rows.first().row());
    // An unchanged row is not selected again, which ends the round trip.
    if (row != document_.Selected()) document_.Select(row);
}

void TForm1::Hideexpired1Click() {  // Hide expired
    // The item has already switched its check mark when triggered arrives, so this is the new
    // state.
    SetHideExpired(Hideexpired1->isChecked());
}

// ---- Search ---------------------------------------------------------------

void TForm1::BitBtn3Click() {  // Find
    // The box is read at each Find. Next passes no pattern on, so text typed since then waits for
    // the next Find.
    Find(CellBytes(Edit2->text()));
}

}  // namespace qev
