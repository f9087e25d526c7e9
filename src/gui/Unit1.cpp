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
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "Unit2.h"
#include "ban_file.h"
#include "ban_table_model.h"
#include "busy_cursor.h"
#include "expired_rows_filter.h"
#include "opened_file.h"
#include "platform/cell_text.h"
#include "platform/exception_text.h"
#include "platform/file_error_text.h"
#include "platform/platform.h"
#include "purge_old_entries.h"
#include "report_list_view.h"
#include "row_undo_commands.h"
#include "tracked_row.h"

#ifndef QEV_VERSION
#define QEV_VERSION "0"
#endif

// The glyphs and icons live in a static library; their registration must be
// called by name, from outside any namespace.
static void InitEditorResources() {
    Q_INIT_RESOURCE(editor);
}

namespace qev {
namespace {

const QString kSaveChangesQuestion = QStringLiteral("Сохранить изменения?/Save changes?");
const QString kDelOldCaption = QStringLiteral("Del old");
// The save question carries the caption of Delete old's question.
const QString kSaveQuestionCaption = kDelOldCaption;
const QString kCantSave = QStringLiteral("НЕ могу сохранить\r\nCant Save");
const QString kCantOpen = QStringLiteral("НЕ могу открыть\r\nCant Open");
const QString kNotFound = QStringLiteral("Не найдено\r\nNot Found");
const QString kAreYouSure = QStringLiteral("Вы уверен?\r\nAre you sure?");
const QString kOpenFilter = QStringLiteral("qev_ban.dat; qev_ban.log (*ban.dat *ban.log);;Все файлы/All files (*)");
// How long Save waits for a qevban that is saving the same file.
constexpr int kSaveLockWaitSeconds = 2;

const QString kChangedOnDisk =
    QStringLiteral("Файл изменён другой программой. Перезаписать?/The file was changed by another program. Overwrite?");

std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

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
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
}

// The judging time moves on at least once a minute.
constexpr int kJudgingIntervalMs = 30 * 1000;

}  // namespace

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

QFont WindowFont(QFont font) {
    // Small enough that every caption fits its button of fixed width.
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(Platform& platform, QWidget* parent)
    : QWidget(parent), Now([] { return static_cast<BanTime>(std::time(nullptr)); }), platform_(platform) {
    InitEditorResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setFont(WindowFont(font()));

    model_ = std::make_unique<BanTableModel>(table_);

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

    undoStack_ = new QUndoStack(this);
    filter_ = new ExpiredRowsFilter(this);
    BuildPopupMenu();
    BuildShortcuts();
    FitCaptions();

    SetTabOrder();

    ConnectCommands();
    ConnectViews();

    form2_ = new TForm2(table_, platform_, this);
    form2_->hide();

    JudgingTimer = new QTimer(this);
    JudgingTimer->setObjectName(QStringLiteral("JudgingTimer"));
    JudgingTimer->setInterval(kJudgingIntervalMs);
    connect(JudgingTimer, &QTimer::timeout, this, &TForm1::JudgingTimerTimer);
    JudgingTimer->start();

    setAcceptDrops(true);

    // The window's client area; the frame adds its own border and caption.
    resize(688, 490);
    // No narrower than the panel's buttons; tall enough for a few rows.
    int panelWidth = 0;
    for (const QWidget* child : Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        panelWidth = std::max(panelWidth, child->geometry().right() + 1);
    setMinimumSize(panelWidth, Panel1->height() + StatusBar1->height() + 8 * ListView1->RowHeight());
    BitBtn1->setFocus();
}

TForm1::~TForm1() {
    // The list and the dialog go before the table and its model.
    delete form2_;
    delete ListView1;
}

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

void TForm1::ConnectCommands() {
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(ListView1, &ReportListView::DoubleClicked, this, &TForm1::ListView1DblClick);
    connect(ListView1, &ReportListView::Resized, this, &TForm1::ListView1Resize);
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(Deleteold1, &QAction::triggered, this, &TForm1::Deleteold1Click);
    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(Redo1, &QAction::triggered, this, &TForm1::Redo1Click);
    connect(Hideexpired1, &QAction::triggered, this, &TForm1::Hideexpired1Click);
    connect(undoStack_, &QUndoStack::canUndoChanged, Undo1, &QAction::setEnabled);
    connect(undoStack_, &QUndoStack::canRedoChanged, Redo1, &QAction::setEnabled);
}

void TForm1::ConnectViews() {
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(filter_, signal, this, &TForm1::UpdateStatusInfo);
    connect(filter_, &QAbstractItemModel::modelReset, this, &TForm1::UpdateStatusInfo);
    connect(filter_, &QAbstractItemModel::layoutChanged, this, &TForm1::UpdateStatusInfo);
    // Before the list's selection model hears of it (connected later, by setModel).
    connect(filter_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TForm1::FilterAboutToMove);
    connect(filter_, &QAbstractItemModel::layoutAboutToBeChanged, this, &TForm1::FilterAboutToMove);

    connect(model_.get(), &BanTableModel::ColumnWidthsChanged, this, &TForm1::ApplyColumnWidths);
    connect(model_.get(), &BanTableModel::RowsSettled, this, &TForm1::ApplySelectionToView);
    connect(model_.get(), &BanTableModel::SelectedRowChanged, this, &TForm1::ApplySelectionToView);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::TakeSelectionFromView);
}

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
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    Hideexpired1->setCheckable(true);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({Undo1, Redo1, Hideexpired1});
}

