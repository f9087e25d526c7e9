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
enum class Begun { NewStore, StepToTwo, StepToTwoWithoutVersion, StepToThree };

struct CutShort {
    Begun begun;
    std::size_t ran;
};

std::string CaseName(const testing::TestParamInfo<std::tuple<StoreKind, CutShort>>& info) {
    const auto& [kind, cut] = info.param;
    const char* begun = cut.begun == Begun::NewStore      ? "New"
                        : cut.begun == Begun::StepToTwo   ? "ToTwo"
                        : cut.begun == Begun::StepToThree ? "ToThree"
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

    // A store an older qevban made, of version 1 (its cursors have no bytes
    // mark) or 2, holding one ban line and one cursor, which are kept to
    // see them survive. Without its version, as a run that made the tables
    // of version 1 and was killed before it wrote the version left it.
    void MakeOldStore(int version, bool withVersion) {
        ASSERT_TRUE(Sql(test::OldStoreSql(Kind(), version)));
        ASSERT_TRUE(Sql("INSERT INTO qev_events (kind, ban_id, line, server, admin, reason, at) VALUES (1, 1002, " +
                        test::SqlBytes(test::ServerLogLine("Olga", "1002")) + ", 's0', '', '', 0)"));
        ASSERT_TRUE(Sql("INSERT INTO qev_cursors (server, kind, seq, mark_rows, mark_hash) VALUES ('s1', 2, 5, 1, 2)"));
        if (version >= 2) {
            ASSERT_TRUE(Sql("UPDATE qev_cursors SET mark_bytes = 300, mark_bytes_hash = 4"));
        }
        if (!withVersion) {
            ASSERT_TRUE(Sql("DELETE FROM qev_meta WHERE name = 'schema_version'"));
        }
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
    const bool toThree = cut.begun == Begun::StepToThree;
    const auto changes = newStore ? NewSchema(dialect) : SchemaStep(dialect, toThree ? 3 : 2);
    if (newStore)
        ASSERT_TRUE(Sql(std::string(sql::kMetaTable)));
    else
        ASSERT_NO_FATAL_FAILURE(MakeOldStore(toThree ? 2 : 1, cut.begun != Begun::StepToTwoWithoutVersion));
    // The line keys are filled by qevban's own code, which a kill may cut
    // anywhere: here, before it began, and the checks are added without
    // looking at the rows, as qevban adds them.
    const std::string unchecked = Kind() == StoreKind::Mariadb ? "SET SESSION check_constraint_checks = 0; " : "";
    for (std::size_t i = 0; i < cut.ran; ++i)
        if (!changes[i].fillLineKeys) {
            ASSERT_TRUE(Sql(unchecked + std::string(changes[i].apply)));
        }

    {
        std::unique_ptr<Store> store;
        ASSERT_NO_THROW(store = OpenStore(*address_));
        if (!newStore) {
            EXPECT_EQ(store->ReadCursor("s1", FileKind::Log), (Cursor{5, 1, 2, toThree ? 300 : -1, toThree ? 4u : 0u}));
            Event olga;
            olga.kind = static_cast<int>(EventKind::BanLine);
            olga.line = test::ServerLogLine("Olga", "1002");
            EXPECT_EQ(store->SeqOfBan(olga), 1);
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

// Every statement of each step, and none. SQLite's step to 3 is one
// transaction with the version it writes: all or nothing.
std::vector<std::tuple<StoreKind, CutShort>> CutsOfEveryStep() {
    std::vector<std::tuple<StoreKind, CutShort>> cuts;
    for (StoreKind kind : {StoreKind::Sqlite, StoreKind::Mariadb}) {
        const Dialect dialect = DialectOf(kind);
        const auto add = [&](Begun begun, std::size_t statements) {
            for (std::size_t ran = 0; ran <= statements; ++ran) cuts.emplace_back(kind, CutShort{begun, ran});
        };
        add(Begun::NewStore, NewSchema(dialect).size());
        add(Begun::StepToTwo, SchemaStep(dialect, 2).size());
        add(Begun::StepToTwoWithoutVersion, 1);
        add(Begun::StepToThree, kind == StoreKind::Sqlite ? 0 : SchemaStep(dialect, 3).size());
    }
    return cuts;
}

INSTANTIATE_TEST_SUITE_P(Stores, CutShortSchema, testing::ValuesIn(CutsOfEveryStep()), CaseName);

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
