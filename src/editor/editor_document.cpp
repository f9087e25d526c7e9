#include "editor_document.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "ban_end_text.h"
#include "ban_file.h"
#include "ban_file_layout.h"
#include "ban_list_file.h"
#include "cp1251.h"
#include "editor_dialog.h"
#include "editor_texts.h"
#include "file_save.h"
#include "locked_save.h"
#include "purge_old_entries.h"
#include "row_steps.h"

namespace qev {

EditorDocument::EditorDocument(EditorHost& host, std::function<BanTime()> clock)
    : host_(host),
      clock_(clock ? std::move(clock) : [] { return static_cast<BanTime>(std::time(nullptr)); }),
      rows_(table_, clock_()),
      selection_(table_, -1, [this] { NotifySelection(); }) {}

EditorDocument::~EditorDocument() = default;

void EditorDocument::AddListObserver(ListObserver* observer) {
    rows_.AddObserver(observer);
    observers_.push_back(observer);
}

void EditorDocument::RemoveListObserver(ListObserver* observer) {
    rows_.RemoveObserver(observer);
    std::erase(observers_, observer);
}

void EditorDocument::NotifySelection() {
    for (ListObserver* o : observers_) o->SelectionChanged();
}

void EditorDocument::Select(int tableRow) {
    selection_.Set(tableRow);
}

void EditorDocument::DropHiddenSelection() {
    if (Selected() >= 0 && SelectedListRow() < 0) selection_.Set(-1);
}

void EditorDocument::Push(std::unique_ptr<UndoStep> step) {
    undo_.Push(std::move(step));
    modified_ = true;
}

// ---- File commands ----------------------------------------------------

bool EditorDocument::ChangesSavedOrDropped() {
    if (!modified_) return true;
    switch (host_.Ask(Question::SaveChanges)) {
        // Unsaved changes that could not be saved stay on screen.
        case Reply::Yes: return Save();
        case Reply::No: return true;
        case Reply::Cancel: return false;
    }
    return false;
}

bool EditorDocument::Open(const std::filesystem::path& path, const std::string& shown) {
    const BusyScope busy(host_);
    if (!SettleInterruptedSave(path, shown)) return false;
    LoadReport report;
    if (auto error = LoadBanFile(path, BanFileKindOfPath(path), table_, &report, true)) {
        host_.Tell({Notice::Kind::CantOpen, std::move(error)});
        return false;
    }
    // The file as it was read: a Save notices another program's changes
    // since then. Nothing keeps it open meanwhile.
    known_ = std::move(report.read);
    known_.file.reset();
    modified_ = false;
    // Lines that gave no row would go with the next save: the user learns so now.
    unreadable_ = report.trailingBytes > 0 ? report.trailingBytes : report.linesWithoutRow;
    fileNote_ = unreadable_ > 0 ? UnreadableNote(unreadable_, report.trailingBytes > 0) : std::string();
    if (unreadable_ > 0)
        host_.Tell({.kind = Notice::Kind::Unreadable, .count = unreadable_, .bytes = report.trailingBytes > 0});
    // Another file: nothing of the last one can be undone.
    undo_.Clear();
    editing_.reset();
    path_ = shown;
    file_ = path;
    JudgeNow();
    return true;
}

// The table must never show the half-written bytes of a save in place that
// a crash cut short: as qevban does before it reads, the backup such a save
// left is settled under the file's lock. A file another saver holds, or one
// that can't be opened, is left to the read.
bool EditorDocument::SettleInterruptedSave(const std::filesystem::path& path, const std::string& shown) {
    std::vector<std::string> said;
    std::optional<BanFileError> error;
    {
        std::shared_ptr<OpenedFile> file;
        const OpenOptions options{.regularOnly = true, .lock = true, .waitSeconds = 0};
        if (OpenedFile::Open(path, options, file)) return true;
        error =
            RestoreInterruptedSave(file->Where(), shown, [&said](const std::string& line) { said.push_back(line); });
    }
    TellEarlierSaves(said);
    if (error) host_.Tell({Notice::Kind::CantOpen, std::move(error)});
    return !error;
}

// Told only once the file's lock is let go: a message waiting for the user
// must not hold up another saver, nor the signals that end the program,
// which a write back holds while it runs.
void EditorDocument::TellEarlierSaves(const std::vector<std::string>& said) {
    for (const std::string& line : said) host_.Tell({.kind = Notice::Kind::EarlierSave, .field = line});
}

bool EditorDocument::Save() {
    if (path_.empty()) {
        host_.Tell({Notice::Kind::CantSave, std::nullopt});
        return false;
    }
    const BusyScope busy(host_);
    if (!SaveNow()) return false;
    unreadable_ = 0;
    fileNote_.clear();
    modified_ = false;
    // Undo and redo back to this state leave nothing unsaved.
    undo_.SetClean();
    return true;
}

bool EditorDocument::SaveNow() {
    const auto fail = [this](BanFileError error) {
        error.path = path_;
        host_.Tell({Notice::Kind::CantSave, std::move(error)});
        return false;
    };
    if (auto refused = CheckBanTable(table_)) return fail(std::move(*refused));
    if (auto refused = CheckBanEnds(table_)) return fail(std::move(*refused));
    if (unreadable_ > 0 && host_.Ask(Question::DropUnreadable) != Reply::Yes) return false;
    std::unique_ptr<LockedSave> save;
    if (auto error = LockedSave::Open(file_, saveLockWaitSeconds, save)) return fail(std::move(*error));
    bool saved = false;
    // Rows a server appended since the Open are taken in and saved with the
    // rest. Any other change is lost by a save: the user decides, and decides
    // again should the file change before the replace.
    const auto decide = [this, &save](FileChange change) {
        if (change == FileChange::Appended && TakeAppendedRows(*save)) return OnChange::SaveAgain;
        return host_.Ask(Question::ChangedOnDisk) == Reply::Yes ? OnChange::Overwrite : OnChange::Stop;
    };
    std::vector<std::string> said;
    const auto notice = [&said](const std::string& line) { said.push_back(line); };
    auto error = save->Save(table_, path_, known_, decide, saved, notice);
    save.reset();
    TellEarlierSaves(said);
    if (error) return fail(std::move(*error));
    return saved;
}

bool EditorDocument::TakeAppendedRows(const LockedSave& save) {
    // A line still being written is waited for, a little.
    constexpr int kWaits = 100;
    BanRows rows;
    std::string unfinished;
    std::optional<BanFileError> error;
    for (int wait = 0; !save.ReadAppended(BanFileKindOfPath(file_), known_, unfinished, rows, false, error); ++wait) {
        if (error || wait == kWaits) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (rows.rows.empty()) return true;
    const int at = table_.ItemsCount();
    std::vector<BanRow> added;
    for (const BanRow& row : rows.rows) {
        added.push_back(BanRow::Owning(BanRow(row)));
        table_.ItemsAdd(added.back());
    }
    const int count = static_cast<int>(added.size());
    Push(std::make_unique<AddRowsStep>(table_, selection_, at, std::move(added)));
    selection_.Set(at);
    lastResult_ = FromServerNote(count);
    return true;
}

// ---- Row commands ---------------------------------------------------------

void EditorDocument::EditorOpened(int row) {
    // Nothing changes until OK writes a change: a cancelled edit leaves
    // nothing to save.
    editing_ = std::make_unique<TrackedRow>(table_, row);
}

EditorDocument::EditResult EditorDocument::EditOk(const EditBoxes& boxes) {
    if (!editing_) return EditResult::NoEdit;
    // The row the editor was opened on, not the selection: the list may have
    // moved its selection since (a row hidden by Hide expired).
    const int target = editing_->Row();
    if (target < 0) {
        host_.Tell({Notice::Kind::RowGone, std::nullopt});
        return EditResult::RowGone;
    }
    const BanRow before = table_.Item(target);
    EditBoxes checked = boxes;
    if (!BanEndsReadable(checked, before)) return EditResult::Refused;
    BanRow row = before;
    row.SetCaption(checked[0]);
    // Sub-items past the sixth have no box and keep their texts.
    const int written = std::min(row.SubItemsCount(), kEditBoxes - 1);
    for (int j = 0; j < written; ++j) row.SubItemsPut(j, checked[static_cast<std::size_t>(j + 1)]);
    table_.ReplaceRow(target, std::move(row));
    // An Add new becomes one step when it closes.
    const bool adding = adding_ && adding_->Row() == target;
    if (!adding && !(table_.Item(target) == before))
        Push(std::make_unique<EditRowStep>(table_, selection_, target, before, table_.Item(target)));
    return EditResult::Written;
}

EditorDocument::EditResult EditorDocument::EditOk(const TypedBoxes& typed, int& refusedBox) {
    EditBoxes boxes;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        if (!typed[k]) {
            refusedBox = static_cast<int>(k);
            host_.Tell({.kind = Notice::Kind::NotInCodePage, .field = FieldName(table_, refusedBox)});
            return EditResult::NotInCodePage;
        }
        boxes[k] = *typed[k];
    }
    return EditOk(boxes);
}

bool EditorDocument::BanEndsReadable(EditBoxes& boxes, const BanRow& row) {
    const BanEndCells cells = BanEndCellsOf(table_.ColumnsCount());
    const auto refuse = [&](int cell, bool length) {
        host_.Tell(
            {.kind = Notice::Kind::BadBanEnd, .field = Cp1251ToUtf8(table_.Column(cell).Caption), .length = length});
        return false;
    };
    // Only the boxes of the row's own sub-items are written.
    const auto box = [&](int cell) -> std::string* {
        return cell > 0 && cell < std::min(row.CellCount(), kEditBoxes) ? &boxes[static_cast<std::size_t>(cell)]
                                                                        : nullptr;
    };
    std::vector<std::string> notes;
    CellRoom room;
    // A ban end the user changed is read as typed and shown as it is written;
    // one left as the file gave it stays for Save to judge.
    if (std::string* date = box(cells.date); date && *date != row.Cell(cells.date, room)) {
        const auto written = WrittenBanEnd(*date);
        if (!written) return refuse(cells.date, false);
        if (*written != *date)
            notes.push_back(WrittenDateNote(Cp1251ToUtf8(table_.Column(cells.date).Caption), *written));
        *date = *written;
    }
    if (std::string* length = box(cells.length); length && !BanLengthReadable(*length))
        return refuse(cells.length, true);
    // A ban list keys bans by the 32-bit account id; a 64-bit Steam id typed
    // as the id becomes its account id, as Save would write it, and the user
    // is told so.
    if (table_.ColumnsCount() == layout::kBanListColumns) {
        std::uint64_t steamId = 0;
        std::string& id = boxes[0];
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), steamId);
        if (error == std::errc() && end == id.data() + id.size() && steamId > 0xFFFFFFFFu) {
            const auto account = static_cast<std::uint32_t>(steamId);
            notes.insert(notes.begin(), AccountIdNote(id, account));
            id = FormatBanListId(account);
        }
    }
    if (!notes.empty()) lastResult_.clear();
    for (const std::string& note : notes) lastResult_ += (lastResult_.empty() ? "" : ", ") + note;
    return true;
}