void TForm1::BuildShortcuts() {
    auto keys = [](std::initializer_list<QKeySequence> extra, QKeySequence::StandardKey standard) {
        QList<QKeySequence> list = QKeySequence::keyBindings(standard);
        for (const QKeySequence& key : extra)
            if (!list.contains(key)) list.append(key);
        return list;
    };
    auto windowKey = [this](const char* name, const QList<QKeySequence>& sequences, auto handler) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(sequences);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    windowKey("OpenKey", QKeySequence::keyBindings(QKeySequence::Open), &TForm1::BitBtn1Click);
    windowKey("SaveKey", QKeySequence::keyBindings(QKeySequence::Save), &TForm1::BitBtn2Click);
    windowKey("FindKey", QKeySequence::keyBindings(QKeySequence::Find), [this] {
        Edit2->setFocus(Qt::ShortcutFocusReason);
        Edit2->selectAll();
    });
    windowKey("NextKey", keys({QKeySequence(Qt::Key_F3)}, QKeySequence::FindNext), &TForm1::BitBtn4Click);
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm1::BitBtn3Click);

    // The row commands' keys act on the list; the menu shows them.
    N1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)});
    N2->setShortcuts(QKeySequence::keyBindings(QKeySequence::Delete));
    for (QAction* action : {N1, N2}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        ListView1->addAction(action);
    }
    N3->setShortcut(QKeySequence(Qt::Key_Insert));
    addAction(N3);
    Undo1->setShortcuts(QKeySequence::keyBindings(QKeySequence::Undo));
    Redo1->setShortcuts(
        keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, QKeySequence::Redo));
}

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

template <typename F>
bool TForm1::Command(F&& command) {
    if (!lastResult_.isEmpty()) {
        lastResult_.clear();
        UpdateStatusInfo();
    }
    const bool done = Guarded(std::forward<F>(command));
    // The counts follow whatever the command changed.
    UpdateStatusInfo();
    return done;
}

template <typename F>
bool TForm1::Guarded(F&& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        platform_.ShowException(this, ExceptionText(e));
    } catch (...) {
        platform_.ShowException(this, QString());
    }
    return false;
}

// ---- File commands ------------------------------------------------------

bool TForm1::OpenFile(const QString& path) {
    const BusyCursor busy;
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const std::filesystem::path fsPath = FsPath(fullPath);
    LoadReport report;
    if (const auto error = LoadBanFile(fsPath, BanFileKindOfPath(fsPath), ListView1->width(), table_, &report)) {
        platform_.ShowMessage(this, kCantOpen + QStringLiteral("\r\n") + FileErrorText(*error));
        return false;
    }
    Modified = false;
    // Another file: nothing of the last one can be undone.
    undoStack_->clear();
    model_->SetJudgingTime(Now());
    UpdateStatusInfo();
    currentPath_ = fullPath;
    // The file as it was when it was read: a Save notices another program's
    // changes since then.
    knownFile_ = report.read.identity;
    statusText_->setText(QDir::toNativeSeparators(fullPath));
    return true;
}

