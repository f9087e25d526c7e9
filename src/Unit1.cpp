/*
 * The main window of the ban list editor: it opens one ban file into a table, lets the user
 * search, edit, add, delete and purge rows, and saves the table back. The table holds the rows,
 * the selection and the column widths; a model presents it to the list, and signals carry changes
 * between the two. Button and menu commands run through Guarded, which turns an exception into a
 * message. Modified, currentPath_ and knownFile_ describe the open file: a successful load sets
 * them together, and a save refreshes the flag and the identity. The edit dialog works on the same
 * table, so a command selects a row first and then opens the dialog on it.
 */
#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "Unit2.h"
#include "ban_file.h"
#include "ban_table_model.h"
#include "platform/cell_text.h"
#include "platform/exception_text.h"
#include "platform/platform.h"
#include "purge_old_entries.h"
#include "report_list_view.h"

#ifndef QEV_VERSION
// Lets the code build when the build system passes no version; About then shows 0.
#define QEV_VERSION "0"
#endif

// The glyphs and icons live in a static library; their registration must be
// called by name, from outside any namespace.
static void InitEditorResources() {
    // A linker may drop an object of a static library that nothing refers to. Without this call
    // the ":/" paths could then yield empty icons.
    Q_INIT_RESOURCE(editor);
}

namespace qev {
namespace {

const QString kSaveChangesQuestion = QStringLiteral("Сохранить изменения?/Save changes?");
// The title of both the save question and the purge confirmation, so a new wording shows in both
// dialogs.
const QString kDelOldCaption = QStringLiteral("Del old");
const QString kCantSave = QStringLiteral("НЕ могу сохранить\r\nCant Save");
const QString kCantOpen = QStringLiteral("НЕ могу открыть\r\nCant Open");
const QString kNotFound = QStringLiteral("Не найдено\r\nNot Found");
const QString kAreYouSure = QStringLiteral("Вы уверен?\r\nAre you sure?");
const QString kOpenFilter = QStringLiteral("qev_ban.dat; qev_ban.log (*ban.dat *ban.log);;Все файлы/All files (*)");
const QString kChangedOnDisk =
    QStringLiteral("Файл изменён другой программой. Перезаписать?/The file was changed by another program. Overwrite?");

// Converts without losing non-ASCII names: wide characters on Windows, elsewhere the bytes Qt
// itself uses for file names.
std::filesystem::path FsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The button belongs to its parent, which deletes it. The geometry is in the parent's coordinates,
// and a null glyph leaves the button without an icon.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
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

}  // namespace

QFont WindowFont(QFont font) {
    // Small enough that every caption fits its button of fixed width.
    font.setPixelSize(11);
    return font;
}

// The order matters: resources are registered before an icon is loaded, the model exists before
// the list shows it, and the panel and menu are built before their buttons and actions are
// connected.
TForm1::TForm1(Platform& platform, QWidget* parent) : QWidget(parent), platform_(platform) {
    InitEditorResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setFont(WindowFont(font()));

    model_ = std::make_unique<BanTableModel>(table_);

    ListView1 = new ReportListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_.get());
    // With this policy the list emits customContextMenuRequested, connected below, instead of
    // handling the menu itself.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    BuildPanel();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusBar1Text"));
    // Plain text keeps a path that contains something like "<b>" from being drawn as markup.
    statusText_->setTextFormat(Qt::PlainText);
    StatusBar1->addWidget(statusText_, 1);
    // A fixed height: the first path shown must not resize the list.
    StatusBar1->setFixedHeight(std::max(19, StatusBar1->fontMetrics().height() + 8));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(StatusBar1);

    BuildPopupMenu();