int EditorDocument::AddNew() {
    if (path_.empty()) return -1;
    BanRow row;
    for (int i = 1; i < table_.ColumnsCount(); ++i) row.SubItemsAdd(std::string());
    const int at = table_.ItemsAdd(std::move(row));
    adding_ = std::make_unique<TrackedRow>(table_, at);
    selection_.Set(at);
    return at;
}

void EditorDocument::AddNewClosed(bool confirmed) {
    if (!adding_) return;
    const int row = adding_->Row();
    adding_.reset();
    if (row < 0) return;
    if (!confirmed) {
        // Not confirmed: the new row goes again.
        table_.Delete(row);
        return;
    }
    Push(std::make_unique<AddRowsStep>(table_, selection_, row, std::vector<BanRow>{table_.Item(row)}));
}

bool EditorDocument::Delete() {
    const int row = VisibleSelected();
    if (row < 0) return false;
    const int listRow = SelectedListRow();
    Push(std::make_unique<DeleteRowStep>(table_, selection_, row));
    // The row that took its place is selected, or the list's last row, so
    // that another Delete goes on.
    const int shown = rows_.Count();
    selection_.Set(shown > 0 ? rows_.TableRow(std::min(listRow, shown - 1)) : -1);
    return true;
}

std::optional<int> EditorDocument::DeleteOld() {
    if (host_.Ask(Question::DeleteOld) != Reply::Yes) return std::nullopt;
    const BusyScope busy(host_);
    const int before = table_.ItemsCount();
    auto step = std::make_unique<DeleteOldStep>(table_, selection_, OldEntryFlags(table_, clock_()));
    const int removed = step->RemovedCount();
    if (removed == 0) return 0;
    Push(std::move(step));
    DropHiddenSelection();
    lastResult_ = RemovedNote(removed, before);
    return removed;
}

