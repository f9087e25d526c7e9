// purge and unban --archive: the removed rows appended to the archive in the
// ban file's own kind, byte for byte, only when the edited file is saved.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

// An hour after 05 Mar 2021 14:30 UTC, so the purges that pass it run at 15:30.
const std::string kNow = std::to_string(k2021Mar05 + 3600);
// Starts at 14:30 and lasts 30 minutes, so it ended at 15:00, half an hour before kNow.
const std::string kLogExpired = LogLine({"a", "1", "05 Mar 2021 14:30:00", "30", "ip", "r", "adm"});
// This ban has not run out at kNow. Purge drops it because a later row, kLogRunning, has the same
// id 4.
const std::string kLogSuperseded = LogLine({"b", "4", "05 Mar 2030 14:30:00", "60", "ip", "old", "adm"});
const std::string kLogRunning = LogLine({"e", "4", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
// The order matters: the superseded row has to stand before the running one of the same id, or
// purge would keep a different row.
const std::string kLog = kLogExpired + kLogSuperseded + kLogRunning;
// Minutes that no ban time text gives back (negative, the largest): the
// archive keeps each record's own bytes.
const std::string kListEnded = ListRecord(42, -7);
// The largest 32-bit count of minutes ends long after kNow, so purge keeps this record, and it has
// to come through the save unchanged.
const std::string kListRunning = ListRecord(7, 2147483647);
// Id 42 stands on both sides of id 7, so the removed rows are not neighbours: the archive must
// join the first and third records in file order while the file keeps the middle one.
const std::string kList = kListEnded + kListRunning + ListRecord(42, 0);

struct ArchiveCase {
    const char* name;
    // GoogleTest finds this friend by argument lookup and prints the case's name in its messages;
    // without it the struct would be dumped as raw bytes.
    friend void PrintTo(const ArchiveCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::vector<std::string> args;  // "@name" a file in the folder
    std::string summary;
    std::string kept;      // the file afterwards (or standard output with "-")
    std::string archived;  // what the archive gains
};

class ArchiveTest : public CliTest, public testing::WithParamInterface<ArchiveCase> {
protected:
    // Arguments go through Arg first, so a case can name a file as "@name" before the test's
    // folder exists, also inside an option such as "--archive=@archive.dat".
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> real;
        for (const std::string& arg : args) real.push_back(Arg(arg));
        return RunCliWithInput(real, input);
    }
};

// The archive gains exactly the removed rows, after what it held.
TEST_P(ArchiveTest, AppendsTheRemovedRows) {
    const ArchiveCase& c = GetParam();
    Write(c.file, c.bytes);
    // The archive's name has to suit the kind of the table, since a log's rows are refused by an
    // archive named as a list.
    const std::string archive = c.file == "qev_ban.dat" ? "archive.dat" : "archive.log";
    Write(archive, "held before");
    // The argument after the command is FILE, and "-" there makes the command a filter from
    // standard input to standard output.
    const bool filter = c.args[1] == "-";
    // The bytes are passed as input in every case, so the filter gets the same table that the
    // other cases read from the file.
    const RunResult result = Run(c.args, c.bytes);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filter ? result.out : Read(c.file), c.kept);
    // A filter's standard output carries the table itself, so the summary has to go to standard
    // error or it would end up among the rows.
    EXPECT_EQ((filter ? result.err : result.out), c.summary + "\n");
    // The held text is no row and has no line end, so this also shows that old bytes stay as they
    // are and new rows follow with no separator.
    EXPECT_EQ(Read(archive), "held before" + c.archived);
}

// Purge and unban split the same log differently: purge at 15:30 keeps the running row of id 4,
// while unban of id 4 takes both its rows, running or not, and leaves the expired row of id 1. The
// filter case needs --kind log because "-" has no file name to tell the kind. The last argument
// turns each case's name into the test's name, so names must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveTest,
    testing::Values(ArchiveCase{"PurgeLog",
                                "qev_ban.log",
                                kLog,
                                {"purge", "@qev_ban.log", "--now", kNow, "--archive", "@archive.log"},
                                "removed 2 of 3 rows",
                                kLogRunning,
                                kLogExpired + kLogSuperseded},
                    ArchiveCase{"PurgeList",
                                "qev_ban.dat",
                                kList,
                                {"purge", "@qev_ban.dat", "--now", kNow, "--archive=@archive.dat"},
                                "removed 2 of 3 rows",
                                kListRunning,
                                kListEnded + ListRecord(42, 0)},
                    ArchiveCase{"UnbanLog",
                                "qev_ban.log",
                                kLog,
                                {"unban", "@qev_ban.log", "4", "--archive", "@archive.log"},
                                "removed 2 of 3 rows",
                                kLogExpired,
                                kLogSuperseded + kLogRunning},
                    ArchiveCase{"UnbanList",
                                "qev_ban.dat",
                                kList,
                                {"unban", "@qev_ban.dat", "42", "--archive", "@archive.dat"},
                                "removed 2 of 3 rows",
                                kListRunning,
                                kListEnded + ListRecord(42, 0)},
                    ArchiveCase{"PurgeFilter",
                                "qev_ban.log",
                                kLog,
                                {"purge", "-", "--kind", "log", "--now", kNow, "--archive", "@archive.log"},
                                "removed 2 of 3 rows",
                                kLogRunning,
                                kLogExpired + kLogSuperseded}),
    [](const testing::TestParamInfo<ArchiveCase>& info) { return info.param.name; });

