// Root's qevban against a folder the game account can reach: each folder
// setup either lets root act as the one account that provably owns it, or
// is refused with its fix; backups live only in root's own state folder and
// are settled by what the file holds after a crash.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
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

constexpr uid_t kNoPasswd = 4242;  // an owner with no passwd entry, as a container's uid
constexpr gid_t kStaff = 50;

const std::string kLog = test::ServerLogLine("Ivan", "1001") + test::ServerLogLine("Old", "1003", "1");
const std::string kPurged = test::ServerLogLine("Ivan", "1001");
const std::string kSecret = "root's own bytes";

// An access list of a folder: owner rwx, one named entry rwx, the group
// r-x, mask rwx, others r-x, as the kernel stores it.
std::string FolderAcl(std::uint16_t namedTag, std::uint32_t id) {
    std::vector<test::AclEntry> entries = {{0x01, 7}, {0x04, 5}, {0x10, 7}, {0x20, 5}};
    entries.insert(entries.begin() + (namedTag == 0x02 ? 1 : 2), {namedTag, 7, id});
    return test::AclBytes(entries);
}

// One folder setup: the game folder's owner, group, mode and access list,
// and what root's purge must do there.
struct FolderSetup {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::optional<std::string> acl;  // set after the mode
    uid_t entryOwner;                // the owner of the file (or the planted link)
    std::vector<std::string> extra;  // more arguments (--as)
    // nothing: trusted as root; "Permission denied": acts as the account,
    // which cannot reach root's file; any other text: refused with it.
    std::optional<std::string> expected;
};

const std::vector<FolderSetup>& Setups() {
    static const std::vector<FolderSetup> setups = {
        {"root's own folder", 0, 0, 0755, std::nullopt, 0, {}, std::nullopt},
        {"group root may write", 0, 0, 0775, std::nullopt, 0, {}, "chmod g-w"},
        {"an access list lets the account write", 0, 0, 0755, FolderAcl(0x02, kNobody), 0, {}, "setfacl -b"},
        {"an access list lets a group write", 0, 0, 0755, FolderAcl(0x08, kNobody), 0, {}, "setfacl -b"},
        {"every account may write", 0, 0, 0777, std::nullopt, 0, {}, "chmod o-w"},
        {"the account's folder", kNobody, kNobody, 0755, std::nullopt, kNobody, {}, "Permission denied"},
        {"the account's folder, its group may write", kNobody, kNobody, 0775, std::nullopt, kNobody, {},
         "chmod g-w"},
        {"an owner with no passwd entry", kNoPasswd, kNoPasswd, 0755, std::nullopt, kNoPasswd, {}, "setpriv"},
        {"sticky, the account's link", 0, 0, 01777, std::nullopt, kNobody, {}, "Permission denied"},
        {"sticky and group-writable, root's file", 0, kStaff, 01775, std::nullopt, 0, {}, std::nullopt},
        {"every account may write, --as nobody", 0, 0, 0777, std::nullopt, 0, {"--as", "nobody"},
         "Permission denied"},
        {"sticky, a link of an owner with no passwd entry", 0, 0, 01777, std::nullopt, kNoPasswd, {},
         "a name in it belongs to uid 4242"},
    };
    return setups;
}

