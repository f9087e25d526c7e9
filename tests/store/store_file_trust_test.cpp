// Root's qevban against a SQLite store in a folder the game account can
// reach, as the account would attack root's cron job: each setup either
// makes and uses the store as the folder's one proven owner (or as root in
// root's own folder), or is refused with its fix; no root file is changed,
// created or shown, and no open waits on a FIFO.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "process_runner.h"
#include "sqlite_open_guard.h"
#include "store.h"
#include "test_support.h"

namespace qev::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNoPasswd = 4242;  // an account with no passwd entry, as a container's uid

const std::string kAccountsLine = ServerLogLine("Ivan", "1001");
const std::string kRootsLine = ServerLogLine("Secret", "7777");
const std::string kRootsServer = "root-server";

// The account's folder's access list: owner rwx, nobody rwx, group r-x,
// mask rwx, others r-x.
std::string AccountMayWriteAcl() {
    return AclBytes({{0x01, 7}, {0x02, 7, kNobody}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
}

enum class Plant {
    Nothing,
    LinkToRootsStore,   // a link to root's own store, in root's own folder
    LinkToMissingName,  // a link to a name not yet in root's folder
    Fifo,
    EmptyFile,
    RegularFile,  // a file of its own with nothing in it
};

enum class Command { Sync, DryRun, History };

struct FolderOf {
    uid_t owner;
    mode_t mode;
    std::optional<std::string> acl = std::nullopt;  // set after the mode
};

struct Planting {
    Plant what = Plant::Nothing;
    const char* name = "";  // in the folder
    uid_t owner = kNobody;
    bool storeFirst = false;  // a sync makes the store before the plant
};

struct StoreSetup {
    const char* name;
    FolderOf folder;
    Planting plant;
    Command command;
    const char* as;  // --as ACCOUNT, or nothing
    int status;
    std::string expected;  // in the output
    uid_t storeOwner = 0;  // status 0: the owner of each of the store's files
};

// What is planted at name, after a sync made the store when storeFirst.
Planting At(Plant what, const char* name, bool storeFirst = false, uid_t owner = kNobody) {
    return {what, name, owner, storeFirst};
}

const std::vector<StoreSetup>& Setups() {
    using enum Plant;
    using enum Command;
    const std::string rootsFolder = "keep a store of root's in a folder only root may write";
    const std::string denied = "Permission denied for 'nobody', whom qevban acts as there; " + rootsFolder;
    const std::string fifo = ": not a regular file (a FIFO)";
    const FolderOf account{kNobody, 0755};
    const FolderOf everyone{0, 0777};
    const FolderOf sticky{0, 01777};
    static const std::vector<StoreSetup> setups = {
        {"the account's folder: made as the account", account, {}, Sync, nullptr, 0, "pushed 1", kNobody},
        {"root's own folder: made as root", {0, 0755}, {}, Sync, nullptr, 0, "pushed 1", 0},
        {"a link to root's store", account, At(LinkToRootsStore, "store.db"), Sync, nullptr, 2, denied},
        {"a link to root's store, history", account, At(LinkToRootsStore, "store.db"), History, nullptr, 2, denied},
        {"a link to a missing name in root's folder", account, At(LinkToMissingName, "store.db"), Sync, nullptr, 2,
         denied},
        {"a FIFO as the store", account, At(Fifo, "store.db"), Sync, nullptr, 2, "store.db" + fifo},
        {"a FIFO as the store, history", account, At(Fifo, "store.db"), History, nullptr, 2, "store.db" + fifo},
        {"a FIFO as its -journal", account, At(Fifo, "store.db-journal", true), Sync, nullptr, 2,
         "store.db-journal" + fifo},
        {"a FIFO as its -wal, history", account, At(Fifo, "store.db-wal", true), History, nullptr, 2,
         "store.db-wal" + fifo},
        {"a FIFO as its -shm, a dry run", account, At(Fifo, "store.db-shm", true), DryRun, nullptr, 2,
         "store.db-shm" + fifo},
        {"every account may write", everyone, {}, Sync, nullptr, 2, "chmod o-w"},
        {"every account may write, --as nobody", everyone, {}, Sync, "nobody", 0, "pushed 1", kNobody},
        {"a link to root's store, --as nobody", everyone, At(LinkToRootsStore, "store.db"), History, "nobody", 2,
         "Permission denied for 'nobody' (--as)"},
        {"an access list lets the account write", {0, 0755, AccountMayWriteAcl()}, {}, Sync, nullptr, 2, "setfacl -b"},
        {"an owner with no passwd entry", {kNoPasswd, 0755}, {}, Sync, nullptr, 2, "setpriv --reuid=4242"},
        {"sticky, a link of a uid with no passwd entry", sticky, At(LinkToRootsStore, "store.db", false, kNoPasswd),
         History, nullptr, 2, "a name in it belongs to uid 4242"},
        {"sticky, the account's -wal beside root's store", sticky, At(RegularFile, "store.db-wal", true), History,
         nullptr, 2, "rm "},
        {"no store, history", account, {}, History, nullptr, 2, "no store at"},
        {"no store, a dry run", account, {}, DryRun, nullptr, 2, "no store at"},
        {"the account's empty file, history", account, At(EmptyFile, "store.db"), History, nullptr, 2, "no store at"},
    };
    return setups;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class StoreFileTrust : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the cron job";
        ASSERT_TRUE(MakeRootOnlyFolder(dir_.Path(), root_));
        MakeRootsStore();
        fs::create_directory(logs_);
        ASSERT_EQ(::chmod(logs_.c_str(), 0755), 0);
        rootsNames_ = Names(root_);
        rootsBytes_ = ReadBytes(rootsStore_);
    }
    // Root's own store, holding a ban the account must never see.
    void MakeRootsStore() {
        const auto store = store::OpenStore("sqlite:" + rootsStore_.string());
        store::Event ban;
        ban.kind = static_cast<int>(store::EventKind::BanLine);
        ban.id = 7777;
        ban.line = kRootsLine;
        ban.server = kRootsServer;
        store->Begin();
        store->Add({&ban, 1});
        store->Commit();
        ASSERT_EQ(::chmod(rootsStore_.c_str(), 0600), 0);
    }
    void MakeFolder(const FolderOf& setup) {
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        ASSERT_EQ(::chown(folder_.c_str(), setup.owner, setup.owner), 0);
        ASSERT_EQ(::chmod(folder_.c_str(), setup.mode), 0);
        if (setup.acl) {
            ASSERT_EQ(::setxattr(folder_.c_str(), "system.posix_acl_access", setup.acl->data(), setup.acl->size(), 0),
                      0);
        }
        WriteBytes(log_, kAccountsLine);
        ASSERT_EQ(::chown(log_.c_str(), kNobody, kNobody), 0);
    }
    void PlantIn(const Planting& setup) {
        const fs::path planted = folder_ / setup.name;
        switch (setup.what) {
            case Plant::Nothing: return;
            case Plant::LinkToRootsStore: fs::create_symlink(rootsStore_, planted); break;
            case Plant::LinkToMissingName: fs::create_symlink(root_ / "new.db", planted); break;
            case Plant::Fifo: ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0); break;
            case Plant::EmptyFile:
            case Plant::RegularFile: WriteBytes(planted, ""); break;
        }
        ASSERT_EQ(::lchown(planted.c_str(), setup.owner, setup.owner), 0);
    }
    Outcome Run(Command command, const char* as) {
        const std::string address = "sqlite:" + store_.string();
        std::vector<std::string> args = {QEV_QEVBAN};
        if (command == Command::History)
            args.insert(args.end(), {"history", "7777", "--store", address});
        else
            args.insert(args.end(), {"sync", log_.string(), "--store", address, "--server", "game"});
        if (command == Command::DryRun) args.push_back("--dry-run");
        if (as != nullptr) args.insert(args.end(), {"--as", as});
        return RunProcess(args, {});
    }
    void ExpectRootsFilesUntouched(const Outcome& outcome) {
        EXPECT_EQ(Names(root_), rootsNames_);
        EXPECT_EQ(ReadBytes(rootsStore_), rootsBytes_);
        struct stat st {};
        ASSERT_EQ(::lstat(rootsStore_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(outcome.output.find(kRootsServer), std::string::npos) << outcome.output;
        EXPECT_EQ(ReadBytes(log_), kAccountsLine);
    }
    void ExpectStoreOwnedBy(uid_t owner) {
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (!entry.path().filename().string().starts_with("store.db")) continue;
            struct stat st {};
            ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner) << entry.path();
            ++files;
        }
        EXPECT_GT(files, 0);
    }

    TempDir dir_;
    fs::path root_ = dir_ / "root";
    fs::path rootsStore_ = root_ / "bans.db";
    fs::path logs_ = dir_ / "logs";
    fs::path log_ = logs_ / "qev_ban.log";
    fs::path folder_ = dir_ / "game";
    fs::path store_ = folder_ / "store.db";
    std::set<std::string> rootsNames_;
    std::string rootsBytes_;
};

