// What a crash, a live server and odd files must not cost: a crash in the
// middle of a write in place is settled by what the file holds, a line the
// server is still writing is kept whole, every input and output is a
// regular file no larger than the limit, and appends land after a server's.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "process_runner.h"
#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::Preload;
using test::ReadBytes;
using test::RunProcess;
using test::TempDir;
using test::WriteBytes;

const std::string kLog = test::ServerLogLine("Ivan", "1001") + test::ServerLogLine("Old", "1003", "1");
const std::string kPurged = test::ServerLogLine("Ivan", "1001");
const std::string kServerLine = test::ServerLogLine("Late", "2002");

bool Has(const Outcome& outcome, const std::string& text) {
    return outcome.output.find(text) != std::string::npos;
}

class LiveFile : public testing::Test {
protected:
    Outcome Qevban(std::vector<std::string> args, const std::vector<std::string>& settings = {}) {
        args.insert(args.begin(), QEV_QEVBAN);
        return RunProcess(args, settings.empty() ? std::vector<std::string>{} : Preload(settings));
    }
    Outcome Purge(const std::vector<std::string>& settings = {}) {
        return Qevban({"purge", log_.string(), "--now", "1700000000"}, settings);
    }
    static fs::path StateFolder() { return fs::path(std::getenv("XDG_STATE_HOME")) / "qevban"; }
    // The state folder's files of the log (by device and inode).
    std::vector<std::string> StateFilesOfLog() const {
        struct stat st {};
        EXPECT_EQ(::stat(log_.c_str(), &st), 0);
        const std::string stem = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(StateFolder()))
            if (entry.path().filename().string().rfind(stem, 0) == 0) names.push_back(entry.path().string());
        return names;
    }
    void RemoveStateFilesOfLog() const {
        for (const std::string& name : StateFilesOfLog()) fs::remove(name);
    }

    TempDir dir_;
    fs::path log_ = dir_ / "qev_ban.log";
};

// A write in place killed at three points; the next run (an unban that
// finds nothing) settles it by what the file holds, and lines a server
// appended after the crash stay.
TEST_F(LiveFile, ACrashInPlaceIsSettledByWhatTheFileHolds) {
    // The purged row first, so that neither state is the start of the other.
    const std::string log = test::ServerLogLine("Old", "1003", "1") + kPurged;
    struct Point {
        const char* name;
        const char* call;    // where the kill comes (the backup's copy and journal are write 1 and 2)
        std::string before;  // the file after the kill
        const char* said;
        std::string after;  // the file after the next run, server line appended meanwhile
    };
    const Point points[] = {
        {"before the truncation", "fsync:3", log, "had not begun", log + kServerLine},
        {"after the new bytes", "fsync:4", kPurged, "had written the new bytes", kPurged + kServerLine},
        {"after the truncation", "write:3", "", "the file as it was found is kept", log},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        fs::remove(log_);
        fs::remove(dir_ / "second-link.log");
        WriteBytes(log_, log);
        fs::create_hard_link(log_, dir_ / "second-link.log");  // so that the save writes in place
        const Outcome crashed = Purge({std::string("QEV_ACT_CALL=") + point.call, "QEV_ACT=kill"});
        EXPECT_EQ(crashed.status, 128 + SIGKILL) << crashed.output;
        EXPECT_EQ(ReadBytes(log_), point.before);
        if (!point.before.empty()) WriteBytes(log_, point.before + kServerLine);
        EXPECT_FALSE(fs::exists(dir_ / ".qev_ban.log.qevban-backup")) << "no backup beside the file";

        const Outcome next = Qevban({"unban", log_.string(), "9999"});
        EXPECT_EQ(next.status, 1) << next.output;
        EXPECT_TRUE(Has(next, point.said)) << next.output;
        EXPECT_EQ(ReadBytes(log_), point.after);
        for (const std::string& left : StateFilesOfLog()) EXPECT_NE(left.find(".found"), std::string::npos) << left;
        RemoveStateFilesOfLog();
    }
}

