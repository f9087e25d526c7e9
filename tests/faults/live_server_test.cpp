// Saves beside a running game server, through the real qevban and the real
// window: links, owners, hard links and folders the saver may not write stay
// as they were; a temporary file is private and cannot be swapped for a link;
// devices are written as streams; lines a server appends during a purge are
// kept; a kill removes the temporary file; and qevban's guards hold when run
// as a program.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process_runner.h"
#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using test::kNobody;
using test::Outcome;
using test::Preload;
using test::ReadBytes;
using test::RunOptions;
using test::RunProcess;
using test::TempDir;
using test::WriteBytes;

std::string LogLine(const std::string& name, const std::string& id, const std::string& minutes = "99999999") {
    return test::ServerLogLine(name, id, minutes);
}

// A log whose first name the window's save turns into "7".
const std::string kLog = LogLine("Ivan", "1001") + LogLine("Petr", "1002");
const std::string kSavedByWindow = LogLine("7", "1001") + LogLine("Petr", "1002");

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One save through one tool: the command, and what it writes to the file.
struct Saver {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& file, const fs::path& dir)> command;
    std::string expected;  // the file's bytes after the save
};

std::vector<Saver> Savers() {
    std::vector<Saver> savers = {
        {"qevban purge",
         [](const fs::path& file, const fs::path&) {
             return std::vector<std::string>{QEV_QEVBAN, "purge", file.string(), "--now", "0"};
         },
         kLog},
        {"qevban rewrite",
         [](const fs::path& file, const fs::path& dir) {
             WriteBytes(dir / "input.log", kSavedByWindow);
             return std::vector<std::string>{QEV_QEVBAN, "rewrite", (dir / "input.log").string(), file.string()};
         },
         kSavedByWindow},
    };
#ifdef QEV_GUI_SAVE_DRIVER
    savers.push_back({"window",
                      [](const fs::path& file, const fs::path&) {
                          return std::vector<std::string>{QEV_GUI_SAVE_DRIVER, file.string()};
                      },
                      kSavedByWindow});
#endif
    return savers;
}

// The file as a server keeps it: behind a link, its own owner and mode, a
// second hard link, a folder the saver may not write.
struct Setting {
    const char* name;
    bool needsRoot;
    // Prepares the folder and returns the path the tool is given.
    std::function<fs::path(const fs::path& dir)> prepare;
    RunOptions run;
    // Checks the folder afterwards (the file holds the expected bytes).
    std::function<void(const fs::path& dir)> check;
    fs::path file = "real/qev_ban.log";  // where the bytes are, within the folder
};

