// The guards against the wrong kind of ban file: a read that gives no row, a
// write to a name of the other kind, --kind overriding both, and the warnings
// for bytes and lines that gave no row.
#include <gtest/gtest.h>

#include <map>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

const std::string kLogBytes = LogLine({"Ivan", "42", "05 Mar 2030 14:30:00", "60", "ip", "r", "adm"});
const std::string kListBytes = ListRecord(42, 31649190);
const std::string kLogCsv = "1,2,3,4,5,6,7\r\nIvan,42,05 Mar 2030 14:30:00,60,ip,r,adm\r\n";

struct GuardCase {
    const char* name;
    friend void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> args;  // "@name" stands for that file in the test's folder
    int status;
    std::string err;                                  // "{dir}" stands for the test's folder
    std::map<std::string, std::string> written = {};  // files that must hold these bytes afterwards
};

class KindGuardTest : public CliTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(KindGuardTest, ReadsAndWritesOnlyTheRightKind) {
    Write("qev_ban.dat.bak", kListBytes);
    Write("short.dat", "abc");
    Write("in.log", kLogBytes);
    Write("qev_ban.dat", kListBytes);
    Write("log.csv", kLogCsv);
    const auto before = Contents();
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) args.push_back(Arg(arg));
    const RunResult result = RunCli(args);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    std::string err = GetParam().err;
    if (const auto at = err.find("{dir}/"); at != std::string::npos) err.replace(at, 6, PathOf(""));
    EXPECT_EQ(result.err, err);
    auto expected = before;
    for (const auto& [name, bytes] : GetParam().written) expected[name] = bytes;
    EXPECT_EQ(Contents(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KindGuardTest,
    testing::Values(
        GuardCase{"BackupReadAsALog",
                  {"show", "@qev_ban.dat.bak"},
                  2,
                  "qevban: {dir}/qev_ban.dat.bak: no ban rows in 8 bytes; is it a ban list? pass --kind list\n"},
        GuardCase{"BackupWithKind", {"show", "--kind", "list", "@qev_ban.dat.bak"}, 0, ""},
        GuardCase{"ShortListReadAsAList",
                  {"find", "@short.dat", "x"},
                  2,
                  "qevban: {dir}/short.dat: no ban rows in 3 bytes; is it a ban log? pass --kind log\n"},
        // The purge of a backup does not empty it.
        GuardCase{"PurgeOfABackup",
                  {"purge", "@qev_ban.dat.bak", "--now", "0"},
                  2,
                  "qevban: {dir}/qev_ban.dat.bak: no ban rows in 8 bytes; is it a ban list? pass --kind list\n"},
        GuardCase{"LogOverAList",
                  {"rewrite", "@in.log", "@qev_ban.dat"},
                  2,
                  "qevban: {dir}/qev_ban.dat is named as a ban list but the table is a ban log; pass --kind log "
                  "to write it anyway\n"},
        GuardCase{"LogOverAListWithKind",
                  {"rewrite", "@in.log", "@qev_ban.dat", "--kind=log"},
                  0,
                  "",
                  {{"qev_ban.dat", kLogBytes}}},
        GuardCase{"PurgeOutputOfTheOtherKind",
                  {"purge", "@in.log", "--now", "0", "--output", "@out.dat"},
                  2,
                  "qevban: {dir}/out.dat is named as a ban list but the table is a ban log; pass --kind log to "
                  "write it anyway\n"},
        GuardCase{"ImportOverAList",
                  {"import", "@log.csv", "@qev_ban.dat"},
                  2,
                  "qevban: {dir}/qev_ban.dat is named as a ban list but the table is a ban log; pass --kind log "
                  "to write it anyway\n"},
        GuardCase{"ImportOfTheOtherKind",
                  {"import", "--kind", "list", "@log.csv", "@new.log"},
                  2,
                  "qevban: {dir}/new.log: --kind list was given but the table is a ban log\n"},
        GuardCase{
            "ImportWithKind", {"import", "--kind", "log", "@log.csv", "@new.dat"}, 0, "", {{"new.dat", kLogBytes}}},
        GuardCase{"UnknownKind",
                  {"show", "--kind", "dat", "@in.log"},
                  2,
                  "qevban: show: --kind takes list or log, not 'dat' (try 'qevban show --help')\n"}),
    [](const testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// Bytes and lines that give no row are counted once on standard error; the
// command still does its work.
TEST_F(KindGuardTest, WarnsOfWhatGaveNoRow) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* warning;
    };
    const Case cases[] = {
        {"qev_ban.dat", kListBytes + "12345", "5 bytes after the last whole 8-byte record were ignored"},
        {"qev_ban.log", "junk\r\n" + kLogBytes + "\r\n_!za unfinished\r\n",
         "3 lines hold no complete field and gave no row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Write(c.file, c.bytes);
        const RunResult result = RunCli({"find", path, "42"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "qevban: warning: " + path + ": " + c.warning + "\n");
        EXPECT_FALSE(result.out.empty());
    }
}

// A TZ the system does not know is said once; the command still runs, in
// UTC (on Windows, in the zone set in Windows, as with no TZ at all).
TEST_F(KindGuardTest, AnUnknownZoneIsSaidOnce) {
    const std::string path = Write("qev_ban.dat", kListBytes);
#ifdef _WIN32
    const char* const unknown[] = {"Nowhere/Bogus", "Europe/Moscow"};  // the runtime reads no zone names
    const char* const standIn = "the zone set in Windows";
    const char* const standInZone = "";
#else
    const char* const unknown[] = {"Nowhere/Bogus"};
    const char* const standIn = "UTC";
    const char* const standInZone = "UTC0";
#endif
    const std::string expected = [&] {
        qev::test::ScopedZone zone(standInZone);
        return RunCli({"show", path}).out;
    }();
    for (const char* tz : unknown) {
        SCOPED_TRACE(tz);
        qev::test::ScopedZone zone(tz);
        const RunResult result = RunCli({"show", path});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err,
                  "qevban: warning: TZ '" + std::string(tz) + "' is not a known time zone; using " + standIn + "\n");
        EXPECT_EQ(result.out, expected);
    }
}

}  // namespace
}  // namespace qev::cli::test
