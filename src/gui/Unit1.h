// The main window: the report list of the open ban file, the bottom panel
// with the search box and the command buttons, the status bar with the
// current file path, and the list's popup menu. Every command is one of the
// handlers below; an error that escapes a command ends that command only and
// shows in the exception box.
//
// Beyond the commands of the buttons and the popup menu the window offers:
// undo and redo of the row commands (one step per user action), keyboard
// shortcuts that run the same handlers, expired bans drawn muted (and hidden
// on request), the result of Delete old in the status bar, and opening a
// file dropped on the window.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "ban_table.h"
#include "ban_time.h"
#include "editor_document.h"
#include "editor_host.h"
#include "window_commands.h"
#include "window_layout.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;

namespace qev {

class BanTableModel;
class Platform;
class ReportListView;
class TForm2;

enum class CloseAction { Free, None };

// The font of both windows: the default family at 11 pixels.
QFont WindowFont(QFont font);

// Whether the caption of button, with its glyph, fits between the button's
// edges as its style draws it, measured with the button's own font.
bool CaptionFits(const QPushButton& button);

// The handlers that read no widget (Save, Next, Edit, Delete, Add new,
// Delete old, Undo, Redo, the list's double-click and resize, the judging
// timer) are WindowCommands', the same as the Win32 window's.
class TForm1 : public QWidget, private EditorHost, public WindowCommands {
    Q_OBJECT

public:
    explicit TForm1(Platform& platform, QWidget* parent = nullptr);
    ~TForm1() override;

    QPushButton* BitBtn1;       // Open button
    QStatusBar* StatusBar1;     // status bar; shows the current file path
    QPushButton* BitBtn2;       // Save button
    QLineEdit* Edit2;           // search box
    QPushButton* BitBtn3;       // Find button
    QPushButton* BitBtn4;       // Next button
    QFrame* Panel1;             // bottom panel with the search box and the buttons
    ReportListView* ListView1;  // report list showing the table
    QMenu* PopupMenu1;          // the list's popup menu
    QAction* N1;                // menu item Edit (the default item)
    QAction* N2;                // menu item Delete
    QAction* N3;                // menu item Add new
    QPushButton* BitBtn5;       // About button
    QAction* Deleteold1;        // menu item Delete old
    QAction* Undo1;             // menu item Undo (after a separator, when the menu opens)
    QAction* Redo1;             // menu item Redo
    QAction* Hideexpired1;      // menu item Hide expired, checkable
    QLabel* StatusBar1Info;     // status bar label beside the path: rows hidden, rows Delete old removed
    QTimer* JudgingTimer;       // moves the judging time of expired bans on

    const BanTable& Table() const { return document_.Table(); }
    BanTableModel& Model() { return *model_; }
    TForm2& Form2() { return *form2_; }
    // Empty until a file has been opened.
    QString CurrentPath() const { return QString::fromStdString(document_.Path()); }

    // Reads the file into the table as Open does after its file dialog.
    // A file that cannot be read is reported and changes nothing.
    bool OpenFile(const QString& path);
    // OpenFile for the file named on the command line, with errors shown in
    // the exception box like any command's.
    void OpenGivenFile(const QString& path);

    void BitBtn1Click();  // Open
    void BitBtn3Click();  // Find
    void BitBtn5Click();  // About
    void FormClose(CloseAction& action);
    void Hideexpired1Click();
    // The Open command for a file dropped on the window: the save question,
    // then the file as if the file dialog had chosen it.
    void FileDropped(const QString& path);

    // Row of the table shown at row `viewRow` of the list, and back (-1 when
    // the row is hidden or there is none).
    int TableRow(int viewRow) const { return document_.Rows().TableRow(viewRow); }
    int ViewRow(int tableRow) const { return document_.Rows().ListRow(tableRow); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Reply Ask(Question question) override;
    void Tell(const Notice& notice) override;
    void SetBusy(bool busy) override;

    // What the commands show.
    void ShowException(const std::string& text) override;
    void ShowPath() override;
    void ShowStatusInfo(const std::string& notes) override;
    int ListWidth() const override;
    void ApplyColumnWidths() override;
    void ShowHit(int row) override;
    void ScrollToSelected() override;
    void ScrollToBottom() override;
    bool ShowEditor(int row) override;

    // The user dragged a column of the list's header to width.
    void SectionResized(int column, int width);
    void ApplySelectionToView();
    void TakeSelectionFromView();
    void BuildPanel();
    void BuildStatusBar();
    // The list's clicks and resizes to their handlers.
    void ConnectCommands();
    // The model to the status bar, the list's columns and its selection.
    void ConnectViews();
    // The panel, the menu and the keys, from the look every window shares;
    // each runs its command through Run.
    void BuildPopupMenu();
    void BuildShortcuts();
    void Run(look::Command command);
    QAction* Action(look::Command command) const { return actions_[static_cast<std::size_t>(command)]; }
    void FitCaptions();
    QString OpenFolder() const;

    static constexpr std::size_t kCommands = static_cast<std::size_t>(look::Command::HideExpired) + 1;
    std::array<QAction*, kCommands> actions_{};  // the menu's items by their command
    Platform& platform_;
    std::unique_ptr<BanTableModel> model_;  // after the document: it leaves the document's observers first
    bool applyingWidths_ = false;
    QLabel* statusText_;
    TForm2* form2_;
    int busy_ = 0;
    bool syncingSelection_ = false;
};

}  // namespace qev