std::vector<Setting> Settings() {
    return {
        {"a link to a link in another folder",
         false,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             fs::create_directory_symlink("real", dir / "game");
             fs::create_symlink("game/qev_ban.log", dir / "qev_ban.log");
             return dir / "qev_ban.log";
         },
         {},
         [](const fs::path& dir) {
             EXPECT_TRUE(fs::is_symlink(dir / "qev_ban.log"));
             EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"qev_ban.log"});
         }},
        {"the server's owner, group and mode, saved by root",
         true,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             EXPECT_EQ(::chown((dir / "real" / "qev_ban.log").c_str(), kNobody, kNobody), 0);
             EXPECT_EQ(::chmod((dir / "real" / "qev_ban.log").c_str(), 0640), 0);
             return dir / "real" / "qev_ban.log";
         },
         {},
         [](const fs::path& dir) {
             const struct stat st = StatOf(dir / "real" / "qev_ban.log");
             EXPECT_EQ(st.st_uid, kNobody);
             EXPECT_EQ(st.st_gid, kNobody);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"qev_ban.log"});
         }},
        // The saver may write the file and the folder but may not give a new
        // file the owner: the file is written in place.
        {"a group member saves root's group-writable file",
         true,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             EXPECT_EQ(::chmod((dir / "real").c_str(), 0777), 0);
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             EXPECT_EQ(::chown((dir / "real" / "qev_ban.log").c_str(), 0, 4242), 0);
             EXPECT_EQ(::chmod((dir / "real" / "qev_ban.log").c_str(), 0664), 0);
             return dir / "real" / "qev_ban.log";
         },
         {.asNobody = true, .extraGroup = 4242},
         [](const fs::path& dir) {
             const struct stat st = StatOf(dir / "real" / "qev_ban.log");
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_gid, 4242u);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"qev_ban.log"});
         }},
        // The saver owns the file but is not in its group: a new file could
        // not be given that group, so the file is written in place.
        {"the saver's file in a group it is not in",
         true,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             EXPECT_EQ(::chmod((dir / "real").c_str(), 0777), 0);
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             EXPECT_EQ(::chown((dir / "real" / "qev_ban.log").c_str(), kNobody, 4243), 0);
             return dir / "real" / "qev_ban.log";
         },
         {.asNobody = true},
         [](const fs::path& dir) {
             const struct stat st = StatOf(dir / "real" / "qev_ban.log");
             EXPECT_EQ(st.st_uid, kNobody);
             EXPECT_EQ(st.st_gid, 4243u);
             EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"qev_ban.log"});
         }},
        {"a second hard link",
         false,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             fs::create_hard_link(dir / "real" / "qev_ban.log", dir / "backup.log");
             return dir / "real" / "qev_ban.log";
         },
         {},
         [](const fs::path& dir) {
             EXPECT_EQ(StatOf(dir / "backup.log").st_ino, StatOf(dir / "real" / "qev_ban.log").st_ino);
             EXPECT_EQ(ReadBytes(dir / "backup.log"), ReadBytes(dir / "real" / "qev_ban.log"));
         }},
        {"a writable file in a folder the saver may not write",
         true,
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             WriteBytes(dir / "real" / "qev_ban.log", kLog);
             EXPECT_EQ(::chown((dir / "real" / "qev_ban.log").c_str(), kNobody, kNobody), 0);
             EXPECT_EQ(::chmod((dir / "real").c_str(), 0755), 0);
             return dir / "real" / "qev_ban.log";
         },
         {.asNobody = true},
         [](const fs::path& dir) { EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"qev_ban.log"}); }},
    };
}

TEST(LiveServerTest, EverySaverKeepsTheFileWhatItWas) {
    for (const Setting& setting : Settings()) {
        if (setting.needsRoot && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << setting.name << ": needs root to set owners\n";
            continue;
        }
        for (const Saver& saver : Savers()) {
            SCOPED_TRACE(std::string(setting.name) + ", " + saver.name);
            TempDir dir;
            ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
            const fs::path file = setting.prepare(dir.Path());
            // A write in place keeps its backup in the saver's own state
            // folder, which is the saver's alone.
            const fs::path state = dir.Path() / "state";
            fs::create_directory(state);
            ASSERT_EQ(::chmod(state.c_str(), 0700), 0);
            if (setting.run.asNobody) {
                ASSERT_EQ(::chown(state.c_str(), test::kNobody, test::kNobody), 0);
            }
            const Outcome outcome =
                RunProcess(saver.command(file, dir.Path()), {"XDG_STATE_HOME=" + state.string()}, setting.run);
            EXPECT_EQ(outcome.status, 0) << outcome.output;
            EXPECT_EQ(ReadBytes(dir.Path() / setting.file), saver.expected);
            setting.check(dir.Path());
            EXPECT_TRUE(!fs::exists(state / "qevban") || fs::is_empty(state / "qevban")) << "a backup was left";
        }
    }
}

class LiveServerFolder : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        WriteBytes(dir_ / name, bytes);
        return dir_ / name;
    }
    TempDir dir_;
};

TEST_F(LiveServerFolder, TheTemporaryFileIsPrivateWhileItIsWritten) {
    const fs::path file = Write("qev_ban.log", kLog);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const Outcome outcome = RunProcess({QEV_QEVBAN, "purge", file.string(), "--now", "0"},
                                       Preload({"QEV_ACT_CALL=write:1", "QEV_ACT=mode"}));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("mode 600\n"), std::string::npos) << outcome.output;
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0644u);
}

