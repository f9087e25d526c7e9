// qev-ban-editor's command line: --help and --version answer on standard
// output with no window and no display, so they work over ssh; a platform
// that cannot start would fail any run that made one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace qev::test {
namespace {

class EditorCommandLineTest : public testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "runs the executable through a POSIX shell";
#endif
    }
    // Runs the editor with one argument and no usable display; returns the
    // exit status and leaves standard output in out.txt.
    int Run(const std::string& arg) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform '" +
                                    std::string(QEV_BAN_EDITOR_EXECUTABLE) + "' '" + arg + "' >'" +
                                    (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Out() const {
        return ReadBytes(dir_ / "out.txt");
    }
    TempDir dir_;
};

TEST_F(EditorCommandLineTest, HelpAndVersionNeedNoWindow) {
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(Run(help), 0) << help;
        EXPECT_EQ(Out().rfind("Usage: ", 0), 0u) << Out();
        EXPECT_NE(Out().find("[FILE]"), std::string::npos) << Out();
    }
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(Out(), std::string("qev-ban-editor ") + QEV_EXPECTED_VERSION + "\n");
}

// Any other argument is the file to open: the window is wanted, and without
// a platform the program cannot start.
TEST_F(EditorCommandLineTest, OtherArgumentsStillOpenTheWindow) {
    for (const char* file : {"qev_ban.log", "-x", "./--help"}) {
        EXPECT_NE(Run(file), 0) << file;
        EXPECT_EQ(Out(), "") << file;
    }
}

}  // namespace
}  // namespace qev::test