bool EditorDocument::Undo() {
    if (!undo_.CanUndo()) return false;
    undo_.Undo();
    // Back at the state last opened or saved, nothing is unsaved.
    modified_ = !undo_.IsClean();
    DropHiddenSelection();
    return true;
}

bool EditorDocument::Redo() {
    if (!undo_.CanRedo()) return false;
    undo_.Redo();
    modified_ = !undo_.IsClean();
    DropHiddenSelection();
    return true;
}

// ---- Hide expired ---------------------------------------------------------

void EditorDocument::SetHideExpired(bool hide) {
    const BusyScope busy(host_);
    rows_.SetHiding(hide);
    DropHiddenSelection();
    NotifySelection();
}

void EditorDocument::JudgeNow() {
    rows_.SetJudgingTime(clock_());
    DropHiddenSelection();
}

// ---- Find and Next --------------------------------------------------------

RowSearch::Result EditorDocument::Shown(RowSearch::Result result, const RowSearch& before) {
    if (rows_.Hiding())
        result = search_.SkipRows(table_, result, before, [this](int row) { return rows_.ListRow(row) >= 0; });
    if (result.outcome == RowSearch::Outcome::NotFound) host_.Tell({Notice::Kind::NotFound, std::nullopt});
    return result;
}

RowSearch::Result EditorDocument::Find(const std::optional<std::string>& pattern) {
    if (!pattern) {
        // No cell can hold a character outside the code page: this search
        // finds nothing, and neither does a Next after it.
        searchMatchesNothing_ = true;
        search_.ForgetPosition();
        host_.Tell({Notice::Kind::NotFound, std::nullopt});
        return {RowSearch::Outcome::NotFound, {}};
    }
    if (!pattern->empty()) searchMatchesNothing_ = false;
    const RowSearch before = search_;
    return Shown(search_.Find(table_, *pattern), before);
}

RowSearch::Result EditorDocument::Next() {
    if (searchMatchesNothing_ && !path_.empty()) {
        host_.Tell({Notice::Kind::NotFound, std::nullopt});
        return {RowSearch::Outcome::NotFound, {}};
    }
    const RowSearch before = search_;
    return Shown(search_.Next(table_, path_), before);
}

}  // namespace qev