// Whoever may write the folder swaps the temporary file for a link to a file
// of the saver's between its creation and the rename.
// The order of a save by rename, as the system sees it: every file is
// created exclusively, the new bytes are synced before the rename, and the
// folder after it.
TEST_F(LiveServerFolder, ARenameIsSyncedBeforeAndAfter) {
    const fs::path file = Write("qev_ban.log", kLog + LogLine("Old", "1003", "1"));
    const Outcome outcome = RunProcess({QEV_QEVBAN, "purge", file.string()}, Preload({"QEV_ACT=trace"}));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("create\n"), std::string::npos) << outcome.output;
    const std::size_t rename = outcome.output.find("rename\n");
    ASSERT_NE(rename, std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.rfind("fsync file\n", rename), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("fsync folder\n", rename), std::string::npos) << outcome.output;
}

TEST_F(LiveServerFolder, ALinkSwappedForTheTemporaryFileTouchesNothing) {
    const fs::path file = Write("qev_ban.log", kLog);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const fs::path victim = Write("victim", "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const Outcome outcome =
        RunProcess({QEV_QEVBAN, "purge", file.string(), "--now", "0"},
                   Preload({"QEV_ACT_CALL=fsync:1", "QEV_ACT=swap", "QEV_ACT_ARG=" + victim.string()}));
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.output.find("was replaced by another program"), std::string::npos) << outcome.output;
    EXPECT_EQ(ReadBytes(victim), "secret");
    EXPECT_EQ(StatOf(victim).st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(file), kLog);
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"qev_ban.log", "victim"}));
}

TEST_F(LiveServerFolder, ADeviceNodeIsRefusedAndStays) {
    if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
    const fs::path node = dir_ / "null";  // our own node with the null device's numbers
    ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const fs::path file = Write("qev_ban.log", kLog);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{QEV_QEVBAN, "export", file.string(), "--output", node.string()},
          std::vector<std::string>{QEV_QEVBAN, "rewrite", "--kind", "log", file.string(), node.string()}}) {
        const Outcome outcome = RunProcess(command, {});
        EXPECT_EQ(outcome.status, 2) << command[1] << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find("not a regular file (a device)"), std::string::npos) << outcome.output;
        EXPECT_TRUE(S_ISCHR(StatOf(node).st_mode)) << command[1];
    }
    const Outcome read = RunProcess({QEV_QEVBAN, "show", "--kind", "log", node.string()}, {});
    EXPECT_EQ(read.status, 2);
    EXPECT_NE(read.output.find("not a regular file"), std::string::npos) << read.output;
    EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"null", "qev_ban.log"}));
}

// A server appends a line at the moment each purge is ready to replace the
// file: the purge reads the appended lines, purges again and keeps them, at
// most 51 rounds in all.
TEST_F(LiveServerFolder, LinesAppendedDuringAPurgeAreKept) {
    const std::string expired = LogLine("Old", "1003", "1");
    const std::string appended = LogLine("New", "2000");
    struct Case {
        const char* name;
        int appends;
        int status;
        std::string expected;
    };
    auto appendedTimes = [&](int times) {
        std::string lines;
        for (int i = 0; i < times; ++i) lines += appended;
        return lines;
    };
    const Case cases[] = {
        // The second line of the same id supersedes the first, as in any purge.
        {"two appends", 2, 0, kLog + appended},
        {"six appends", 6, 0, kLog + appended},
        {"a server that never stops", 51, 2, kLog + expired + appendedTimes(51)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("qev_ban.log", kLog + expired);
        const Outcome outcome =
            RunProcess({QEV_QEVBAN, "purge", file.string()},
                       Preload({"QEV_ACT_CALL=fsync:1", "QEV_ACT_TIMES=" + std::to_string(c.appends), "QEV_ACT=append",
                                "QEV_ACT_ARG=" + file.string(), "QEV_ACT_TEXT=" + appended}));
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_EQ(ReadBytes(file), c.expected);
        EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"qev_ban.log"});
    }
}

