// The real qevban executable: exit statuses, the streams it writes, and the
// local time zone taken from TZ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace qev::cli::test {
namespace {

// Starts the built qevban through std::system and compares its exit status and output streams with
// exact text. RunProcess builds one shell command, with paths and arguments passed through Quote,
// and each run overwrites stdout.txt and stderr.txt, so a test must read them before its next run.
// Standard input is /dev/null, so a command cannot wait for a terminal.
class ProcessTest : public CliTest {
protected:
    // Runs qevban with the arguments (quoted for the shell) and the given TZ;
    // returns the exit status and leaves the streams in stdout.txt and stderr.txt.
    int RunProcess(const std::vector<std::string>& args, const std::string& zone = "UTC0") {
        std::string command = "TZ=" + Quote(zone) + " " + Quote(QEVBAN_EXECUTABLE);
        for (const std::string& arg : args) command += " " + Quote(arg);
        command += " >" + Quote(PathOf("stdout.txt")) + " 2>" + Quote(PathOf("stderr.txt")) + " </dev/null";
        const int status = std::system(command.c_str());
        // -1 lies outside the 0 to 255 that WEXITSTATUS gives, so an abnormal end matches no
        // expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Quote(const std::string& text) {
        std::string quoted = "'";
        // Single quotes allow no escapes inside, so a quote closes the text, adds an escaped quote
        // and reopens it: it's becomes 'it'\''s'.
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "runs the executable through a POSIX shell";
#endif
    }
};

TEST_F(ProcessTest, ExitStatuses) {
    const std::string log = Write("qev_ban.log", LogLine({"Ivan", "42", "05 Mar 2030 14:30:00", "60", "", "", ""}));
    EXPECT_EQ(RunProcess({"--version"}), 0);
    EXPECT_EQ(Read("stdout.txt"), std::string("qevban ") + QEV_EXPECTED_VERSION + "\n");

    EXPECT_EQ(RunProcess({"find", log, "ivan"}), 0);
    EXPECT_EQ(Read("stdout.txt"), "1\t1\tIvan\n");
    EXPECT_EQ(RunProcess({"find", log, "petya"}), 1);
    EXPECT_EQ(Read("stdout.txt") + Read("stderr.txt"), "");

    // Time 0 is before the row's end in 2030, so no row goes, which is still status 0.
    EXPECT_EQ(RunProcess({"purge", log, "--now", "0"}), 0);
    EXPECT_EQ(Read("stdout.txt"), "removed 0 of 1 rows\n");

    EXPECT_EQ(RunProcess({"show", PathOf("missing.dat")}), 2);
    EXPECT_EQ(Read("stdout.txt"), "");
    EXPECT_EQ(Read("stderr.txt"), "qevban: " + PathOf("missing.dat") + ": No such file or directory\n");

    EXPECT_EQ(RunProcess({}), 2);
    EXPECT_EQ(Read("stderr.txt"), "qevban: no command given (try 'qevban --help')\n");
}

TEST_F(ProcessTest, ShowsBanTimesInTheZoneOfTz) {
    const std::string list = Write("qev_ban.dat", ListRecord(1, k2021Mar05Minutes));
    ASSERT_EQ(RunProcess({"show", list}, "UTC0"), 0);
    EXPECT_EQ(Read("stdout.txt"), "qev_id\tБан до / Ban for\n1         \t05 Mar 2021 14:30:00\n");
    // POSIX offsets count westward, so -3 is three hours east of UTC and 14:30 becomes 17:30.
    // Quoting keeps the shell from reading < and > as redirections.
    ASSERT_EQ(RunProcess({"show", list}, "<+03>-3"), 0);
    EXPECT_EQ(Read("stdout.txt"), "qev_id\tБан до / Ban for\n1         \t05 Mar 2021 17:30:00\n");
}

}  // namespace
}  // namespace qev::cli::test