    // Tab order: the buttons Open and Save, the panel's search box and
    // Find, Next, About, then the list.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit2);
    setTabOrder(Edit2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);
    setTabOrder(BitBtn4, BitBtn5);
    setTabOrder(BitBtn5, ListView1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(ListView1, &ReportListView::DoubleClicked, this, &TForm1::ListView1DblClick);
    connect(ListView1, &ReportListView::Resized, this, &TForm1::ListView1Resize);
    // For a scroll area the position is relative to the viewport, not to the whole widget with its
    // header, hence the mapping through viewport().
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(Deleteold1, &QAction::triggered, this, &TForm1::Deleteold1Click);

    // From here the selection flows both ways: the model's signals push the table's state into the
    // list, and the list's selectionChanged brings the user's choice back to the table.
    connect(model_.get(), &BanTableModel::ColumnWidthsChanged, this, &TForm1::ApplyColumnWidths);
    connect(model_.get(), &BanTableModel::RowsSettled, this, &TForm1::ApplySelectionToView);
    connect(model_.get(), &BanTableModel::SelectedRowChanged, this, &TForm1::ApplySelectionToView);
    // setModel created this selection model, so the connection must follow it. Another setModel
    // call would install a new selection model and leave this connection on the old one.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::TakeSelectionFromView);

    form2_ = new TForm2(table_, platform_, this);
    form2_->hide();

    // The window's client area; the frame adds its own border and caption.
    resize(688, 490);
}

TForm1::~TForm1() {
    // The list and the dialog go before the table and its model.
    delete form2_;
    // Members are destroyed before the QWidget base deletes its remaining children. Left to the
    // base, the list and the dialog would outlive model_ and table_, which they refer to. Deleting
    // a child here also takes it off the parent's list, so it is not deleted twice.
    delete ListView1;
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
    BitBtn3 = MakeButton(Panel1, "BitBtn3", QStringLiteral("Найти/Find"), QRect(164, 8, 87, 25), ":/glyphs/find.png");
    BitBtn4 = MakeButton(Panel1, "BitBtn4", QStringLiteral("Далее/Next"), QRect(251, 8, 88, 25));
    BitBtn1 =
        MakeButton(Panel1, "BitBtn1", QStringLiteral("Загрузить/Open"), QRect(341, 8, 116, 25), ":/glyphs/open.png");
    BitBtn2 =
        MakeButton(Panel1, "BitBtn2", QStringLiteral("Сохранить\\Save"), QRect(458, 8, 117, 25), ":/glyphs/save.png");
    // The rightmost button ends at 576 + 111 = 687, just inside the initial window width of 688. A
    // wider caption or another button needs a new layout of the whole row.
    BitBtn5 = MakeButton(Panel1, "BitBtn5", QStringLiteral("О программе/About"), QRect(576, 8, 111, 25));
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
}

template <typename F>
bool TForm1::Guarded(F&& command) {
    // Returns true when the command ran to its end, false when it threw. Qt does not support
    // exceptions leaving a slot, so they stop here. Nothing is rolled back: what the command
    // changed before the throw stays changed. An exception not derived from std::exception is
    // reported with an empty text.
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
    // Made absolute so that a later Save reaches the same file even if the working directory has
    // changed.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const std::filesystem::path fsPath = FsPath(fullPath);
    LoadReport report;
    // On failure the function leaves before the path, the identity and the Modified flag are
    // touched, so these still describe the file opened earlier.
    if (const auto error = LoadBanFile(fsPath, BanFileKindOfPath(fsPath), ListView1->width(), table_, &report)) {
        platform_.ShowMessage(this, kCantOpen + QStringLiteral("\r\n") + QString::fromStdString(error->Message()));
        return false;
    }
    Modified = false;
    currentPath_ = fullPath;
    // The file as it was when it was read: a Save notices another program's
    // changes since then.
    knownFile_ = report.read.identity;
    statusText_->setText(QDir::toNativeSeparators(fullPath));
    return true;
}

// True means the caller may replace the table or close the window. No does not clear Modified: if
// the user then cancels the file dialog, the edits are still there and the next Open or close asks
// again. Cancel, like a failed or declined save, gives false.
bool TForm1::ChangesSavedOrDropped() {
    if (!Modified) return true;
    switch (platform_.MessageBox(this, kSaveChangesQuestion, kDelOldCaption, QuestionButtons::YesNoCancel)) {
        // Unsaved changes that could not be saved stay on screen.
        case Answer::Yes: return SaveToCurrentPath();
        case Answer::No: return true;
        default: return false;
    }
}

void TForm1::OpenGivenFile(const QString& path) {
    // The result can be dropped, because OpenFile has already shown the reason for a failed load.
    Guarded([this, &path] { OpenFile(path); });
}

void TForm1::BitBtn1Click() {
    Guarded([this] {
        // Asked before the file dialog, so a Cancel or a failed save ends the command with the
        // table untouched.
        if (!ChangesSavedOrDropped()) return;
        const auto path = platform_.OpenFileName(this, kOpenFilter);
        if (path) OpenFile(*path);
    });
}

void TForm1::BitBtn2Click() {
    Guarded([this] { SaveToCurrentPath(); });
}

// Returns true only once the file is written. On every false return Modified keeps its value, so
// unsaved edits still raise the question on close.
bool TForm1::SaveToCurrentPath() {
    const auto fail = [this](const QString& reason) {
        platform_.ShowMessage(this, kCantSave + QStringLiteral("\r\n") + reason);
        return false;
    };
    if (currentPath_.isEmpty()) return fail(QStringLiteral("Файл не открыт/No file is open"));
    // Checked before the overwrite question and before the file is written, so the user is not
    // asked about a save that would be refused anyway. The check is given only the table, so the
    // path is filled in here for the message.
    if (auto refused = CheckBanTable(table_)) {
        refused->path = currentPath_.toStdString();
        return fail(QString::fromStdString(refused->Message()));
    }
    const std::filesystem::path path = FsPath(currentPath_);
    // Lines a server appended since the Open would be lost: the user decides.
    if (IdentifyFile(path) != knownFile_ &&
        platform_.MessageBox(this, kChangedOnDisk, kApplicationTitle, QuestionButtons::YesNo) != Answer::Yes)
        return false;
    if (auto error = SaveBanFile(table_, path)) {
        error->path = QDir::toNativeSeparators(currentPath_).toStdString();
        return fail(QString::fromStdString(error->Message()));
    }
    // The save has changed the file itself; without a new identity the next Save would take that
    // for another program's change.
    knownFile_ = IdentifyFile(path);
    Modified = false;
    return true;
}

void TForm1::FormClose(CloseAction& action) {
    // Until the command has run through, the window stays open.
    action = CloseAction::None;
    // If the command throws, Guarded reports it and action keeps the None set above, so an error
    // while saving does not close the window.
    Guarded([this, &action] {
        if (ChangesSavedOrDropped()) action = CloseAction::Free;
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
    // FormClose overwrites this value at once; what it leaves in action decides.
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

void TForm1::BitBtn5Click() {
    Guarded([this] {
        platform_.ShowMessage(this, QStringLiteral("QEV Ban List Editor %1 \r\n"
                                                   "Правка списков банов QEV (qev_ban.dat, qev_ban.log)/"
                                                   "Edits QEV ban files (qev_ban.dat, qev_ban.log)")
                                        .arg(QLatin1String(QEV_VERSION)));
    });
}

void TForm1::ListView1Resize() {
    Guarded([this] {
        const int n = table_.ColumnsCount();
        // Guards the divisions by n below.
        if (n == 0) return;
        const int w = ListView1->width();
        // Shares the width equally and leaves about 30 pixels over. With a list 688 wide and 7
        // columns, integer division gives 98 - 4 = 94 each, 658 in total.
        for (int i = 0; i < n; ++i) table_.SetColumnWidth(i, w / n - 30 / n);
    });
}

void TForm1::ApplyColumnWidths() {
    QHeaderView* header = ListView1->horizontalHeader();
    // Stops at the smaller of the two counts, so a header that does not yet match the table's
    // columns is not indexed past its end.
    for (int i = 0; i < table_.ColumnsCount() && i < header->count(); ++i)
        header->resizeSection(i, table_.Column(i).Width);
}

void TForm1::ApplySelectionToView() {
    QItemSelectionModel* selection = ListView1->selectionModel();
    const int row = table_.Selected();
    const QModelIndex index = model_->index(row, 0);
    // Changing the selection below emits selectionChanged, which calls TakeSelectionFromView. The
    // flag makes that call return, so the list does not write back to the table what it has just
    // been given.
    syncingSelection_ = true;
    // Selecting a row does not scroll the list; Find scrolls on its own.
    const bool autoScroll = ListView1->hasAutoScroll();
    ListView1->setAutoScroll(false);
    // An invalid index means the table has no selected row, and the list's current row is cleared
    // along with its selection.
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
    ListView1->setAutoScroll(autoScroll);
    syncingSelection_ = false;
}

void TForm1::TakeSelectionFromView() {
    // While the model is changing, Qt may move the selection by itself as rows come and go. That
    // is not the user's choice and must not reach the table; RowsSettled later applies the table's
    // selection to the list.
    if (syncingSelection_ || model_->Changing()) return;
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row != table_.Selected()) table_.SetItemIndex(row);
}

// ---- Search ---------------------------------------------------------------

void TForm1::ShowHit(int row) {
    // At the top first, then down so that about three and a half rows show
    // above the hit; the first four rows leave the list at its top.
    ListView1->ScrollToTop();
    const int h = ListView1->RowHeight();
    // With rows 14 pixels high, a hit in row 10 scrolls by 140 - 50 = 90 pixels. Row 3 gives 42 -
    // 50 = -8, which is above the top.
    ListView1->ScrollBy(row * h - 50 * h / 14);
    // Selected after scrolling; ApplySelectionToView switches auto-scroll off, so the position
    // just set is kept.
    table_.SetItemIndex(row);
    ListView1->setFocus();
}

void TForm1::BitBtn3Click() {
    Guarded([this] {
        const QString text = Edit2->text();
        // Cells hold bytes of a code page, so the text is converted before it is compared; no
        // value means it cannot be converted.
        const auto pattern = CellBytes(text);
        if (!text.isEmpty() && !pattern) {
            // No cell can hold a character outside the code page: this search
            // finds nothing, and neither does a Next after it.
            searchMatchesNothing_ = true;
            search_.FoundRow = 0;
            search_.FoundColumn = 0;
            platform_.ShowMessage(this, kNotFound);
            return;
        }
        // An empty search box leaves the flag as the last search with text set it.
        if (!text.isEmpty()) searchMatchesNothing_ = false;
        const auto result = search_.Find(table_, pattern ? *pattern : std::string());
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
        if (result.outcome == RowSearch::Outcome::NotFound) platform_.ShowMessage(this, kNotFound);
    });
}

void TForm1::BitBtn4Click() {
    Guarded([this] {
        if (searchMatchesNothing_ && !currentPath_.isEmpty()) {
            platform_.ShowMessage(this, kNotFound);
            return;
        }
        // Continues from what search_ remembers of the last Find. Text typed into Edit2 since then
        // is not read until Find is pressed.
        const auto result = search_.Next(table_, currentPath_.toStdString());
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
        if (result.outcome == RowSearch::Outcome::NotFound) platform_.ShowMessage(this, kNotFound);
    });
}

// ---- Row commands -------------------------------------------------------

void TForm1::ListView1DblClick() {
    Guarded([this] {
        const int row = table_.Selected();
        if (row < 0) return;
        // Raised even when the edit is then cancelled.
        Modified = true;
        form2_->FillFromRow(row);
        form2_->MoveToCursor(platform_.CursorPos());
        // Blocks until the dialog closes, which is why N3Click can read EditPending right after
        // this command returns.
        form2_->exec();
    });
}

void TForm1::N1Click() {
    ListView1DblClick();
}

void TForm1::N2Click() {
    Guarded([this] {
        const int row = table_.Selected();
        if (row < 0) return;
        table_.Delete(row);
        Modified = true;
    });
}

void TForm1::N3Click() {
    Guarded([this] {
        BanRow row;
        // The caption is the first cell, so the loop starts at 1: with 7 columns the row gets 6
        // empty sub-items, one cell for each column.
        for (int i = 1; i < table_.ColumnsCount(); ++i) row.SubItemsAdd(std::string());
        // The new row must be selected before the editor opens, because ListView1DblClick edits
        // the selected row.
        table_.SetItemIndex(table_.ItemsAdd(std::move(row)));
        // Should the editor fail to open, the new row counts as not confirmed.
        form2_->EditPending = 1;
        // This command has a Guarded of its own: an exception in the editor is reported there and
        // control returns here, so the unconfirmed row is still removed.
        ListView1DblClick();
        if (form2_->EditPending == 1) {
            // Not confirmed: the new row goes again.
            if (table_.Selected() >= 0) table_.Delete(table_.Selected());
        } else {
            ListView1->ScrollToBottom();
        }
    });
}

void TForm1::Deleteold1Click() {
    Guarded([this] {
        if (platform_.MessageBox(this, kAreYouSure, kDelOldCaption, QuestionButtons::OkCancel) != Answer::Ok) return;
        // The time is taken after the confirmation. Modified is raised only if rows were removed,
        // so a purge that finds nothing causes no save question, and an earlier edit's flag is
        // left alone.
        if (PurgeOldEntries(table_, static_cast<BanTime>(std::time(nullptr))) > 0) Modified = true;
    });
}

}  // namespace qev