TEST_F(LiveServerFolder, AKillDuringASaveLeavesNoTemporaryFile) {
    const fs::path file = Write("qev_ban.log", kLog + LogLine("Old", "1003", "1"));
    const Outcome outcome =
        RunProcess({QEV_QEVBAN, "purge", file.string()}, Preload({"QEV_ACT_CALL=fsync:1", "QEV_ACT=signal"}));
    EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.output;
    EXPECT_EQ(ReadBytes(file), kLog + LogLine("Old", "1003", "1"));
    EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"qev_ban.log"});
}

// The guards, as a script meets them: the real program, its exit status and
// its one line on standard error, and the files it must not touch.
TEST_F(LiveServerFolder, QevbanRefusesWhatWouldHurtTheServer) {
    const std::string list = std::string("\x2A\0\0\0\x46\xB4\x9A\x01", 8);
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the program; "@name" is a file in the folder
        int status;
        std::string output;  // a part of standard output and error
    };
    const Case cases[] = {
        {"a log over a list",
         {"rewrite", "@in.log", "@qev_ban.dat"},
         2,
         "is named as a ban list but the table is a ban log; pass --kind log to write it anyway"},
        {"a backup read as a log", {"purge", "@qev_ban.dat.bak"}, 2, "no ban rows in 8 bytes; is it a ban list?"},
        {"an unreadable date",
         {"purge", "@bad-date.log", "--now", "0"},
         2,
         "Row 1: the date '2030-01-01 00:00' names no time"},
        {"a reformatted date in a CSV",
         {"import", "@dates.csv", "@new.dat"},
         2,
         "record 2, field 2: the ban end '01/01/2030 00:00' names no time"},
        {"an escape sequence in a name", {"show", "@esc.log"}, 0, "\\x1b[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.log", kLog);
        Write("qev_ban.dat", list);
        Write("qev_ban.dat.bak", list);
        Write("bad-date.log",
              LogLine("Ivan", "1", "60").replace(LogLine("Ivan", "1", "60").find("05 Mar"), 20, "2030-01-01 00:00"));
        Write("dates.csv", "id,ends\r\n42,01/01/2030 00:00\r\n");
        Write("esc.log", LogLine("\x1b[2J", "1"));
        std::map<std::string, std::string> before;
        for (const std::string& name : Names(dir_.Path())) before[name] = ReadBytes(dir_ / name);
        std::vector<std::string> command{QEV_QEVBAN};
        for (const std::string& arg : c.args) command.push_back(arg[0] == '@' ? (dir_ / arg.substr(1)).string() : arg);
        const Outcome outcome = RunProcess(command, {});
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find(c.output), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find('\x1b'), std::string::npos);
        std::map<std::string, std::string> after;
        for (const std::string& name : Names(dir_.Path())) after[name] = ReadBytes(dir_ / name);
        EXPECT_EQ(after, before);
    }
}

// A cell a spreadsheet would run as a formula goes out with an apostrophe and
// comes back without it: the file is the same.
TEST_F(LiveServerFolder, FormulaCellsSurviveExportAndImport) {
    const std::string log = LogLine("=HYPERLINK(\"http://x\")", "@SUM(1)") + LogLine("'-1", "+7");
    const fs::path file = Write("qev_ban.log", log);
    const fs::path csv = dir_ / "table.csv";
    ASSERT_EQ(RunProcess({QEV_QEVBAN, "export", file.string(), "--output", csv.string()}, {}).status, 0);
    const std::string text = ReadBytes(csv);
    EXPECT_NE(text.find("\"'=HYPERLINK(\"\"http://x\"\")\",'@SUM(1)"), std::string::npos) << text;
    EXPECT_NE(text.find("''-1,'+7"), std::string::npos) << text;
    const Outcome back = RunProcess({QEV_QEVBAN, "import", csv.string(), (dir_ / "again.log").string()}, {});
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(ReadBytes(dir_ / "again.log"), log);
}

}  // namespace
}  // namespace qev