bool TForm1::ChangesSavedOrDropped() {
    if (!Modified) return true;
    switch (platform_.MessageBox(this, kSaveChangesQuestion, kSaveQuestionCaption, QuestionButtons::YesNoCancel)) {
        // Unsaved changes that could not be saved stay on screen.
        case Answer::Yes: return SaveToCurrentPath();
        case Answer::No: return true;
        default: return false;
    }
}

void TForm1::OpenGivenFile(const QString& path) {
    Guarded([this, &path] { OpenFile(path); });
}

QString TForm1::OpenFolder() const {
    return currentPath_.isEmpty() ? QString() : QFileInfo(currentPath_).absolutePath();
}

void TForm1::BitBtn1Click() {  // Open
    Command([this] {
        if (!ChangesSavedOrDropped()) return;
        const auto path = platform_.OpenFileNameIn(this, kOpenFilter, OpenFolder());
        if (path) OpenFile(*path);
    });
}

void TForm1::FileDropped(const QString& path) {
    Command([this, &path] {
        if (!ChangesSavedOrDropped()) return;
        OpenFile(path);
    });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const auto path = DroppedFile(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    FileDropped(*path);
}

void TForm1::BitBtn2Click() {  // Save
    Command([this] {
        const BusyCursor busy;
        // Undo and redo back to this state leave nothing unsaved.
        if (SaveToCurrentPath()) undoStack_->setClean();
    });
}

bool TForm1::SaveToCurrentPath() {
    const auto fail = [this](const QString& reason) {
        platform_.ShowMessage(this, kCantSave + QStringLiteral("\r\n") + reason);
        return false;
    };
    if (currentPath_.isEmpty()) return fail(QStringLiteral("Файл не открыт/No file is open"));
    if (auto refused = CheckBanTable(table_)) {
        refused->path = currentPath_.toStdString();
        return fail(FileErrorText(*refused));
    }
    const std::filesystem::path path = FsPath(currentPath_);
    // The file is locked against qevban while it is saved; a missing file is
    // simply created.
    std::shared_ptr<OpenedFile> file;
    OpenedFile::Open(path, {.regularOnly = false, .lock = true, .waitSeconds = kSaveLockWaitSeconds}, file);
    for (;;) {
        // Lines a server appended since the Open would be lost: the user
        // decides, and decides again if the file changes before it is
        // replaced.
        const auto seen = IdentifyFile(path);
        if (seen != knownFile_ && platform_.MessageBox(this, kChangedOnDisk, kApplicationTitle,
                                                       QuestionButtons::YesNoDefaultNo) != Answer::Yes)
            return false;
        bool changedAgain = false;
        SaveHooks hooks;
        // The file as the user decided to replace it.
        ReadInfo decided;
        if (file && seen) {
            decided.identity = *seen;
            decided.bytes = seen->size;
            hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
                if (file->ChangeSince(decided) == FileChange::None) return std::nullopt;
                changedAgain = true;
                return BanFileError{};
            };
        }
        auto error =
            file ? SaveBanFile(table_, file->Where(), currentPath_.toStdString(), hooks) : SaveBanFile(table_, path);
        if (changedAgain) {
            knownFile_.reset();  // asks again
            continue;
        }
        if (error) {
            error->path = QDir::toNativeSeparators(currentPath_).toStdString();
            return fail(FileErrorText(*error));
        }
        break;
    }
    knownFile_ = IdentifyFile(path);
    Modified = false;
    return true;
}

void TForm1::FormClose(CloseAction& action) {  // the window is closing
    // Until the command has run through, the window stays open.
    action = CloseAction::None;
    Guarded([this, &action] {
        if (ChangesSavedOrDropped()) action = CloseAction::Free;
    });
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
    Command([this] {
        platform_.ShowMessage(this, QStringLiteral("QEV Ban List Editor %1 \r\n"
                                                   "Правка списков банов QEV (qev_ban.dat, qev_ban.log)/\r\n"
                                                   "Edits QEV ban files (qev_ban.dat, qev_ban.log)")
                                        .arg(QLatin1String(QEV_VERSION)));
    });
}

void TForm1::ListView1Resize() {  // the list resized
    Guarded([this] {
        const int n = table_.ColumnsCount();
        if (n == 0) return;
        const int w = ListView1->width();
        for (int i = 0; i < n; ++i) table_.SetColumnWidth(i, w / n - 30 / n);
    });
}

