// The ban file in a folder the game server's account owns, and root's
// nightly qevban working on it: whatever that account plants or swaps in
// its folder reaches nothing it could not reach itself. Also what a crash,
// a second saver and extended attributes must not cost.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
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
using test::RunProcess;
using test::TempDir;
using test::WriteBytes;

std::string LogLine(const std::string& name, const std::string& id, const std::string& minutes = "99999999") {
    return test::ServerLogLine(name, id, minutes);
}

const std::string kLog = LogLine("Ivan", "1001") + LogLine("Old", "1003", "1");
const std::string kPurged = LogLine("Ivan", "1001");
const std::string kSecret = "root's own bytes";

// game/: the game account's folder (nobody's, 0755) with its log; root/: a
// folder only root may enter, with a victim file.
class GameFolder : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the cron job";
        ASSERT_TRUE(test::MakeRootOnlyFolder(dir_.Path(), root_));
        fs::create_directory(game_);
        WriteBytes(victim_, kSecret);
        ASSERT_EQ(::chmod(victim_.c_str(), 0600), 0);
        WriteBytes(log_, kLog);
        ASSERT_EQ(::chown(log_.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(game_.c_str(), kNobody, kNobody), 0);
    }
    void ExpectVictimUntouched() {
        EXPECT_EQ(ReadBytes(victim_), kSecret);
        struct stat st {};
        ASSERT_EQ(::lstat(victim_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, 0u);
    }
    std::vector<std::string> Qevban(std::vector<std::string> args) {
        args.insert(args.begin(), QEV_QEVBAN);
        return args;
    }

    TempDir dir_;
    fs::path game_ = dir_ / "game";
    fs::path root_ = dir_ / "root";
    fs::path victim_ = root_ / "victim.log";
    fs::path log_ = game_ / "qev_ban.log";
};

// Commands that replace or extend the file; "@" is the log's path.
const std::vector<std::vector<std::string>> kEdits = {
    {"purge", "@", "--now", "1700000000"},
    {"unban", "@", "1003"},
    {"ban", "@", "2000", "--for", "1d"},
};

std::vector<std::string> WithLog(std::vector<std::string> args, const fs::path& log) {
    for (std::string& arg : args)
        if (arg == "@") arg = log.string();
    return args;
}

TEST_F(GameFolder, APlantedLinkReachesNoRootFile) {
    fs::remove(log_);
    fs::create_symlink(victim_, log_);
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit[0]);
        const Outcome outcome = RunProcess(Qevban(WithLog(edit, log_)), {});
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_NE(outcome.output.find("Permission denied"), std::string::npos) << outcome.output;
        ExpectVictimUntouched();
    }
    // Outputs through a dangling link create nothing where it points.
    fs::remove(log_);
    fs::create_symlink(root_ / "planted.log", log_);
    WriteBytes(dir_ / "in.log", kLog);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"rewrite", (dir_ / "in.log").string(), log_.string()},
          std::vector<std::string>{"export", (dir_ / "in.log").string(), "--output", log_.string()}}) {
        SCOPED_TRACE(command[0]);
        const Outcome outcome = RunProcess(Qevban(command), {});
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_FALSE(fs::exists(root_ / "planted.log"));
    }
}

// The archive of a purge lives in the account's folder too: a link planted
// under its name gets no removed row into a root file.
TEST_F(GameFolder, APlantedArchiveLinkReachesNoRootFile) {
    const fs::path archive = game_ / "purged.log";
    fs::create_symlink(victim_, archive);
    for (const std::vector<std::string>& edit : {std::vector<std::string>{"purge", "@", "--now", "1700000000"},
                                                 std::vector<std::string>{"unban", "@", "1003"}}) {
        SCOPED_TRACE(edit[0]);
        std::vector<std::string> args = WithLog(edit, log_);
        args.insert(args.end(), {"--archive", archive.string()});
        const Outcome outcome = RunProcess(Qevban(args), {});
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        ExpectVictimUntouched();
        EXPECT_EQ(ReadBytes(log_), kLog);
    }
}

