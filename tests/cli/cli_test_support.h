// Helpers for the qevban tests: running a command line in-process, fixture
// files of both kinds in a temporary folder, and a snapshot of that folder
// to show that a refused command wrote nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qevban.h"
#include "test_support.h"

namespace qev::cli::test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs qevban with input as its standard input (never the test's own).
inline RunResult RunCliWithInput(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    RunResult result;
    result.status = RunQevban(args, in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline RunResult RunCli(const std::vector<std::string>& args) {
    return RunCliWithInput(args, "");
}

using qev::test::ListRecord;
using qev::test::LogLine;

// Every file in the folder with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_directory() ? "(folder)" : qev::test::ReadBytes(entry.path());
    return files;
}

// A temporary folder and UTC as the local time zone for each test.
class CliTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    // An argument with "@name" at its start or after "=" naming a file in the folder.
    std::string Arg(const std::string& arg) const {
        const std::size_t at = arg.starts_with("@") ? 0 : arg.find("=@");
        if (at == std::string::npos) return arg;
        const std::size_t name = arg.find('@', at);
        return arg.substr(0, name) + PathOf(arg.substr(name + 1));
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        qev::test::WriteBytes(dir_ / name, bytes);
        return PathOf(name);
    }
    std::string Read(const std::string& name) const { return qev::test::ReadBytes(dir_ / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    std::map<std::string, std::string> Contents() const { return FolderContents(dir_.Path()); }

    qev::test::TempDir dir_;
    qev::test::ScopedZone zone_{"UTC0"};
};

// 2021-03-05 14:30:00 UTC, in seconds and in minutes.
inline constexpr std::int64_t k2021Mar05 = 1614954600;
inline constexpr std::int32_t k2021Mar05Minutes = 26915910;

}  // namespace qev::cli::test