void TForm1::ApplyColumnWidths() {
    QHeaderView* header = ListView1->horizontalHeader();
    for (int i = 0; i < table_.ColumnsCount() && i < header->count(); ++i)
        header->resizeSection(i, table_.Column(i).Width);
}

int TForm1::TableRow(int viewRow) const {
    if (ListView1->model() != filter_ || viewRow < 0) return viewRow;
    return filter_->mapToSource(filter_->index(viewRow, 0)).row();
}

int TForm1::ViewRow(int tableRow) const {
    if (ListView1->model() != filter_ || tableRow < 0) return tableRow;
    return filter_->mapFromSource(model_->index(tableRow, 0)).row();
}

void TForm1::ApplySelectionToView() {
    QItemSelectionModel* selection = ListView1->selectionModel();
    const int row = table_.Selected();
    const QModelIndex index = ListView1->model()->index(ViewRow(row), 0);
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

void TForm1::TakeSelectionFromView() {
    if (syncingSelection_ || filterMoving_ > 0 || model_->Changing()) return;
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : TableRow(rows.first().row());
    if (row != table_.Selected()) table_.SetItemIndex(row);
}

void TForm1::FilterAboutToMove() {
    ++filterMoving_;
}

void TForm1::FilterMoved() {
    if (filterMoving_ == 0 || --filterMoving_ > 0) return;
    if (!DropHiddenSelection()) ApplySelectionToView();
}

bool TForm1::DropHiddenSelection() {
    if (table_.Selected() < 0 || VisibleSelectedRow() >= 0) return false;
    table_.SetItemIndex(-1);
    return true;
}

int TForm1::VisibleSelectedRow() const {
    const int row = table_.Selected();
    return row >= 0 && ViewRow(row) >= 0 ? row : -1;
}

void TForm1::UpdateStatusInfo() {
    QStringList notes;
    if (!lastResult_.isEmpty()) notes << lastResult_;
    if (ListView1->model() == filter_) notes << QStringLiteral("скрыто/hidden %1").arg(filter_->HiddenCount());
    StatusBar1Info->setText(notes.join(QStringLiteral(", ")));
}

void TForm1::JudgingTimerTimer() {  // the judging timer ticked
    Guarded([this] {
        // Hidden rows follow from the rows whose state changed.
        model_->SetJudgingTime(Now());
        UpdateStatusInfo();
    });
}

void TForm1::Hideexpired1Click() {  // Hide expired
    Command([this] {
        const BusyCursor busy;
        QItemSelectionModel* old = ListView1->selectionModel();
        if (Hideexpired1->isChecked()) {
            filter_->Follow(model_.get());
            ListView1->setModel(filter_);
            // After the new selection model's own connections, so that it has
            // settled when FilterMoved runs.
            disconnect(filter_, &QAbstractItemModel::rowsRemoved, this, &TForm1::FilterMoved);
            disconnect(filter_, &QAbstractItemModel::layoutChanged, this, &TForm1::FilterMoved);
            connect(filter_, &QAbstractItemModel::rowsRemoved, this, &TForm1::FilterMoved);
            connect(filter_, &QAbstractItemModel::layoutChanged, this, &TForm1::FilterMoved);
        } else {
            ListView1->setModel(model_.get());
            filter_->Follow(nullptr);
        }
        delete old;
        connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TForm1::TakeSelectionFromView);
        ApplyColumnWidths();
        if (!DropHiddenSelection()) ApplySelectionToView();
        UpdateStatusInfo();
    });
}

// ---- Search ---------------------------------------------------------------

void TForm1::ShowHit(int row) {
    // At the top first, then down so that about three and a half rows show
    // above the hit; the first four rows leave the list at its top.
    ListView1->ScrollToTop();
    const int h = ListView1->RowHeight();
    ListView1->ScrollBy(ViewRow(row) * h - 50 * h / 14);
    table_.SetItemIndex(row);
    ListView1->setFocus();
}

RowSearch::Result TForm1::SkipHiddenHits(RowSearch::Result result, const RowSearch& before) {
    if (ListView1->model() != filter_) return result;
    return search_.SkipRows(table_, result, before, [this](int row) { return ViewRow(row) >= 0; });
}

