// Open, Save and closing the window: the reader chosen by the path, the
// unsaved-changes question with each answer, and failures that keep the
// table, the path and the old file as they were.
#include <unistd.h>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "ban_table.h"
#include "ban_table_model.h"
#include "cell_tip.h"
#include "editor_texts.h"
#include "editor_window_fixture.h"

namespace qev::test {
namespace {

using FileCommandsTest = EditorWindowTest;

const QString kQuestion = QStringLiteral("Сохранить изменения?/Save changes?");

// Only the last character decides, in either case: "bans.txt" and "QEV_BAN.DAT" end in t and get
// the two columns of a ban list, while "qev_ban.da" ends in a and is read as a log with seven.
TEST_F(FileCommandsTest, ReaderFollowsTheLastCharacterOfThePath) {
    struct Case {
        const char* name;
        int columns;
    };
    // Ban list bytes are no ban log lines: a log reader finds no rows, and
    // the window says that the line it could not read will not be saved.
    const std::string list = ListRecord(5, FutureMinutes());
    const QString unreadable = QString::fromStdString(UnreadableNote(1, false));
    for (const Case c : {Case{"qev_ban.dat", 2}, Case{"QEV_BAN.DAT", 2}, Case{"bans.txt", 2}, Case{"qev_ban.log", 7},
                         Case{"qev_ban.da", 7}}) {
        SCOPED_TRACE(c.name);
        // Shown messages pile up over the loop, so each case starts from none; otherwise a log
        // case's note would be counted for the next.
        platform.shown.clear();
        const QString path = WriteFile(QString::fromLatin1(c.name), list);
        OpenViaButton(path);
        EXPECT_EQ(form->Table().ColumnsCount(), c.columns);
        EXPECT_EQ(form->Table().ItemsCount(), c.columns == 2 ? 1 : 0);
        EXPECT_EQ(form->CurrentPath(), QFileInfo(path).absoluteFilePath());
        EXPECT_TRUE(form->findChild<QStatusBar*>("StatusBar1")->findChild<QLabel*>()->text().endsWith(c.name));
        const bool logReader = c.columns == 7;
        EXPECT_EQ(platform.Texts(Shown::Kind::Message),
                  logReader ? std::vector<QString>{unreadable} : std::vector<QString>{});
        EXPECT_EQ(form->StatusBar1Info->text(), logReader ? unreadable : QString());
    }
}

// No only lets Open go on; the unsaved changes are dropped once a new file has been read. Here
// reading fails, so the two list columns, the path and the modified flag all stay, though the name
// asked for a log.
TEST_F(FileCommandsTest, FileThatCannotBeReadKeepsTableAndPathAndFlag) {
    OpenList({{1, FutureMinutes()}, {2, FutureMinutes()}});
    const QString opened = form->CurrentPath();
    ChangedAndBack();
    platform.answers = {Answer::No};
    OpenViaButton(Path("missing_ban.log"));
    ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
    const QString message = platform.Texts(Shown::Kind::Message)[0];
    EXPECT_TRUE(message.startsWith("НЕ могу открыть\r\nCant Open\r\n")) << message.toStdString();
    EXPECT_TRUE(message.contains("missing_ban.log"));
    EXPECT_EQ(form->Table().ItemsCount(), 2);
    EXPECT_EQ(form->Table().ColumnsCount(), 2);
    EXPECT_EQ(form->CurrentPath(), opened);
    EXPECT_TRUE(form->Document().Modified());
}

TEST_F(FileCommandsTest, CancelledFileDialogChangesNothing) {
    OpenList({{1, FutureMinutes()}});
    platform.files.push_back(std::nullopt);
    Click("BitBtn1");
    EXPECT_EQ(form->Table().ItemsCount(), 1);
    EXPECT_TRUE(platform.shown.empty());
}

// Open with unsaved changes asks first; Yes saves before the file dialog.
TEST_F(FileCommandsTest, OpenAsksAboutUnsavedChanges) {
    struct Case {
        Answer answer;
        bool savesOldFile, opensNewFile;
    };
    // Cancel comes last because it leaves the row deletion unsaved: another turn of the loop would
    // meet the save question in OpenList without an answer ready.
    for (const Case c :
         {Case{Answer::Yes, true, true}, Case{Answer::No, false, true}, Case{Answer::Cancel, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        platform.shown.clear();
        OpenList({{1, FutureMinutes()}, {2, FutureMinutes()}});
        const QString oldPath = form->CurrentPath();
        const std::string oldBytes = ReadFile(oldPath);
        DeleteRow(0);
        const QString other = WriteFile("other_ban.log", LogLine({"n", "9"}));

        platform.answers = {c.answer};
        // After Cancel the file dialog must not come up, so no answer is queued for it; an unused
        // one would fail the fixture's final check.
        if (c.opensNewFile) platform.files.push_back(other);
        Click("BitBtn1");

        ASSERT_EQ(platform.shown.size(), 1u);
        EXPECT_EQ(platform.shown[0].kind, Shown::Kind::Question);
        EXPECT_EQ(platform.shown[0].text, kQuestion);
        EXPECT_EQ(platform.shown[0].caption, "Del old");
        EXPECT_EQ(platform.shown[0].buttons, QuestionButtons::YesNoCancel);
        EXPECT_EQ(ReadFile(oldPath) != oldBytes, c.savesOldFile);
        // A record takes 8 bytes: two make 16, and with row 0 deleted a save leaves 8.
        EXPECT_EQ(ReadFile(oldPath).size(), c.savesOldFile ? 8u : 16u);
        EXPECT_EQ(form->CurrentPath() == other, c.opensNewFile);
        EXPECT_EQ(form->Document().Modified(), !c.opensNewFile);
    }
}

TEST_F(FileCommandsTest, FailedSaveAfterYesStopsOpenBeforeItsDialog) {
    OpenList({{1, FutureMinutes()}});
    const std::string oldBytes = ReadFile(form->CurrentPath());
    EditCell(0, 0, "no number");  // the ban list writer refuses it
    // OpenList has already gone through one file dialog, so the count starts anew. No path is
    // queued either: the failed save must end the command first.
    platform.fileDialogs = 0;
    platform.answers = {Answer::Yes};
    Click("BitBtn1");
    EXPECT_EQ(platform.fileDialogs, 0);
    ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
    EXPECT_TRUE(platform.Texts(Shown::Kind::Message)[0].startsWith("НЕ могу сохранить\r\nCant Save"));
    EXPECT_EQ(ReadFile(form->CurrentPath()), oldBytes);
    EXPECT_TRUE(form->Document().Modified());
}

TEST_F(FileCommandsTest, ClosingAsksAboutUnsavedChanges) {
    struct Case {
        Answer answer;
        bool breakSave, closes, saved;
    };
    for (const Case c : {Case{Answer::Yes, false, true, true}, Case{Answer::No, false, true, false},
                         Case{Answer::Cancel, false, false, false}, Case{Answer::Yes, true, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.breakSave);
        // The case before may have left unsaved changes, as Cancel and the failed save do. Their
        // question must get its No before OpenList can load the next file.
        DropChangesAtNextQuestion();
        OpenList({{1, FutureMinutes()}, {2, FutureMinutes()}});
        DeleteRow(1);
        if (c.breakSave) EditCell(0, 0, "x");
        platform.answers = {c.answer};
        QCloseEvent event;
        // The event is sent straight to the window rather than through close(), so the test can
        // read from it whether closing was accepted.
        QApplication::sendEvent(form.get(), &event);
        EXPECT_EQ(event.isAccepted(), c.closes);
        EXPECT_EQ(ReadFile(form->CurrentPath()).size(), c.saved ? 8u : 16u);
        form->show();
    }
    // Nothing unsaved: closing asks nothing.
    DropChangesAtNextQuestion();
    OpenList({{1, FutureMinutes()}});
    platform.shown.clear();
    QCloseEvent event;
    QApplication::sendEvent(form.get(), &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(platform.shown.empty());
}

// The name holds bytes above 0x7F, and they must come back unchanged: a save that re-encoded them
// would fail the comparison. Cell 4 is the "ip" field, counting the caption as 0.
TEST_F(FileCommandsTest, SaveWritesTheFormatOfTheTableAndLowersTheFlag) {
    OpenLog({{"\xC2\xE0\xF1\xFF", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"}});
    EditCell(0, 4, "10.0.0.1");
    Click("BitBtn2");
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(ReadFile(form->CurrentPath()),
              LogLine({"\xC2\xE0\xF1\xFF", "1", "05 Mar 2021 14:30:00", "60", "10.0.0.1", "r", "adm"}));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The added row gives Save something to write, and the 16 bytes prove it did; without that,
// unchanged permissions would say nothing. Mode 0640 differs from the usual 0644 and 0600 of a
// newly created file, so permissions that were not carried over would show.
TEST_F(FileCommandsTest, SaveKeepsThePermissionsOfTheOldFile) {
    OpenList({{1, FutureMinutes()}});
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(form->CurrentPath(), permissions));
    AddRow({"2", "unbaned"});
    Click("BitBtn2");
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(ReadFile(form->CurrentPath()).size(), 16u);
    // Owner, group and others; Qt's "user" bits describe whoever runs the test.
    const auto bits = [](QFile::Permissions p) { return p.toInt() & 0x7077; };
    // The mask keeps the hex digits of owner, group and others and clears the second digit, the
    // user's: read and write for the owner with read for the group gives 0x6040 on both sides.
    EXPECT_EQ(bits(QFile::permissions(form->CurrentPath())), bits(permissions));
}

TEST_F(FileCommandsTest, SaveBeforeAnyOpenCreatesNothing) {
    Click("BitBtn2");
    ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
    EXPECT_TRUE(platform.Texts(Shown::Kind::Message)[0].startsWith("НЕ могу сохранить\r\nCant Save\r\n"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Every failure leaves the old file exactly as it was and names its reason.
TEST_F(FileCommandsTest, FailedSaveLeavesTheOldFileIntact) {
    // breakIt runs after the file is open and the table changed, right before Save. reason is text
    // the message must contain: rows and columns there count from 1, so the newline put into cell
    // 1 of row 0 is reported as "row 1, column 2".
    struct Case {
        const char* what;
        std::function<void(EditorWindowTest&)> breakIt;
        const char* reason;
        bool needsNonRoot;
        bool fileGone = false;  // Save first asks whether to overwrite another program's change
    };
    const Case cases[] = {
        {"refused caption", [](EditorWindowTest& t) { t.EditCell(0, 0, "a_!zbc"); }, "row 1, column 1", false},
        {"refused field", [](EditorWindowTest& t) { t.EditCell(0, 1, "a\nb"); }, "row 1, column 2", false},
        {"folder removed", [](EditorWindowTest& t) { QDir(t.Path("sub")).removeRecursively(); }, "sub", false, true},
        {"read-only folder",
         [](EditorWindowTest& t) { QFile::setPermissions(t.Path("sub"), QFile::ReadOwner | QFile::ExeOwner); }, "sub",
         true},
        {"read-only file", [](EditorWindowTest& t) { QFile::setPermissions(t.form->CurrentPath(), QFile::ReadOwner); },
         "qev_ban.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root passes permission checks, so the read-only cases would save successfully and prove
        // nothing.
        if (c.needsNonRoot && geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": root writes anywhere\n";
            continue;
        }
        platform.shown.clear();
        ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
        QFile::setPermissions(Path("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const std::string log = LogLine({"n", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});
        const QString path = WriteFile("sub/qev_ban.log", log);
        // The failed save of the case before left its changes in the document; they need a No
        // before this file can open.
        DropChangesAtNextQuestion();
        OpenViaButton(path);
        ChangedAndBack();
        c.breakIt(*this);
        // Queued only after the file was opened, so that the question of Open cannot take this
        // answer.
        if (c.fileGone) platform.answers.push_back(Answer::Yes);
        Click("BitBtn2");
        ASSERT_EQ(platform.Texts(Shown::Kind::Message).size(), 1u);
        const QString message = platform.Texts(Shown::Kind::Message)[0];
        EXPECT_TRUE(message.startsWith("НЕ могу сохранить\r\nCant Save\r\n")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        // In the case that removes the folder there is no old file left to compare. Elsewhere a
        // single entry in the folder shows that no temporary file stayed behind.
        if (QFile::exists(path)) {
            EXPECT_EQ(ReadFile(path), log);
            EXPECT_EQ(QDir(Path("sub")).entryList(QDir::Files).size(), 1);
        }
        EXPECT_TRUE(form->Document().Modified());
        // The folder gets its write permission back first, since without it its contents cannot be
        // deleted.
        QFile::setPermissions(Path("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(Path("sub")).removeRecursively();
    }
}

// Deleting rows is a change worth a question; a successful Save lowers it.
TEST_F(FileCommandsTest, DeleteRaisesAndSaveLowersTheFlag) {
    OpenList({{1, FutureMinutes()}, {2, FutureMinutes()}});
    EXPECT_FALSE(form->Document().Modified());
    form->Document().Select(0);
    form->N2->trigger();
    EXPECT_TRUE(form->Document().Modified());
    Click("BitBtn2");
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(ReadFile(form->CurrentPath()).size(), 8u);
}

// Another program changes the file while it is open. Lines a server
// appended are taken into the list and saved with it, without a question,
// and the status bar says how many came; any other change makes Save ask
// before it overwrites it, No saving nothing. A save of our own is no change
// of another program.
TEST_F(FileCommandsTest, SaveAsksBeforeOverwritingAnotherProgramsChange) {
    const std::string line = LogLine({"a", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});
    const std::string appended = LogLine({"b", "2", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});
    const std::string rewritten = LogLine({"z", "9", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});
    const QString path = WriteFile("qev_ban.log", line);
    OpenViaButton(path);
    // Raises the flag but leaves the row's bytes equal to line, so the file after this save is
    // known exactly.
    ChangedAndBack();

    Click("BitBtn2");  // unchanged on disk: no question
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_FALSE(form->Document().Modified());
    Click("BitBtn2");  // our own save is no change of another program
    EXPECT_TRUE(platform.shown.empty());

    // The file now starts with the bytes last saved and goes on with one more line, which is what
    // makes it an append. Save must merge it: writing only the table's one row would lose the
    // second line.
    WriteFile("qev_ban.log", line + appended);
    Click("BitBtn2");
    EXPECT_TRUE(platform.shown.empty());
    EXPECT_EQ(ReadFile(path), line + appended);
    EXPECT_EQ(form->Model().rowCount(), 2);
    // Then the selected row's end.
    EXPECT_EQ(form->StatusBar1Info->text(),
              QString::fromStdString(FromServerNote(1) + ", " + SelectedRowTip(form->Document())));

    // These bytes do not begin with what was last saved, so they cannot be taken as appended lines
    // and Save has to ask.
    WriteFile("qev_ban.log", rewritten);
    ChangedAndBack();
    platform.answers.push_back(Answer::No);
    Click("BitBtn2");
    ASSERT_EQ(platform.shown.size(), 1u);
    EXPECT_EQ(platform.shown[0].kind, Shown::Kind::Question);
    EXPECT_EQ(platform.shown[0].text, QString::fromStdString(QuestionText(Question::ChangedOnDisk)));
    EXPECT_EQ(platform.shown[0].caption, QStringLiteral("QEV Ban List Editor"));
    // Return keeps the other program's change: No is the default.
    EXPECT_EQ(platform.shown[0].buttons, QuestionButtons::YesNoDefaultNo);
    EXPECT_EQ(ReadFile(path), rewritten);
    EXPECT_TRUE(form->Document().Modified());

    // The refused save left the table and its flag alone, so the same command asks again; Yes then
    // writes the table's two rows over the other program's line. The shown list is not cleared in
    // between, hence two questions.
    platform.answers.push_back(Answer::Yes);
    Click("BitBtn2");
    EXPECT_EQ(platform.shown.size(), 2u);
    EXPECT_EQ(ReadFile(path), line + appended);
    EXPECT_FALSE(form->Document().Modified());
}

// Cancelling is enough, as the filter is recorded when the dialog is asked for. Qt separates
// entries by two semicolons; "bans.txt" matches neither *ban.dat nor *ban.log and is offered only
// through the second entry.
TEST_F(FileCommandsTest, OpenDialogOffersEveryFileToo) {
    platform.files.push_back(std::nullopt);
    Click("BitBtn1");
    EXPECT_EQ(platform.lastFilter,
              QStringLiteral("qev_ban.dat; qev_ban.log (*ban.dat *ban.log);;Все файлы/All files (*)"));
}

}  // namespace
}  // namespace qev::test