// A purge in place killed while it wrote; then the log is deleted and a new
// one is written under its name, on the inode the old one had (ext4 hands a
// freed inode out again at once; files that get another are kept aside
// until one gets it). The next purge must not take the old journal for the
// new file's: the old rows are never written over the new ones, and the
// backup is set aside once, said so, and never met again.
TEST_F(LiveFile, ALogMadeAgainOnTheSameInodeIsNotSettledFromTheOldJournal) {
    const TempDir state;
    const std::string ownState = "XDG_STATE_HOME=" + state.Path().string();
    const std::string newRow = test::ServerLogLine("New", "3003");
    const std::string newLog = test::ServerLogLine("Gone", "3004", "1") + newRow;
    WriteBytes(log_, kLog);
    fs::create_hard_link(log_, dir_ / "second-link.log");  // so that the purge writes in place
    struct stat old {};
    ASSERT_EQ(::stat(log_.c_str(), &old), 0);
    const Outcome crashed =
        Qevban({"purge", log_.string(), "--now", "1700000000"}, {"QEV_ACT_CALL=write:3", "QEV_ACT=kill", ownState});
    ASSERT_EQ(crashed.status, 128 + SIGKILL) << crashed.output;

    fs::remove(log_);
    fs::remove(dir_ / "second-link.log");
    constexpr int kTries = 200;
    struct stat made {};
    for (int i = 0; i < kTries; ++i) {
        WriteBytes(log_, newLog);
        ASSERT_EQ(::stat(log_.c_str(), &made), 0);
        if (made.st_ino == old.st_ino) break;
        fs::rename(log_, dir_ / ("kept-aside-" + std::to_string(i)));
    }
    if (made.st_ino != old.st_ino)
        GTEST_SKIP() << "the file system gave inode " << old.st_ino << " to none of " << kTries << " new files";

    const Outcome next = RunProcess({QEV_QEVBAN, "purge", log_.string(), "--now", "1700000000"}, {ownState});
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(ReadBytes(log_), newRow);
    EXPECT_TRUE(Has(next, "not restored: its journal is of an earlier file on the same inode")) << next.output;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(state / "qevban")) left.push_back(entry.path().extension());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".set-aside", ".set-aside"}));

    const Outcome again = RunProcess({QEV_QEVBAN, "unban", log_.string(), "9999"}, {ownState});
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_FALSE(Has(again, "backup")) << again.output;
    EXPECT_EQ(ReadBytes(log_), newRow);
}

// A backup whose journal names another file (an inode used again) is left
// alone and said so, never written over the file.
TEST_F(LiveFile, ABackupOfAnotherFileIsNeverRestored) {
    WriteBytes(log_, kLog);
    struct stat st {};
    ASSERT_EQ(::stat(log_.c_str(), &st), 0);
    fs::create_directories(StateFolder());
    fs::permissions(StateFolder(), fs::perms::owner_all);  // as qevban makes it: its own alone
    const std::string stem =
        (StateFolder() / (std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-planted")).string();
    WriteBytes(stem + ".backup", "someone else's bytes");
    WriteBytes(stem + ".journal", "qevban backup journal 3\ndevice " + std::to_string(st.st_dev) + "\ninode " +
                                      std::to_string(st.st_ino) +
                                      "\nowner 0\nbirth -\ngeneration -\nold 20 1\nnew 5 2\npath /elsewhere");
    ::chmod((stem + ".backup").c_str(), 0600);
    ::chmod((stem + ".journal").c_str(), 0600);
    const Outcome outcome = Purge();
    // By name: the purge gave the log a new inode, and the planted pair must
    // not wait for another test's file to get the old one.
    fs::remove(stem + ".backup");
    fs::remove(stem + ".journal");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(Has(outcome, "not restored: its journal names another file")) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), kPurged);
}