void TForm1::BitBtn3Click() {  // Find
    Command([this] {
        const QString text = Edit2->text();
        const auto pattern = CellBytes(text);
        if (!text.isEmpty() && !pattern) {
            // No cell can hold a character outside the code page: this search
            // finds nothing, and neither does a Next after it.
            searchMatchesNothing_ = true;
            search_.ForgetPosition();
            platform_.ShowMessage(this, kNotFound);
            return;
        }
        if (!text.isEmpty()) searchMatchesNothing_ = false;
        const RowSearch before = search_;
        const auto result = SkipHiddenHits(search_.Find(table_, pattern ? *pattern : std::string()), before);
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
        if (result.outcome == RowSearch::Outcome::NotFound) platform_.ShowMessage(this, kNotFound);
    });
}

void TForm1::BitBtn4Click() {  // Next
    Command([this] {
        if (searchMatchesNothing_ && !currentPath_.isEmpty()) {
            platform_.ShowMessage(this, kNotFound);
            return;
        }
        const RowSearch before = search_;
        const auto result = SkipHiddenHits(search_.Next(table_, currentPath_.toStdString()), before);
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
        if (result.outcome == RowSearch::Outcome::NotFound) platform_.ShowMessage(this, kNotFound);
    });
}

// ---- Row commands -------------------------------------------------------

int TForm1::EditRow(int row) {
    // Raised even when the edit is then cancelled.
    Modified = true;
    form2_->FillFromRow(row);
    form2_->MoveToCursor(platform_.CursorPos());
    form2_->exec();
    return form2_->EditPending == 0 ? form2_->EditedRow() : -1;
}

void TForm1::ListView1DblClick() {  // double-click on the list: Edit
    Command([this] {
        const int row = VisibleSelectedRow();
        if (row < 0) return;
        const BanRow before = table_.Item(row);
        const int written = EditRow(row);
        if (written >= 0 && !(table_.Item(written) == before))
            undoStack_->push(new EditRowCommand(table_, written, before, table_.Item(written)));
    });
}

void TForm1::N1Click() {  // Edit
    ListView1DblClick();
}

void TForm1::N2Click() {  // Delete
    Command([this] {
        const int row = VisibleSelectedRow();
        if (row < 0) return;
        undoStack_->push(new DeleteRowCommand(table_, row));
        Modified = true;
    });
}

void TForm1::N3Click() {  // Add new
    Command([this] {
        BanRow row;
        for (int i = 1; i < table_.ColumnsCount(); ++i) row.SubItemsAdd(std::string());
        const TrackedRow added(table_, table_.ItemsAdd(std::move(row)));
        table_.SetItemIndex(added.Row());
        // Should the editor fail to open, the new row counts as not confirmed.
        form2_->EditPending = 1;
        int written = -1;
        Guarded([this, &added, &written] { written = EditRow(added.Row()); });
        if (written < 0) {
            // Not confirmed: the new row goes again.
            if (added.Row() >= 0) table_.Delete(added.Row());
        } else {
            undoStack_->push(new AddRowCommand(table_, written, table_.Item(written)));
            ListView1->ScrollToBottom();
        }
    });
}

void TForm1::Deleteold1Click() {  // Delete old
    Command([this] {
        if (platform_.MessageBox(this, kAreYouSure, kDelOldCaption, QuestionButtons::OkCancel) != Answer::Ok) return;
        const BusyCursor busy;
        const int before = table_.ItemsCount();
        auto command = std::make_unique<DeleteOldCommand>(table_, OldEntryFlags(table_, Now()));
        const int removed = command->RemovedCount();
        if (removed == 0) return;
        undoStack_->push(command.release());
        Modified = true;
        lastResult_ = QStringLiteral("удалено/removed %1 из/of %2").arg(removed).arg(before);
        UpdateStatusInfo();
    });
}

void TForm1::Undo1Click() {  // Undo
    Command([this] {
        if (!undoStack_->canUndo()) return;
        undoStack_->undo();
        UndoneOrRedone();
    });
}

void TForm1::Redo1Click() {  // Redo
    Command([this] {
        if (!undoStack_->canRedo()) return;
        undoStack_->redo();
        UndoneOrRedone();
    });
}

void TForm1::UndoneOrRedone() {
    // Back at the state last opened or saved, nothing is unsaved.
    Modified = !undoStack_->isClean();
    DropHiddenSelection();
    const int row = VisibleSelectedRow();
    if (row >= 0) ListView1->scrollTo(ListView1->model()->index(ViewRow(row), 0));
}

}  // namespace qev