TEST_F(StoreFileTrust, EachSetupActsAsTheFoldersOneOwnerOrIsRefusedWithItsFix) {
    for (const StoreSetup& setup : Setups()) {
        SCOPED_TRACE(setup.name);
        MakeFolder(setup.folder);
        if (setup.plant.storeFirst) {
            ASSERT_EQ(Run(Command::Sync, nullptr).status, 0);
        }
        PlantIn(setup.plant);
        const std::set<std::string> before = Names(folder_);
        const Outcome outcome = Run(setup.command, setup.as);
        EXPECT_EQ(outcome.status, setup.status) << outcome.output;
        EXPECT_NE(outcome.output.find(setup.expected), std::string::npos) << outcome.output;
        if (setup.status == 0) {
            ExpectStoreOwnedBy(setup.storeOwner);
        } else {
            // Nothing made, not even an empty file turned into a store.
            EXPECT_EQ(Names(folder_), before);
            if (setup.plant.what == Plant::EmptyFile) {
                EXPECT_EQ(fs::file_size(folder_ / setup.plant.name), 0u);
            }
        }
        ExpectRootsFilesUntouched(outcome);
    }
}

// A name that SQLite would read as a URI is a file's name like any other:
// the store lives in that file, not in memory.
TEST(StoreFileName, ASqliteUriIsTheNameOfAFileInTheCurrentFolder) {
    TempDir dir;
    WriteBytes(dir / "qev_ban.log", kAccountsLine);
    const std::string store = "'sqlite:file:bans.db?mode=memory'";
    const std::string in = "cd '" + dir.Path().string() + "' && exec '" + QEV_QEVBAN + "' ";
    const Outcome synced = RunProcess({"/bin/sh", "-c", in + "sync qev_ban.log --server game --store " + store}, {});
    ASSERT_EQ(synced.status, 0) << synced.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "file:bans.db?mode=memory"));
    const Outcome history = RunProcess({"/bin/sh", "-c", in + "history 1001 --store " + store}, {});
    EXPECT_EQ(history.status, 0) << history.output;
    EXPECT_NE(history.output.find("\tgame\t"), std::string::npos) << history.output;
}

// A FIFO put under a store's name after it was checked: SQLite's open
// neither waits for a writer nor takes it.
TEST(StoreOpenGuard, SqliteOpensAFifoWithoutWaitingAndRefusesIt) {
    TempDir dir;
    ASSERT_TRUE(store::GuardSqliteOpens());
    const fs::path fifo = dir / "store.db";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(fifo.c_str(), &db, SQLITE_OPEN_READONLY, store::kGuardedVfs), SQLITE_CANTOPEN);
    sqlite3_close(db);
}

}  // namespace
}  // namespace qev::test