// The account swaps its log for a link to a root file at the moment the
// new bytes are synced, just before they would take the log's place.
TEST_F(GameFolder, ALinkSwappedInBeforeTheRenameReachesNoRootFile) {
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit[0]);
        fs::remove(log_);
        WriteBytes(log_, kLog);
        ASSERT_EQ(::chown(log_.c_str(), kNobody, kNobody), 0);
        const Outcome outcome = RunProcess(
            Qevban(WithLog(edit, log_)), Preload({"QEV_ACT_CALL=fsync:1", "QEV_ACT=swapname",
                                                  "QEV_ACT_ARG=" + victim_.string(), "QEV_ACT_TEXT=" + log_.string()}));
        ExpectVictimUntouched();
        if (edit[0] != "ban") {
            EXPECT_EQ(outcome.status, 2) << outcome.output;
        }
        EXPECT_TRUE(fs::is_symlink(log_)) << "the swapped-in link stays as the account left it";
    }
}

// An ACL that lets the server's account (4321) write and the group only
// read, as the kernel stores it: a version, then tag, permissions and id.
std::string ServerAcl() {
    return test::AclBytes({{0x01, 6},          // the owner: rw
                           {0x02, 6, 4321},    // the server's account: rw
                           {0x04, 4},          // the group: r
                           {0x10, 6},          // the mask: rw
                           {0x20, 4}});        // others: r
}

std::string Attribute(const fs::path& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

TEST_F(GameFolder, RootsSaveKeepsTheAccountsFileAndAttributes) {
    const std::string acl = ServerAcl();
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit[0]);
        fs::remove(log_);
        WriteBytes(log_, kLog);
        ASSERT_EQ(::chown(log_.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::setxattr(log_.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        ASSERT_EQ(::setxattr(log_.c_str(), "user.server", "rw", 2, 0), 0);
        struct stat before {};
        ASSERT_EQ(::stat(log_.c_str(), &before), 0);
        const Outcome outcome = RunProcess(Qevban(WithLog(edit, log_)), {});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(Attribute(log_, "system.posix_acl_access"), acl);
        EXPECT_EQ(Attribute(log_, "user.server"), "rw");
        struct stat st {};
        ASSERT_EQ(::stat(log_.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_mode & 07777, before.st_mode & 07777);
    }
}

// The account swaps its log for a link to a root file at every name the
// walk and the open look up.
TEST_F(GameFolder, ALinkSwappedInAtTheOpenReachesNoRootFile) {
    for (const auto& edit : kEdits) {
        SCOPED_TRACE(edit[0]);
        fs::remove(log_);
        WriteBytes(log_, kLog);
        ASSERT_EQ(::chown(log_.c_str(), kNobody, kNobody), 0);
        RunProcess(Qevban(WithLog(edit, log_)),
                   Preload({"QEV_ACT_CALL=openat:1", "QEV_ACT_TIMES=1000", "QEV_ACT=swapname",
                            "QEV_ACT_ARG=" + victim_.string(), "QEV_ACT_TEXT=" + log_.string()}));
        ExpectVictimUntouched();
    }
}

class SaverFolder : public testing::Test {
protected:
    // The log with a second hard link, so that a save writes it in place.
    void WriteHardLinkedLog() {
        WriteBytes(log_, kLog);
        fs::create_hard_link(log_, dir_ / "second-link.log");
    }
    // qevban purge of the log, with the shim set up by settings (none: no shim).
    Outcome Purge(const std::vector<std::string>& settings = {}) {
        return RunProcess({QEV_QEVBAN, "purge", log_.string(), "--now", "1700000000"},
                          settings.empty() ? std::vector<std::string>{} : Preload(settings));
    }

    TempDir dir_;
    fs::path log_ = dir_ / "qev_ban.log";
};

// Two bans at the same moment, many times: the lock lets the second wait
// and append after the first, so no ban is lost.
TEST_F(SaverFolder, TwoBansAtOnceLoseNone) {
    WriteBytes(log_, LogLine("Ivan", "1001"));
    constexpr int kPairs = 15;
    for (int pair = 0; pair < kPairs; ++pair) {
        auto ban = [&](int id) {
            return RunProcess({QEV_QEVBAN, "ban", log_.string(), std::to_string(id), "--for", "1d"}, {});
        };
        auto first = std::async(std::launch::async, ban, 2 * pair);
        auto second = std::async(std::launch::async, ban, 2 * pair + 1);
        EXPECT_EQ(first.get().status, 0);
        EXPECT_EQ(second.get().status, 0);
    }
    const std::string text = ReadBytes(log_);
    for (int id = 0; id < 2 * kPairs; ++id)
        EXPECT_NE(text.find("_!za" + std::to_string(id) + "_!zb"), std::string::npos) << "ban " << id << " was lost";
}

// A full disk in the middle of a write in place: the backup is written back
// and removed.
TEST_F(SaverFolder, AFailedWriteInPlaceGetsTheOldBytesBack) {
    WriteHardLinkedLog();
    const Outcome outcome = Purge({"QEV_FAIL_CALL=write:3"});
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.output.find("No space left on device"), std::string::npos) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), kLog);
}

