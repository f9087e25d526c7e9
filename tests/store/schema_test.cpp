// The schema on SQLite and on a real MariaDB server: a store whose making
// or migration was cut short after any statement opens and syncs at the
// next run, and stores opened by many processes at once all open.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "schema.h"
#include "store.h"
#include "store_sql.h"
#include "store_test_support.h"

namespace qev::store {
namespace {

using test::StoreKind;

Dialect DialectOf(StoreKind kind) {
    return kind == StoreKind::Sqlite ? Dialect::Sqlite : Dialect::Mysql;
}

// How an earlier run left the store: which schema it had begun, and how
// many of that step's statements it ran before it was killed.
enum class Begun { NewStore, StepToTwo, StepToTwoWithoutVersion };

struct CutShort {
    Begun begun;
    std::size_t ran;
};

std::string CaseName(const testing::TestParamInfo<std::tuple<StoreKind, CutShort>>& info) {
    const auto& [kind, cut] = info.param;
    const char* begun = cut.begun == Begun::NewStore    ? "New"
                        : cut.begun == Begun::StepToTwo ? "ToTwo"
                                                        : "ToTwoNoVersion";
    return std::string(kind == StoreKind::Sqlite ? "Sqlite" : "Mariadb") + begun + "After" + std::to_string(cut.ran);
}

class CutShortSchema : public testing::TestWithParam<std::tuple<StoreKind, CutShort>> {
protected:
    void SetUp() override {
        std::string why;
        address_ = test::FreshStore(Kind(), dir_, why);
        QEV_NEED_STORE(address_, why);
    }
    StoreKind Kind() const { return std::get<0>(GetParam()); }
    bool Sql(const std::string& sql) { return test::RunStoreSql(Kind(), dir_, *address_, sql); }

    // A store of version 1, as an older qevban made it: its cursors have no
    // bytes mark. One cursor is kept to see it survive.
    void MakeVersionOne(bool withVersion) {
        {
            const auto store = OpenStore(*address_);
            store->Begin();
            store->WriteCursor("s1", FileKind::Log, {5, 1, 2, 300, 4});
            store->Commit();
        }
        ASSERT_TRUE(Sql("ALTER TABLE qev_cursors DROP COLUMN mark_bytes"));
        ASSERT_TRUE(Sql("ALTER TABLE qev_cursors DROP COLUMN mark_bytes_hash"));
        ASSERT_TRUE(Sql(withVersion ? "UPDATE qev_meta SET value = 1 WHERE name = 'schema_version'"
                                    : "DELETE FROM qev_meta WHERE name = 'schema_version'"));
    }

    // A sync of a one-line log through qevban; its exit status.
    int Sync() {
        test::WriteBytes(dir_ / "qev_ban.log", test::ServerLogLine("Ivan", "1001"));
        const std::string command = std::string("'") + QEV_QEVBAN + "' sync '" + (dir_ / "qev_ban.log").string() +
                                    "' --store '" + *address_ + "' --server s1 > '" + (dir_ / "sync.out").string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test::TempDir dir_;
    std::optional<std::string> address_;
};

TEST_P(CutShortSchema, OpensAndSyncsAtTheNextRun) {
    const CutShort cut = std::get<1>(GetParam());
    const Dialect dialect = DialectOf(Kind());
    const bool newStore = cut.begun == Begun::NewStore;
    const auto changes = newStore ? NewSchema(dialect) : SchemaStep(dialect, 2);
    if (cut.ran > changes.size()) GTEST_SKIP() << "this step has fewer statements";
    if (newStore)
        ASSERT_TRUE(Sql(std::string(sql::kMetaTable)));
    else
        ASSERT_NO_FATAL_FAILURE(MakeVersionOne(cut.begun == Begun::StepToTwo));
    for (std::size_t i = 0; i < cut.ran; ++i) ASSERT_TRUE(Sql(std::string(changes[i].apply)));

    {
        std::unique_ptr<Store> store;
        ASSERT_NO_THROW(store = OpenStore(*address_));
        if (!newStore) {
            EXPECT_EQ(store->ReadCursor("s1", FileKind::Log), (Cursor{5, 1, 2, -1, 0}));
        }
        store->Begin();
        store->WriteCursor("s2", FileKind::Log, {6, 2, 3, 400, 5});
        store->Commit();
        EXPECT_EQ(store->ReadCursor("s2", FileKind::Log), (Cursor{6, 2, 3, 400, 5}));
    }
    EXPECT_EQ(Sync(), 0) << test::ReadBytes(dir_ / "sync.out");
    // The columns of version 2 are there, each once, and a second open finds nothing to do.
    EXPECT_TRUE(Sql("SELECT mark_bytes, mark_bytes_hash FROM qev_cursors"));
    EXPECT_NO_THROW(OpenStore(*address_));
}

// Every statement of each step, and none: 0 to 3 statements ran.
INSTANTIATE_TEST_SUITE_P(Stores, CutShortSchema,
                         testing::Combine(testing::Values(StoreKind::Sqlite, StoreKind::Mariadb),
                                          testing::Values(CutShort{Begun::NewStore, 0}, CutShort{Begun::NewStore, 1},
                                                          CutShort{Begun::NewStore, 2}, CutShort{Begun::NewStore, 3},
                                                          CutShort{Begun::StepToTwo, 0}, CutShort{Begun::StepToTwo, 1},
                                                          CutShort{Begun::StepToTwo, 2},
                                                          CutShort{Begun::StepToTwoWithoutVersion, 0},
                                                          CutShort{Begun::StepToTwoWithoutVersion, 1})),
                         CaseName);

class FirstOpens : public testing::TestWithParam<StoreKind> {};

// Servers whose cron jobs start at the same minute open a new store at
// once: every one waits its turn and succeeds.
TEST_P(FirstOpens, ManyAtOnceAllSucceed) {
    constexpr int kRounds = 8;
    constexpr int kProcesses = 8;
    for (int round = 0; round < kRounds; ++round) {
        test::TempDir dir;
        std::string why;
        const auto address = test::FreshStore(GetParam(), dir, why);
        QEV_NEED_STORE(address, why);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(start[1]);
                char go;
                (void)!read(start[0], &go, 1);  // all start when the pipe closes
                try {
                    const auto store = OpenStore(*address);
                    Event unban;
                    unban.kind = static_cast<int>(EventKind::Unban);
                    unban.id = p;
                    unban.server = "s" + std::to_string(p);
                    store->Begin();
                    store->Add({&unban, 1});
                    store->Commit();
                } catch (const std::exception& error) {
                    test::WriteBytes(dir / ("failed-" + std::to_string(p)), error.what());
                    _exit(1);
                }
                _exit(0);
            }
            children.push_back(pid);
        }
        close(start[0]);
        close(start[1]);
        for (int p = 0; p < kProcesses; ++p) {
            int status = 0;
            waitpid(children[p], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << ", process " << p << ": "
                << test::ReadBytes(dir / ("failed-" + std::to_string(p)));
        }
        if (HasFailure()) return;
        EXPECT_EQ(OpenStore(*address)->LastSeq(), kProcesses);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, FirstOpens, testing::Values(StoreKind::Sqlite, StoreKind::Mariadb),
                         test::StoreKindName);

}  // namespace
}  // namespace qev::store