// Nothing is archived when nothing is saved: a dry run, no row of the id, a
// save that fails (the archive is cut back to what it held), a refusal.
TEST_F(ArchiveTest, NothingArchivedWithoutASave) {
    Write("qev_ban.log", kLog);
    Write("archive.log", "held");
    // In order: a dry run succeeds with 0, an id without rows gives 1, and both an output in a
    // folder that does not exist and a log written to a list's name give 2.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"purge", "@qev_ban.log", "--now", kNow, "--dry-run", "--archive", "@archive.log"}, 0},
        {{"unban", "@qev_ban.log", "77", "--archive", "@archive.log"}, 1},
        {{"purge", "@qev_ban.log", "--now", kNow, "--output", "@missing/out.log", "--archive", "@archive.log"}, 2},
        {{"unban", "@qev_ban.log", "4", "--output", "@out.dat", "--archive", "@archive.log"}, 2},
    };
    // One snapshot serves all the cases, because each has to leave the folder as it found it for
    // the next.
    const auto before = Contents();
    for (const auto& c : cases) {
        const RunResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args) << result.err;
        EXPECT_EQ(Contents(), before) << testing::PrintToString(c.args);
    }
}

TEST_F(ArchiveTest, RefusesAnArchiveThatCannotHoldTheRows) {
    Write("qev_ban.log", kLog);
    const auto before = Contents();
    // In order: the archive is the input, the archive is the output, the archive is standard
    // output, and the archive's name belongs to the other kind. The purges need no --now, as they
    // are refused whatever the time is.
    const struct {
        std::vector<std::string> args;
        std::string message;  // after "qevban: "
    } cases[] = {
        {{"purge", "@qev_ban.log", "--archive", "@qev_ban.log"},
         "purge: --archive must be another file than FILE and OUT (try 'qevban purge --help')"},
        {{"unban", "@qev_ban.log", "4", "--output", "@out.log", "--archive", "@out.log"},
         "unban: --archive must be another file than FILE and OUT (try 'qevban unban --help')"},
        {{"purge", "@qev_ban.log", "--archive", "-"},
         "purge: --archive needs a file, not \"-\" (try 'qevban purge --help')"},
        {{"unban", "@qev_ban.log", "4", "--archive", "@archive.dat"},
         "--archive " + PathOf("archive.dat") +
             " is named as a ban list but the table is a ban log; pass --kind log to write it anyway"},
    };
    for (const auto& c : cases) {
        const RunResult result = Run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "qevban: " + c.message + "\n");
        EXPECT_EQ(Contents(), before);
    }
}

// The archive is a ban file like any other: show reads it.
TEST_F(ArchiveTest, ArchiveReadsAsABanFile) {
    Write("qev_ban.log", kLog);
    // There is no old.log yet, so the archive has to be created here. The check is an ASSERT
    // because the count below means nothing if the purge failed.
    ASSERT_EQ(Run({"purge", "@qev_ban.log", "--now", kNow, "--archive", "@old.log"}).status, 0);
    // Both archived rows have "adm" as their last field, so a readable archive gives a count of 2.
    const RunResult shown = Run({"find", "--count", "@old.log", "adm"});
    EXPECT_EQ(shown.out, "2\n");
}

}  // namespace
}  // namespace qev::cli::test