// A name near the system's limit still leaves room for the temporary file
// and the backup.
TEST_F(SaverFolder, ANameNearTheLimitIsSaved) {
    const fs::path log = dir_ / (std::string(248, 'n') + ".log");
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "by rename");
        WriteBytes(log, kLog);
        if (hardLinked) fs::create_hard_link(log, dir_ / "second-link.log");
        const Outcome outcome = RunProcess({QEV_QEVBAN, "purge", log.string(), "--now", "1700000000"}, {});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(ReadBytes(log), kPurged);
    }
}

// A server that dies in the middle of a line while a purge runs: the purge
// waits a while for the line to end, then keeps it as it is at the end.
TEST_F(SaverFolder, AnUnfinishedAppendedLineIsKeptAsItIs) {
    const std::string unfinished = "_!ya_!zaHalf_!zb_!za20";
    WriteBytes(log_, kLog);
    const Outcome outcome =
        Purge({"QEV_ACT_CALL=fsync:1", "QEV_ACT=append", "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + unfinished});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), kPurged + unfinished);
}

// A crash while the backup itself is being copied leaves the file as it
// was and no backup that a later run would take for whole.
TEST_F(SaverFolder, ACrashWhileCopyingTheBackupRestoresNothing) {
    WriteHardLinkedLog();
    const Outcome crashed = Purge({"QEV_ACT_CALL=write:1", "QEV_ACT=kill"});
    EXPECT_EQ(crashed.status, 128 + SIGKILL) << crashed.output;
    EXPECT_EQ(ReadBytes(log_), kLog);
    EXPECT_FALSE(fs::exists(dir_ / ".qev_ban.log.qevban-backup"));

    const Outcome next = Purge();
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(next.output.find("restored"), std::string::npos) << next.output;
    EXPECT_EQ(ReadBytes(log_), kPurged);
}

// A SIGTERM during the write in place waits until the file is whole.
TEST_F(SaverFolder, ATermDuringAWriteInPlaceWaitsForTheWholeFile) {
    WriteHardLinkedLog();
    const Outcome outcome = Purge({"QEV_ACT_CALL=write:3", "QEV_ACT=signal"});
    EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.output;
    EXPECT_EQ(ReadBytes(log_), kPurged);
}

#ifdef QEV_GUI_SAVE_DRIVER
// A server appends while the window saves: the window does not replace
// the file with what it had; it takes the appended line in and saves again,
// its own edit and the server's line both kept, with no question.
TEST_F(SaverFolder, TheWindowKeepsALineAppendedDuringItsSave) {
    const std::string appended = LogLine("New", "2000");
    WriteBytes(log_, kLog);
    const Outcome outcome = RunProcess({QEV_GUI_SAVE_DRIVER, log_.string()},
                                       Preload({"QEV_ACT_CALL=fsync:1", "QEV_ACT=append",
                                                "QEV_ACT_ARG=" + log_.string(), "QEV_ACT_TEXT=" + appended}));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("question: "), std::string::npos) << outcome.output;
    std::string edited = kLog;
    edited.replace(edited.find("Ivan"), 4, "7");
    EXPECT_EQ(ReadBytes(log_), edited + appended);
}
#endif

// Export writes CSV; over its own input it would replace the live ban file.
TEST_F(SaverFolder, ExportRefusesToOverwriteABanFile) {
    const fs::path list = dir_ / "qev_ban.dat";
    const std::string record = test::ListRecord(42, 30000000);
    WriteBytes(list, record);
    WriteBytes(log_, kLog);
    for (const fs::path& out : {list, log_}) {
        SCOPED_TRACE(out.string());
        const Outcome outcome = RunProcess({QEV_QEVBAN, "export", list.string(), "--output", out.string()}, {});
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_NE(outcome.output.find("holds a ban file"), std::string::npos) << outcome.output;
    }
    EXPECT_EQ(ReadBytes(list), record);
    EXPECT_EQ(ReadBytes(log_), kLog);
}

}  // namespace
}  // namespace qev
