// The main window: the report list of the open ban file, the bottom panel
// with the search box and the command buttons, the status bar with the
// current file path, and the list's popup menu. Every command is one of the
// handlers below; an error that escapes a command ends that command only and
// shows in the exception box.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "ban_table.h"
#include "file_io.h"
#include "row_search.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace qev {

class BanTableModel;
class Platform;
class ReportListView;
class TForm2;

enum class CloseAction { Free, None };

// The font of both windows: the default family at 11 pixels.
QFont WindowFont(QFont font);

class TForm1 : public QWidget {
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

    // Unsaved changes: raised when the editor opens and when rows are
    // deleted, lowered by a successful Open or Save.
    bool Modified = false;

    BanTable& Table() { return table_; }
    BanTableModel& Model() { return *model_; }
    TForm2& Form2() { return *form2_; }
    const RowSearch& Search() const { return search_; }
    // Empty until a file has been opened.
    const QString& CurrentPath() const { return currentPath_; }

    // Reads the file into the table as Open does after its file dialog.
    // A file that cannot be read is reported and changes nothing.
    bool OpenFile(const QString& path);
    // OpenFile for the file named on the command line, with errors shown in
    // the exception box like any command's.
    void OpenGivenFile(const QString& path);

    void BitBtn1Click();  // Open
    void BitBtn2Click();  // Save
    void BitBtn3Click();  // Find
    void BitBtn4Click();  // Next
    void BitBtn5Click();  // About
    void FormClose(CloseAction& action);
    void ListView1DblClick();
    void ListView1Resize();
    void N1Click();  // Edit
    void N2Click();  // Delete
    void N3Click();  // Add new
    void Deleteold1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename F>
    bool Guarded(F&& command);
    bool SaveToCurrentPath();
    // Asks about unsaved changes; false when the command must stop (Cancel,
    // or a save after Yes that failed).
    bool ChangesSavedOrDropped();
    void ShowHit(int row);
    void ApplyColumnWidths();
    void ApplySelectionToView();
    void TakeSelectionFromView();
    void BuildPanel();
    void BuildPopupMenu();

    Platform& platform_;
    BanTable table_;
    std::unique_ptr<BanTableModel> model_;  // after table_: it leaves the table's observers first
    RowSearch search_;
    bool searchMatchesNothing_ = false;  // the last Find had a character no cell can hold
    QString currentPath_;
    std::optional<FileIdentity> knownFile_;  // the current file as last read or saved
    QLabel* statusText_;
    TForm2* form2_;
    bool syncingSelection_ = false;
};

}  // namespace qev