// The server is still writing its last line: purge waits, then keeps the
// unfinished bytes as they are at the end; ban starts on a line of its own.
TEST_F(LiveFile, AnUnfinishedLastLineIsKeptWhole) {
    const std::string unfinished = "_!ya_!zaHalf_!zb_!za20";
    WriteBytes(log_, kLog + unfinished);
    const Outcome purged = Purge();
    EXPECT_EQ(purged.status, 0) << purged.output;
    EXPECT_TRUE(Has(purged, "unfinished")) << purged.output;
    EXPECT_EQ(ReadBytes(log_), kPurged + unfinished);

    const Outcome banned = Qevban({"ban", log_.string(), "2000", "--for", "1d", "--now", "1700000000"});
    EXPECT_EQ(banned.status, 0) << banned.output;
    const std::string text = ReadBytes(log_);
    EXPECT_EQ(text.rfind(kPurged + unfinished + "\r\n_!ya", 0), 0u) << text;
    const Outcome found = Qevban({"find", "--exact", "--column", "2", log_.string(), "2000"});
    EXPECT_EQ(found.status, 0) << found.output;
}

// A server appends at the moment an append of ours is written: its line
// and ours both stand whole, in that order.
TEST_F(LiveFile, AppendsLandAfterAServersLine) {
    const fs::path archive = dir_ / "archive.log";
    WriteBytes(archive, kPurged);
    WriteBytes(log_, kLog);
    const Outcome archived = Qevban(
        {"purge", log_.string(), "--now", "1700000000", "--archive", archive.string()},
        {"QEV_ACT_CALL=write:1", "QEV_ACT=append", "QEV_ACT_ARG=" + archive.string(), "QEV_ACT_TEXT=" + kServerLine});
    EXPECT_EQ(archived.status, 0) << archived.output;
    EXPECT_EQ(ReadBytes(archive), kPurged + kServerLine + test::ServerLogLine("Old", "1003", "1"));

    const Outcome banned = Qevban(
        {"ban", log_.string(), "2000", "--for", "1d"},
        {"QEV_ACT_CALL=write:1", "QEV_ACT=append", "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + kServerLine});
    EXPECT_EQ(banned.status, 0) << banned.output;
    const std::string text = ReadBytes(log_);
    EXPECT_EQ(text.rfind(kPurged + kServerLine + "_!ya", 0), 0u) << text;
}

// A server writes a line after the last check, as the purged file takes the
// old one's place: renamed, the line is carried over to the new file's end;
// written in place (a second hard link), it lands between two writes of the
// new bytes instead of under one. Every kept row stays, the line once.
TEST_F(LiveFile, ALineWrittenAsTheFileIsReplacedIsKept) {
    std::string log, purged;
    for (int i = 0; i < 4000; ++i) {
        log += test::ServerLogLine("Old", std::to_string(10000 + i), "1");
        const std::string kept = test::ServerLogLine("Kept", std::to_string(20000 + i));
        log += kept;
        purged += kept;  // every other line, so that the new bytes take more than one write
    }
    struct Case {
        const char* name;
        const char* call;  // in place, the backup's copy and journal are write 1 and 2
        bool inPlace;
    };
    const Case cases[] = {
        {"renamed: the line comes just before the rename", "rename:1", false},
        {"in place: the line comes between two writes", "write:4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_);
        fs::remove(dir_ / "second-link.log");
        WriteBytes(log_, log);
        if (c.inPlace) fs::create_hard_link(log_, dir_ / "second-link.log");
        const Outcome outcome = Purge({std::string("QEV_ACT_CALL=") + c.call, "QEV_ACT=append",
                                       "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + kServerLine});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        std::string text = ReadBytes(log_);
        const std::size_t at = text.find(kServerLine);
        ASSERT_NE(at, std::string::npos) << "the server's line is gone";
        EXPECT_TRUE(at == 0 || text[at - 1] == '\n') << "the server's line starts inside another";
        if (!c.inPlace) {
            EXPECT_EQ(at, purged.size()) << "a line carried over goes at the end";
        }
        text.erase(at, kServerLine.size());
        EXPECT_EQ(text.size(), purged.size());
        EXPECT_TRUE(text == purged) << "a kept row was changed or lost";
    }
}

// Rewritten to the same size just before the replace: that is a change,
// whatever the size says.
TEST_F(LiveFile, ASameSizeRewriteIsAChange) {
    WriteBytes(log_, kLog);
    const std::string rewritten = "_!ya_!zaIvo!";
    const Outcome outcome = Purge(
        {"QEV_ACT_CALL=fsync:1", "QEV_ACT=overwrite", "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + rewritten});
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_TRUE(Has(outcome, "changed it")) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), rewritten + kLog.substr(rewritten.size()));
}

// merge into the live file it also reads keeps what a server appends
// while it runs.
TEST_F(LiveFile, MergeIntoTheLiveFileKeepsAppendedLines) {
    WriteBytes(log_, kPurged);
    WriteBytes(dir_ / "other.log", test::ServerLogLine("Petr", "1002"));
    const Outcome outcome = Qevban(
        {"merge", log_.string(), log_.string(), (dir_ / "other.log").string()},
        {"QEV_ACT_CALL=fsync:1", "QEV_ACT=append", "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + kServerLine});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), kPurged + kServerLine + test::ServerLogLine("Petr", "1002"));
}

// Nothing waits on a FIFO, and a file past the limit is refused by its
// size before a byte is read.
TEST_F(LiveFile, OnlyRegularFilesWithinTheLimit) {
    const std::string in = (dir_ / "in.log").string();
    WriteBytes(in, kLog);
    const std::string csv = (dir_ / "in.csv").string();
    ASSERT_EQ(Qevban({"export", in, "--output", csv}).status, 0);
    const std::string fifo = (dir_ / "fifo.log").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> fifoCommands = {
        {"show", fifo},
        {"export", fifo},
        {"rewrite", fifo, in + ".x"},
        {"merge", in + ".y", fifo},
        {"export", in, "--output", fifo},
        {"rewrite", in, fifo},
        {"merge", fifo, in},
        {"import", csv, fifo},
        {"purge", in, "--output", fifo},
        {"find", fifo, "x"},
    };
    for (const auto& command : fifoCommands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const Outcome outcome = Qevban(command);
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_TRUE(Has(outcome, "a FIFO")) << outcome.output;
    }
    const std::string big = (dir_ / "big.log").string();
    ASSERT_EQ(::truncate((WriteBytes(big, ""), big).c_str(), std::int64_t{100} << 30), 0);
    const Outcome sparse = Qevban({"show", big});
    EXPECT_EQ(sparse.status, 2) << sparse.output;
    EXPECT_TRUE(Has(sparse, "read limit")) << sparse.output;
    const std::vector<std::vector<std::string>> limited = {
        {"show", in},
        {"find", in, "x"},
        {"export", in},
        {"rewrite", in, in + ".z"},
        {"merge", in + ".w", in},
        {"import", csv, in + ".v"},
        {"purge", in},
        {"ban", in, "5", "--for", "1d"},
        {"unban", in, "1001"},
    };
    for (auto command : limited) {
        SCOPED_TRACE(command[0]);
        command.insert(command.end(), {"--max-bytes", "10"});
        const Outcome outcome = Qevban(command);
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_TRUE(Has(outcome, "read limit")) << outcome.output;
    }
    EXPECT_EQ(ReadBytes(in), kLog);
}

// An archive of the other kind, by name or by what it holds, is refused
// before any work, even when no row goes.
TEST_F(LiveFile, AnArchiveOfTheOtherKindIsRefusedFirst) {
    WriteBytes(log_, kLog);
    const fs::path listNamed = dir_ / "archive.dat";
    const fs::path listInside = dir_ / "archive.log";
    WriteBytes(listInside, test::ListRecord(1, 2));
    for (const auto& [archive, said] :
         {std::pair{listNamed, "named as a ban list"}, std::pair{listInside, "already holds a ban list"}}) {
        SCOPED_TRACE(archive.string());
        const Outcome outcome = Qevban({"unban", log_.string(), "9999", "--archive", archive.string()});
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_TRUE(Has(outcome, said)) << outcome.output;
    }
    EXPECT_EQ(ReadBytes(log_), kLog);
    EXPECT_EQ(ReadBytes(listInside), test::ListRecord(1, 2));
}

}  // namespace
}  // namespace qev
