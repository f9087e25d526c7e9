/*
 * Builds the main window out of Qt widgets and joins three sides: the document, the list with its
 * model, and the shared commands of WindowCommands. A click, key or menu item enters a handler
 * here or in the base class, which drives document_; the outcome comes back through the Show and
 * Scroll overrides. Selection and column widths travel both ways between view and document, so two
 * flags, syncingSelection_ and applyingWidths_, stop a change made by code from returning as one
 * made by the user. The constructor depends on its order: list, panel and menu must exist before
 * shortcuts, tab order and connections use them.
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

#ifndef QEV_VERSION
// Stands in when the build defines no version; the About box shows this text.
#define QEV_VERSION "0"
#endif

// The glyphs and icons live in a static library; their registration must be
// called by name, from outside any namespace.
static void InitEditorResources() {
    Q_INIT_RESOURCE(editor);
}

namespace qev {
namespace {

// Qt matches only the patterns in parentheses; the words before them are the label. With *ban.dat,
// a name such as old_ban.dat is listed too. The two semicolons separate one filter from the next.
const QString kOpenFilter = QStringLiteral("qev_ban.dat; qev_ban.log (*ban.dat *ban.log);;Все файлы/All files (*)");

std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
    // On Windows a path built from narrow characters would go through a code page and could lose
    // Cyrillic letters, so the wide form is passed.
    return std::filesystem::path(path.toStdWString());
#else
    // Elsewhere a file name is bytes, and encodeName yields them in the encoding Qt uses for file
    // names.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The file at path as Open reads it and the status bar shows it.
FileToOpen ToOpen(const QString& path) {
    // A relative name, as from a command line, is resolved against the current folder now, so a
    // later change of folder cannot alter which file is meant.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    return {FsPath(fullPath), QDir::toNativeSeparators(fullPath).toStdString()};
}

// The parent owns the button. Without a glyph the icon stays null, which CaptionFits counts as no
// width.
QPushButton* MakePanelButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                             const char* glyph = nullptr) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    if (glyph) {
        button->setIcon(QIcon(QLatin1String(glyph)));
        button->setIconSize(QSize(17, 15));
    }
    return button;
}

// The path of a file dropped on the window: one local file, nothing else.
std::optional<QString> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    // Two files dropped together, or a web link, give nothing, and both drag handlers then leave
    // the event unaccepted.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

// The judging time moves on at least once a minute.
constexpr int kJudgingIntervalMs = 30 * 1000;

}  // namespace

// Asks the current style how much room it leaves inside the button and compares that with the
// caption's width plus the icon's. For a glyph 17 pixels wide the icon takes 17 + 4 = 21, so the
// caption must fit into the contents width less 21. The answer depends on the button's present
// font, so FitCaptions asks again after each change.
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

// The size is set in pixels, not points, because FitCaptions counts down from pixelSize(), which
// is -1 for a font sized in points. Child widgets inherit this font from the window.
QFont WindowFont(QFont font) {
    // Small enough that every caption fits its button of fixed width.
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(Platform& platform, QWidget* parent)
    : QWidget(parent), WindowCommands(static_cast<EditorHost&>(*this)), platform_(platform) {
    InitEditorResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setFont(WindowFont(font()));

    // The model reads document_, which the base class has already built, and must exist before the
    // list is given it.
    model_ = std::make_unique<BanTableModel>(document_);

    ListView1 = new ReportListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_.get());
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    BuildPanel();
    BuildStatusBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);

    // The menu comes first because BuildShortcuts assigns keys to the actions created here.
    // FitCaptions needs the panel's buttons and the window font already set.
    BuildPopupMenu();
    BuildShortcuts();
    FitCaptions();

    SetTabOrder();

    ConnectCommands();
    ConnectViews();

    // One editor dialog is made here and reused for every edit; ShowEditor refills it each time.
    form2_ = new TForm2(document_, platform_, this);
    form2_->hide();

    JudgingTimer = new QTimer(this);
    JudgingTimer->setObjectName(QStringLiteral("JudgingTimer"));
    JudgingTimer->setInterval(kJudgingIntervalMs);
    connect(JudgingTimer, &QTimer::timeout, this, [this] { JudgingTimerTimer(); });
    JudgingTimer->start();

    setAcceptDrops(true);

    // The window's client area; the frame adds its own border and caption.
    resize(688, 490);
    // No narrower than the panel's buttons; tall enough for a few rows.
    int panelWidth = 0;
    // right() is the last pixel inside a rectangle, hence the + 1: the About button at 576, 111
    // wide, has right() 686 and gives 687. Only direct children count, since a deeper child's
    // geometry is relative to its own parent, not to the panel.
    for (const QWidget* child : Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        panelWidth = std::max(panelWidth, child->geometry().right() + 1);
    setMinimumSize(panelWidth, Panel1->height() + StatusBar1->height() + 8 * ListView1->RowHeight());
    BitBtn1->setFocus();
}

// Left to QWidget's destructor, these children would be deleted only after the member model_ had
// gone, while they still refer to it.
TForm1::~TForm1() {
    // The list and the dialog go before the table and its model.
    delete form2_;
    delete ListView1;
}

// The path label takes the stretch on the left and the notes sit at the right as a permanent
// widget. Both are plain text, because a label guesses the format by default and could render a
// path or note that looks like markup.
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
    StatusBar1->setFixedHeight(std::max(19, StatusBar1->fontMetrics().height() + 8));
}

// Each call places its second widget right after its first, so the pairs must run from front to
// back, each starting where the last one ended.
void TForm1::SetTabOrder() {
    // Tab order: the buttons Open and Save, the panel's search box and
    // Find, Next, About, then the list.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit2);
    setTabOrder(Edit2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);
    setTabOrder(BitBtn4, BitBtn5);
    setTabOrder(BitBtn5, ListView1);
}

// Handlers inherited from WindowCommands are called through lambdas, since that class is not a
// QObject and connect cannot take its members as slots. Passing this as the context ends each
// connection with the window.
void TForm1::ConnectCommands() {
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(ListView1, &ReportListView::DoubleClicked, this, [this] { ListView1DblClick(); });
    connect(ListView1, &ReportListView::Resized, this, [this] { ListView1Resize(); });
    // A scroll area reports this position in its viewport's coordinates, so it is mapped from the
    // viewport; mapping from the list itself would be off by the header's height.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    connect(Deleteold1, &QAction::triggered, this, [this] { Deleteold1Click(); });
    connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
    connect(Redo1, &QAction::triggered, this, [this] { Redo1Click(); });
    connect(Hideexpired1, &QAction::triggered, this, &TForm1::Hideexpired1Click);
}

// Ties model, header and selection to the document in both directions. RowsSettled refreshes the
// notes and restores the selection once the rows have stopped changing.
void TForm1::ConnectViews() {
    connect(model_.get(), &BanTableModel::ColumnsReset, this, &TForm1::ApplyColumnWidths);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { SectionResized(column, width); });
    connect(model_.get(), &BanTableModel::RowsSettled, this, [this] { UpdateStatusInfo(); });
    connect(model_.get(), &BanTableModel::RowsSettled, this, &TForm1::ApplySelectionToView);
    connect(model_.get(), &BanTableModel::SelectedRowChanged, this, &TForm1::ApplySelectionToView);
    // The selection model exists only since setModel ran in the constructor. Setting another model
    // would replace it and leave this connection on the old one.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::TakeSelectionFromView);
}

// The children are placed by fixed coordinates without a layout. The constructor derives the
// window's minimum width from them, so moving or widening a button changes that as well.
void TForm1::BuildPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(39);

    // The panel's children keep their places when the window grows.
    Edit2 = new QLineEdit(Panel1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(2, 8, 161, 21);
    BitBtn3 =
        MakePanelButton(Panel1, "BitBtn3", QStringLiteral("Найти/Find"), QRect(164, 8, 87, 25), ":/glyphs/find.png");
    BitBtn4 = MakePanelButton(Panel1, "BitBtn4", QStringLiteral("Далее/Next"), QRect(251, 8, 88, 25));
    BitBtn1 = MakePanelButton(Panel1, "BitBtn1", QStringLiteral("Загрузить/Open"), QRect(341, 8, 116, 25),
                              ":/glyphs/open.png");
    BitBtn2 = MakePanelButton(Panel1, "BitBtn2", QStringLiteral("Сохранить\\Save"), QRect(458, 8, 117, 25),
                              ":/glyphs/save.png");
    BitBtn5 = MakePanelButton(Panel1, "BitBtn5", QStringLiteral("О программе/About"), QRect(576, 8, 111, 25));
}

void TForm1::BuildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto add = [this](const char* name, const QString& caption) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    N1 = add("N1", QStringLiteral("Редактировать/Edit"));
    N2 = add("N2", QStringLiteral("Удалить/Delete"));
    N3 = add("N3", QStringLiteral("Добавить новый/Add new"));
    Deleteold1 = add("Deleteold1", QStringLiteral("Удалить истёкшие/Delete old"));
    // The default item, drawn bold, is what a double-click does.
    PopupMenu1->setDefaultAction(N1);
    QFont bold = N1->font();
    bold.setBold(true);
    N1->setFont(bold);

    // The window's own items follow the four of the list after a separator.
    // They belong to the window too, so that their shortcuts work with the
    // menu closed.
    auto own = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        addAction(action);
        return action;
    };
    Undo1 = own("Undo1", QStringLiteral("Отменить/Undo"));
    Redo1 = own("Redo1", QStringLiteral("Повторить/Redo"));
    Hideexpired1 = own("Hideexpired1", QStringLiteral("Скрыть истёкшие/Hide expired"));
    // Both start disabled, as there is nothing to undo yet; ShowStatusInfo switches them later. A
    // disabled action ignores its shortcut too.
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    Hideexpired1->setCheckable(true);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({Undo1, Redo1, Hideexpired1});
}

void TForm1::BuildShortcuts() {
    // Returns the platform's own keys first, then the extra ones it lacks. Where Redo is already
    // Ctrl+Y, for instance, that key is not added twice. The first in the list is the one a menu
    // shows.
    auto keys = [](std::initializer_list<QKeySequence> extra, QKeySequence::StandardKey standard) {
        QList<QKeySequence> list = QKeySequence::keyBindings(standard);
        for (const QKeySequence& key : extra)
            if (!list.contains(key)) list.append(key);
        return list;
    };
    // Makes an action that appears in no menu; adding it to the window is what makes its keys
    // work.
    auto windowKey = [this](const char* name, const QList<QKeySequence>& sequences, auto handler) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(sequences);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    windowKey("OpenKey", QKeySequence::keyBindings(QKeySequence::Open), &TForm1::BitBtn1Click);
    windowKey("SaveKey", QKeySequence::keyBindings(QKeySequence::Save), [this] { BitBtn2Click(); });
    windowKey("FindKey", QKeySequence::keyBindings(QKeySequence::Find), [this] {
        Edit2->setFocus(Qt::ShortcutFocusReason);
        Edit2->selectAll();
    });
    windowKey("NextKey", keys({QKeySequence(Qt::Key_F3)}, QKeySequence::FindNext), [this] { BitBtn4Click(); });
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm1::BitBtn3Click);

    // The row commands' keys act on the list; the menu shows them.
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)});
    N2->setShortcuts(QKeySequence::keyBindings(QKeySequence::Delete));
    // With the widget context these keys fire only while the list has the focus. In the search box
    // Return therefore still starts Find, and Delete still removes a character.
    for (QAction* action : {N1, N2}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        ListView1->addAction(action);
    }
    // Insert keeps the default window context, unlike the keys of N1 and N2. The action must be
    // added to the window, or its key would depend on the popup menu.
    N3->setShortcut(QKeySequence(Qt::Key_Insert));
    addAction(N3);
    Undo1->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
    Redo1->setShortcuts(
        keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, QKeySequence::Redo));
}

// Tries the mildest change first and stops at the first that fits. The smallest size is 6 pixels:
// from 11 that is at most five steps, and a caption still too wide at 6 stays that way.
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
        while (!CaptionFits(*button) && font.pixelSize() > 6) {
            font.setPixelSize(font.pixelSize() - 1);
            button->setFont(font);
        }
    }
}

// ---- What the document asks and tells ----------------------------------

Reply TForm1::Ask(Question question) {
    // Text, caption and buttons all derive from the same question, and ReplyOf turns the button
    // pressed back into the document's terms.
    return ReplyOf(platform_.MessageBox(this, QString::fromStdString(QuestionText(question)),
                                        QString::fromStdString(QuestionCaption(question)), ButtonsOf(question)));
}

void TForm1::Tell(const Notice& notice) {
    // Over the editor while it is open: a refused field leaves it open.
    QWidget* owner = form2_ && form2_->isVisible() ? static_cast<QWidget*>(form2_) : this;
    platform_.ShowMessage(owner, QString::fromStdString(NoticeText(notice)));
}

// Counts nested calls so that only the outermost pair touches the cursor: true, true, false, false
// takes busy_ through 1, 2, 1, 0, setting the cursor once and restoring it once. Every true needs
// its false; otherwise the wait cursor stays, or a later true no longer finds 0 and sets none.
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

// Also refreshes Undo and Redo. The base class calls this after each user command and each judging
// tick, and RowsSettled leads here as well, so the two items follow the document without
// connections of their own.
void TForm1::ShowStatusInfo(const std::string& notes) {
    StatusBar1Info->setText(QString::fromStdString(notes));
    Undo1->setEnabled(document_.CanUndo());
    Redo1->setEnabled(document_.CanRedo());
}

// The width of the whole widget in pixels, frame and any scroll bar included.
int TForm1::ListWidth() const {
    return ListView1->width();
}

// Takes a table row. Scrolling uses the list row that ViewRow gives, which differs once rows are
// hidden, while Select takes the table row itself.
void TForm1::ShowHit(int row) {
    // At the top first, then down to the hit.
    ListView1->ScrollToTop();
    // ScrollBy moves relative to the present position, so the offset is right only from the top.
    // With rows 14 high, list row 10 gives 140 - 50 = 90 pixels; list row 2 gives 28 - 50 = -22,
    // which leaves the list at its top.
    ListView1->ScrollBy(HitScrollOffset(ViewRow(row), ListView1->RowHeight()));
    document_.Select(row);
    ListView1->setFocus();
}

void TForm1::ScrollToSelected() {
    const int row = document_.SelectedListRow();
    // A negative row means that the selection has no row in the list, and the list then stays
    // where it is.
    if (row >= 0) ListView1->scrollTo(model_->index(row, 0));
}

void TForm1::ScrollToBottom() {
    ListView1->ScrollToBottom();
}

// The outcome travels through EditPending, not through the result of exec(). It is set to 1 before
// each run, because the dialog is reused, and only a 0 afterwards counts as OK. exec() blocks
// until the dialog closes, so the value is final when it is read.
bool TForm1::ShowEditor(int row) {
    form2_->EditPending = 1;
    form2_->FillFromRow(row);
    form2_->MoveToCursor(platform_.CursorPos());
    form2_->exec();
    return form2_->EditPending == 0;
}

// ---- File commands ------------------------------------------------------

bool TForm1::OpenFile(const QString& path) {
    // Neither asks about unsaved changes nor catches errors: an exception goes on to the caller.
    return Read(ToOpen(path));
}

// Like OpenFile without the save question, but an error ends in the exception box.
void TForm1::OpenGivenFile(const QString& path) {
    OpenGiven(ToOpen(path));
}

// Empty until a file is open, which leaves the dialog's starting folder to the platform.
QString TForm1::OpenFolder() const {
    return CurrentPath().isEmpty() ? QString() : QFileInfo(CurrentPath()).absolutePath();
}

// The lambda runs only after the save question has been settled, so a user who cancels there never
// sees the file dialog. Cancelling the dialog itself returns nothing and keeps the present
// document.
void TForm1::BitBtn1Click() {  // Open
    OpenChosen([this]() -> std::optional<FileToOpen> {
        const auto path = platform_.OpenFileNameIn(this, kOpenFilter, OpenFolder());
        return path ? std::optional(ToOpen(*path)) : std::nullopt;
    });
}

void TForm1::FileDropped(const QString& path) {
    OpenDropped(ToOpen(path));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted on entering, so unsuitable data is turned
    // away here already.
    if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const auto path = DroppedFile(event->mimeData());
    if (!path) return;
    // Accepted before the command starts, since that may stop at the save question.
    event->acceptProposedAction();
    FileDropped(*path);
}

// Cancelling the save question and an error while saving both make MayClose false, and both keep
// the window open.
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
    // The editor is hidden only once closing is certain; after a refusal it is left as it was.
    form2_->hide();
    event->accept();
}

// ---- Main window --------------------------------------------------------

void TForm1::BitBtn5Click() {  // About
    // Run as a command, so the last result's note is cleared and an error shows in the exception
    // box.
    Command([this] { platform_.ShowMessage(this, QString::fromStdString(AboutText(QEV_VERSION))); });
}

void TForm1::ApplyColumnWidths() {
    QHeaderView* header = ListView1->horizontalHeader();
    const std::vector<int>& widths = Widths();
    // resizeSection emits sectionResized before it returns. Without the flag SectionResized would
    // record each of these widths as set by hand.
    applyingWidths_ = true;
    // Both bounds are checked because the stored widths and the header's sections can differ in
    // number, for instance while the columns are being reset.
    for (int i = 0; i < static_cast<int>(widths.size()) && i < header->count(); ++i)
        header->resizeSection(i, widths[static_cast<std::size_t>(i)]);
    applyingWidths_ = false;
}

void TForm1::SectionResized(int column, int width) {
    // Only the user's drag counts, not the header settling after a reset.
    if (applyingWidths_ || model_->Changing()) return;
    ColumnResizedByHand(column, width);
}

void TForm1::ApplySelectionToView() {
    QItemSelectionModel* selection = ListView1->selectionModel();
    // With nothing to select in the list the row is -1, which yields an invalid index and leads to
    // clear() below.
    const QModelIndex index = model_->index(document_.SelectedListRow(), 0);
    // The calls below emit selectionChanged at once. Unguarded, clear() would come back through
    // TakeSelectionFromView as Select(-1) and drop the document's own selection.
    syncingSelection_ = true;
    // Selecting a row does not scroll the list; Find scrolls on its own.
    const bool autoScroll = ListView1->hasAutoScroll();
    // With auto scroll on, the view would move to the new current row and spoil the offset ShowHit
    // has just set. The former setting is put back afterwards.
    ListView1->setAutoScroll(false);
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
    ListView1->setAutoScroll(autoScroll);
    syncingSelection_ = false;
}

// The opposite direction to ApplySelectionToView: the user's selection goes to the document. It is
// skipped while the model changes, when row numbers may not match the table yet.
void TForm1::TakeSelectionFromView() {
    if (syncingSelection_ || model_->Changing()) return;
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // The list counts only the rows it shows: with the first two table rows hidden, list row 0 is
    // table row 2. No selection becomes -1.
    const int row = rows.isEmpty() ? -1 : TableRow(rows.first().row());
    // Selecting the same row again is skipped, so it causes no further round of signals.
    if (row != document_.Selected()) document_.Select(row);
}

void TForm1::Hideexpired1Click() {  // Hide expired
    // Qt flips a checkable action before it emits triggered, so isChecked() is already the new
    // state.
    SetHideExpired(Hideexpired1->isChecked());
}

// ---- Search ---------------------------------------------------------------

void TForm1::BitBtn3Click() {  // Find
    // Reached by the button and by Return in the search box. The text is read afresh here, while
    // Next goes to the document without looking at the box.
    Find(CellBytes(Edit2->text()));
}

}  // namespace qev
