// Saves that fail part-way, through qevban and through the window: a write,
// flush, sync or rename that fails (the k-th call, swept over k), and a disk
// that fills up (a file size limit). Every failure is reported with its
// reason, the old file keeps its bytes and permissions, and no temporary file
// is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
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

// A ban log of a few hundred KiB, so that a save takes several writes. Its
// first name is "7", as the window's save writes it.
std::string BigLog() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += "_!ya_!za" + (i == 0 ? std::string("7") : "Player" + std::to_string(i)) + "_!zb_!za" +
                 std::to_string(1000 + i) +
                 "_!zb_!za05 Mar 2021 14:30:00_!zb_!za60_!zb_!za10.0.0.1_!zb_!zaaimbot wallhack speedhack_!zb_!zaadmin"
                 "_!zb_!yb\r\n";
    return bytes;
}

// The folder holds the input and the target with its old bytes; a save to
// the target is run by the command the test gives.
class SaveFaultTest : public testing::Test {
protected:
    void SetUp() override { SetOldBytes("old bytes\r\n"); }

    void SetOldBytes(const std::string& bytes) {
        WriteBytes(input_, BigLog());
        oldBytes_ = bytes;
        WriteBytes(target_, oldBytes_);
        fs::permissions(target_, kMode);
    }

    // Checks the outcome of a save that must have failed with status and
    // shown every text of messages.
    void ExpectFailedSave(const Outcome& outcome, int status, const std::vector<std::string>& messages,
                          const std::string& what) {
        EXPECT_EQ(outcome.status, status) << what << "\n" << outcome.output;
        for (const std::string& message : messages)
            EXPECT_NE(outcome.output.find(message), std::string::npos) << what << "\n" << outcome.output;
        EXPECT_EQ(ReadBytes(target_), oldBytes_) << what;
        EXPECT_EQ(fs::status(target_).permissions(), kMode) << what;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"in.log", "qev_ban.log"})) << what;
    }

    // Fails the k-th call of function for k = 1, 2, ... until the save gets
    // through (its first name then reads "7"); returns how many saves failed.
    int Sweep(const std::vector<std::string>& command, const std::string& function, int failedStatus,
              const std::vector<std::string>& messages) {
        for (int k = 1; k < 200; ++k) {
            const std::string what = function + ":" + std::to_string(k);
            const Outcome outcome = RunProcess(command, Preload({"QEV_FAIL_CALL=" + what}));
            if (outcome.status == 0) {
                EXPECT_EQ(ReadBytes(target_).substr(0, 14), "_!ya_!za7_!zb_") << what;
                SetOldBytes(oldBytes_);
                return k - 1;
            }
            ExpectFailedSave(outcome, failedStatus, messages, what);
        }
        ADD_FAILURE() << function << " never let the save through";
        return 0;
    }

    static constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    TempDir dir_;
    fs::path input_ = dir_ / "in.log";
    fs::path target_ = dir_ / "qev_ban.log";
    std::string oldBytes_;
};

struct FaultCase {
    const char* function;
    const char* reason;
    bool mustFail;  // whether the save calls this function at all
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.function;
}

class QevbanSaveFaultTest : public SaveFaultTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(QevbanSaveFaultTest, ReportsTheFailureAndKeepsTheOldFile) {
    const int failed =
        Sweep({QEV_QEVBAN, "rewrite", input_.string(), target_.string()}, GetParam().function, 2, {GetParam().reason});
    if (GetParam().mustFail) {
        EXPECT_GE(failed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, QevbanSaveFaultTest,
                         testing::Values(FaultCase{"write", "No space left on device", true},
                                         FaultCase{"fsync", "Input/output error", true},
                                         FaultCase{"rename", "Input/output error", true}),
                         [](const auto& info) { return std::string(info.param.function); });

TEST_F(SaveFaultTest, QevbanOnAFullDisk) {
    ExpectFailedSave(
        RunProcess({QEV_QEVBAN, "rewrite", input_.string(), target_.string()}, {}, {.fileSizeLimit = 64 * 1024}), 2,
        {"File too large"}, "file size limit");
}

// A folder the saver may not write into: root may write anywhere, so a test
// run by root saves as nobody.
TEST_F(SaveFaultTest, ReadOnlyFolder) {
    // A file the window reads whole: it would ask before leaving out a line
    // it cannot read, and never reach the folder.
    SetOldBytes(test::ServerLogLine("Ivan", "1001"));
    const bool root = geteuid() == 0;
    if (!root) fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(target_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    struct Case {
        const char* name;
        std::vector<std::string> command;
        int status;
        const char* message;
    };
    std::vector<Case> cases = {
        {"qevban", {QEV_QEVBAN, "rewrite", input_.string(), target_.string()}, 2, "Permission denied"}};
#ifdef QEV_GUI_SAVE_DRIVER
    cases.push_back({"window", {QEV_GUI_SAVE_DRIVER, target_.string()}, 1, "Cant Save"});
#endif
    for (const Case& c : cases) {
        const Outcome outcome = RunProcess(c.command, {}, {.asNobody = root});
        EXPECT_EQ(outcome.status, c.status) << c.name << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.name << "\n" << outcome.output;
        EXPECT_EQ(ReadBytes(target_), oldBytes_) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 2) << c.name;
    }
    fs::permissions(dir_.Path(), fs::perms::owner_all);
}

#ifdef QEV_GUI_SAVE_DRIVER
class WindowSaveFaultTest : public SaveFaultTest, public testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override { SetOldBytes(BigLog()); }  // the window opens and saves the target itself
};

TEST_P(WindowSaveFaultTest, ReportsTheFailureAndKeepsTheOldFile) {
    const int failed =
        Sweep({QEV_GUI_SAVE_DRIVER, target_.string()}, GetParam().function, 1, {"Cant Save", GetParam().reason});
    if (GetParam().mustFail) {
        EXPECT_GE(failed, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, WindowSaveFaultTest,
                         testing::Values(FaultCase{"write", "No space left on device", true},
                                         FaultCase{"fsync", "Input/output error", true},
                                         FaultCase{"rename", "Input/output error", true}),
                         [](const auto& info) { return std::string(info.param.function); });

TEST_F(SaveFaultTest, WindowOnAFullDisk) {
    SetOldBytes(BigLog());
    ExpectFailedSave(RunProcess({QEV_GUI_SAVE_DRIVER, target_.string()}, {}, {.fileSizeLimit = 64 * 1024}), 1,
                     {"Cant Save", "File too large"}, "file size limit");
}
#endif

}  // namespace
}  // namespace qev
