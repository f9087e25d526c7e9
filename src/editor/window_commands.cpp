#include "window_commands.h"

#include <ctime>

#include "cell_tip.h"
#include "editor_texts.h"
#include "exception_text.h"
#include "list_observer.h"

namespace qev {

std::string StatusNotes(const EditorDocument& document) {
    std::string notes = document.LastResult();
    const auto add = [&notes](const std::string& note) {
        if (!note.empty()) notes += (notes.empty() ? "" : ", ") + note;
    };
    add(document.FileNote());
    if (document.HideExpired()) add(HiddenNote(document.Rows().HiddenCount()));
    add(SelectedRowTip(document));
    return notes;
}

// Has the status bar follow the selected row, whose end it tells.
class WindowCommands::SelectionWatch : public QuietListObserver {
public:
    explicit SelectionWatch(WindowCommands& window) : window_(window) {}
    void SelectionChanged() override { window_.UpdateStatusInfo(); }

private:
    WindowCommands& window_;
};

int HitScrollOffset(int listRow, int rowHeight) {
    // About three and a half rows show above the hit; the first four rows
    // leave the list at its top.
    return listRow * rowHeight - 50 * rowHeight / 14;
}

WindowCommands::WindowCommands(EditorHost& host)
    : Now([] { return static_cast<BanTime>(std::time(nullptr)); }),
      document_(host, [this] { return Now(); }),
      selectionWatch_(std::make_unique<SelectionWatch>(*this)) {
    document_.AddListObserver(selectionWatch_.get());
}

WindowCommands::~WindowCommands() {
    document_.RemoveListObserver(selectionWatch_.get());
}

bool WindowCommands::Guarded(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        ShowException(ExceptionText(e));
    } catch (...) {
        ShowException(std::string());
    }
    return false;
}

bool WindowCommands::Command(const std::function<void()>& command) {
    if (!document_.LastResult().empty()) {
        document_.CommandStarts();
        UpdateStatusInfo();
    }
    const bool done = Guarded(command);
    // The counts follow whatever the command changed.
    UpdateStatusInfo();
    return done;
}

void WindowCommands::UpdateStatusInfo() {
    ShowStatusInfo(StatusNotes(document_));
}

// ---- File commands ------------------------------------------------------

bool WindowCommands::Read(const FileToOpen& file) {
    if (!document_.Open(file.path, file.shown)) return false;
    // The widths an Open gives, until the list changes size.
    widths_.Opened(document_.Table().ColumnsCount(), ListWidth());
    ApplyColumnWidths();
    ShowPath();
    UpdateStatusInfo();
    return true;
}

void WindowCommands::OpenChosen(const std::function<std::optional<FileToOpen>()>& choose) {
    Command([this, &choose] {
        if (!document_.ChangesSavedOrDropped()) return;
        const auto file = choose();
        if (file) Read(*file);
    });
}

void WindowCommands::OpenDropped(const FileToOpen& file) {
    Command([this, &file] {
        if (!document_.ChangesSavedOrDropped()) return;
        Read(file);
    });
}

void WindowCommands::OpenGiven(const FileToOpen& file) {
    Guarded([this, &file] { Read(file); });
}

void WindowCommands::BitBtn2Click() {  // Save
    Command([this] { document_.Save(); });
}

bool WindowCommands::MayClose() {
    // Until the command has run through, the window stays open.
    bool may = false;
    Guarded([this, &may] { may = document_.ChangesSavedOrDropped(); });
    return may;
}

// ---- Row commands -------------------------------------------------------

bool WindowCommands::EditRow(int row) {
    document_.EditorOpened(row);
    return ShowEditor(row);
}

void WindowCommands::ListView1DblClick() {  // double-click on the list: Edit
    Command([this] {
        const int row = document_.VisibleSelected();
        if (row >= 0) EditRow(row);
    });
}

void WindowCommands::N1Click() {  // Edit
    ListView1DblClick();
}

void WindowCommands::N2Click() {  // Delete
    Command([this] { document_.Delete(); });
}

void WindowCommands::N3Click() {  // Add new
    Command([this] {
        const int row = document_.AddNew();
        if (row < 0) return;  // no file open
        // Should the editor fail to open, the new row counts as not confirmed.
        bool confirmed = false;
        Guarded([this, row, &confirmed] { confirmed = EditRow(row); });
        document_.AddNewClosed(confirmed);
        if (confirmed) ScrollToBottom();
    });
}

void WindowCommands::Deleteold1Click() {  // Delete old
    Command([this] { document_.DeleteOld(); });
}

void WindowCommands::Undo1Click() {  // Undo
    Command([this] {
        if (document_.Undo()) ScrollToSelected();
    });
}

void WindowCommands::Redo1Click() {  // Redo
    Command([this] {
        if (document_.Redo()) ScrollToSelected();
    });
}

// ---- Find and Next --------------------------------------------------------

void WindowCommands::Find(const std::optional<std::string>& pattern) {
    Command([this, &pattern] {
        const auto result = document_.Find(pattern);
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
    });
}

void WindowCommands::BitBtn4Click() {  // Next
    Command([this] {
        const auto result = document_.Next();
        if (result.outcome == RowSearch::Outcome::Hit) ShowHit(result.hit.row);
    });
}

// ---- The list -------------------------------------------------------------

void WindowCommands::SetHideExpired(bool hide) {
    Command([this, hide] {
        document_.SetHideExpired(hide);
        ApplyColumnWidths();
    });
}

void WindowCommands::JudgingTimerTimer() {  // the judging timer ticked
    Guarded([this] {
        // Hidden rows follow from the rows whose state changed.
        document_.JudgeNow();
        UpdateStatusInfo();
    });
}

void WindowCommands::ListView1Resize() {  // the list resized
    Guarded([this] {
        if (widths_.Resized(document_.Table().ColumnsCount(), ListWidth())) ApplyColumnWidths();
    });
}

void WindowCommands::ColumnResizedByHand(int column, int width) {
    widths_.SetByHand(column, width);
}

}  // namespace qev