class ProvenTrust : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the cron job";
        ASSERT_TRUE(test::MakeRootOnlyFolder(dir_.Path(), root_));
        WriteBytes(victim_, kSecret);
        ASSERT_EQ(::chmod(victim_.c_str(), 0600), 0);
    }
    void MakeGameFolder(const FolderSetup& setup) {
        fs::remove_all(game_);
        fs::create_directory(game_);
        ASSERT_EQ(::chown(game_.c_str(), setup.owner, setup.group), 0);
        ASSERT_EQ(::chmod(game_.c_str(), setup.mode), 0);
        if (setup.acl) {
            ASSERT_EQ(::setxattr(game_.c_str(), "system.posix_acl_access", setup.acl->data(), setup.acl->size(), 0), 0);
        }
    }
    std::vector<std::string> Qevban(std::vector<std::string> args) {
        args.insert(args.begin(), QEV_QEVBAN);
        return args;
    }
    void ExpectVictimUntouched() {
        EXPECT_EQ(ReadBytes(victim_), kSecret);
        struct stat st {};
        ASSERT_EQ(::lstat(victim_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    TempDir dir_;
    fs::path game_ = dir_ / "game";
    fs::path root_ = dir_ / "root";
    fs::path victim_ = root_ / "victim.log";
    fs::path log_ = game_ / "qev_ban.log";
};

// Where root is trusted, it purges root's own file; everywhere else a link
// the folder's account planted reaches no root file, by the account's own
// permissions or by a refusal that names the fix.
TEST_F(ProvenTrust, EachFolderSetupActsAsItsOneOwnerOrIsRefused) {
    for (const FolderSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        MakeGameFolder(setup);
        if (!setup.expected) {
            WriteBytes(log_, kLog);
            ASSERT_EQ(::chmod(log_.c_str(), 0600), 0);
        } else {
            fs::create_symlink(victim_, log_);
            ASSERT_EQ(::lchown(log_.c_str(), setup.entryOwner, setup.entryOwner), 0);
        }
        std::vector<std::string> args = {"purge", log_.string(), "--now", "1700000000"};
        args.insert(args.end(), setup.extra.begin(), setup.extra.end());
        const Outcome outcome = RunProcess(Qevban(args), {});
        if (!setup.expected) {
            EXPECT_EQ(outcome.status, 0) << outcome.output;
            EXPECT_EQ(ReadBytes(log_), kPurged);
        } else {
            EXPECT_EQ(outcome.status, 2) << outcome.output;
            EXPECT_NE(outcome.output.find(*setup.expected), std::string::npos) << outcome.output;
        }
        ExpectVictimUntouched();
    }
}

// Export reads nothing through a planted name as root: its guard against
// overwriting a ban file looks as the account would.
TEST_F(ProvenTrust, ExportsGuardReadsNoRootFileThroughTheAccountsLink) {
    MakeGameFolder(Setups()[5]);
    WriteBytes(root_ / "secret.log", kLog);
    ASSERT_EQ(::chmod((root_ / "secret.log").c_str(), 0600), 0);
    fs::create_symlink(root_ / "secret.log", game_ / "out.csv");
    ASSERT_EQ(::lchown((game_ / "out.csv").c_str(), kNobody, kNobody), 0);
    WriteBytes(dir_ / "in.log", kLog);
    const Outcome outcome = RunProcess(
        Qevban({"export", (dir_ / "in.log").string(), "--output", (game_ / "out.csv").string()}), {});
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_EQ(outcome.output.find("holds a ban"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("Permission denied"), std::string::npos) << outcome.output;
    EXPECT_EQ(ReadBytes(root_ / "secret.log"), kLog);
}

// A backup the account plants beside root's file in a sticky folder is
// never restored over it, whichever command runs next.
TEST_F(ProvenTrust, APlantedBackupBesideTheFileIsNeverRestored) {
    const std::string planted = "the account's bytes";
    for (const std::vector<std::string>& edit :
         {std::vector<std::string>{"purge", "@", "--now", "1700000000"}, std::vector<std::string>{"unban", "@", "9999"},
          std::vector<std::string>{"ban", "@", "2000", "--for", "1d"}}) {
        SCOPED_TRACE(edit[0]);
        MakeGameFolder(Setups()[9]);
        WriteBytes(log_, kLog);
        fs::create_hard_link(log_, game_ / "second.log");  // written in place, where backups matter
        const fs::path backup = game_ / ".qev_ban.log.qevban-backup";
        WriteBytes(backup, planted);
        ASSERT_EQ(::chown(backup.c_str(), kNobody, kNobody), 0);
        std::vector<std::string> args = edit;
        for (std::string& arg : args)
            if (arg == "@") arg = log_.string();
        const Outcome outcome = RunProcess(Qevban(args), {});
        EXPECT_NE(ReadBytes(log_).substr(0, kPurged.size()), planted.substr(0, kPurged.size())) << outcome.output;
        EXPECT_EQ(ReadBytes(log_).find(planted), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find("restored"), std::string::npos) << outcome.output;
    }
}

}  // namespace
}  // namespace qev
