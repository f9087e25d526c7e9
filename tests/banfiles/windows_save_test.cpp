// Saves on Windows: the saver's lock, the replace that keeps the file's
// attributes, the save in place with its backup and journal, and a file that
// another program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "ban_file.h"
#include "file_save.h"
#include "file_times.h"
#include "locked_save.h"
#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

BanFileError Broken() {
    return BanFileError::WriteFailed();
}

ByteWriter Bytes(std::string bytes) {
    return [bytes](ByteSink& sink) -> std::optional<BanFileError> {
        if (!sink.Write(bytes)) return Broken();
        return std::nullopt;
    };
}

FileInFolder Where(const fs::path& path) {
    FileInFolder where;
    EXPECT_FALSE(WalkToFile(path, BanFileError::Kind::CannotWrite, where));
    return where;
}

TEST(WindowsSave, ASecondSaverWaitsForTheFirstsLockThenGivesUp) {
    test::TempDir dir;
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    std::unique_ptr<LockedSave> first, second;
    ASSERT_FALSE(LockedSave::Open(path, 1, first));
    const auto error = LockedSave::Open(path, 0, second);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason.code, Reason::LockedBySaver) << error->Message();
    // The lock keeps savers out, not readers.
    EXPECT_EQ(ReadBytes(path), "old");
    first.reset();
    EXPECT_FALSE(LockedSave::Open(path, 0, second));
}

TEST(WindowsSave, TheReplaceKeepsTheFilesAttributesAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_FALSE(SaveFile(Where(path), "qev_ban.log", Bytes("new bytes")));
    EXPECT_EQ(ReadBytes(path), "new bytes");
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(WindowsSave, AFileWithAnotherHardLinkIsWrittenInPlaceAndTheBackupGoes) {
    test::TempDir dir, state;
    SetEnvironmentVariableW(L"LOCALAPPDATA", state.Path().c_str());
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old bytes");
    ASSERT_TRUE(CreateHardLinkW((dir / "link.log").c_str(), path.c_str(), nullptr));
    ASSERT_FALSE(SaveFile(Where(path), "qev_ban.log", Bytes("new")));
    EXPECT_EQ(ReadBytes(dir / "link.log"), "new");
    EXPECT_TRUE(fs::is_empty(state / "qevban"));
}

TEST(WindowsSave, AFailedWriteInPlacePutsTheOldBytesBack) {
    test::TempDir dir, state;
    SetEnvironmentVariableW(L"LOCALAPPDATA", state.Path().c_str());
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old bytes");
    ASSERT_TRUE(CreateHardLinkW((dir / "link.log").c_str(), path.c_str(), nullptr));
    const ByteWriter failing = [](ByteSink& sink) -> std::optional<BanFileError> {
        sink.Write("half");
        return Broken();
    };
    EXPECT_TRUE(SaveFile(Where(path), "qev_ban.log", failing));
    EXPECT_EQ(ReadBytes(path), "old bytes");
    EXPECT_TRUE(fs::is_empty(state / "qevban"));
}

// A save in place of "new" over "old bytes" cut short (its backup and
// journal kept as they are just before the file is written): the next save
// settles it by what the file holds, and keeps what was appended since. A
// backup whose journal names another file is never written back; one whose
// journal is of an earlier file with the same id (born another time, or,
// where no creation time is known, changed after the journal) is set aside
// once, and no later save meets it again.
TEST(WindowsSave, ASaveCutShortIsSettledByWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string left;   // the file as the crash left it, and appended since
        std::string after;  // the file once the next save settled it
        const char* said;
        const char* field = nullptr;  // of the journal, given the value below
        const char* value = nullptr;
        std::size_t stateFiles = 0;  // left in the state folder
    };
    const Case cases[] = {
        {"half written", "ha", "old bytes", "the file as it was found is kept", nullptr, nullptr, 1},
        {"finished, then a server appended", "new late", "new late", "had written the new bytes"},
        {"never begun, then a server appended", "old bytes late", "old bytes late", "had not begun"},
        {"a journal of another file", "ha", "ha", "left alone, not restored: its journal names another file", "path",
         "C:\\elsewhere", 2},
        {"a journal of an earlier file", "ha", "ha", "set aside as", "birth", "1", 2},
        {"no creation time, the file changed since", "ha", "ha", "the file changed after its journal was written",
         "birth", "-", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir, state, kept;
        SetEnvironmentVariableW(L"LOCALAPPDATA", state.Path().c_str());
        const auto path = dir / "qev_ban.log";
        WriteBytes(path, "old bytes");
        ASSERT_TRUE(CreateHardLinkW((dir / "link.log").c_str(), path.c_str(), nullptr));
        test::FileTimes times;
        SaveHooks keep;
        keep.beforeReplace = [&]() -> std::optional<BanFileError> {
            EXPECT_TRUE(test::FileTimesOf(path, times, false));
            for (const auto& entry : fs::directory_iterator(state / "qevban")) {
                std::string text = ReadBytes(entry.path());
                if (c.field != nullptr && entry.path().extension() == ".journal") {
                    const std::size_t at = text.find(std::string("\n") + c.field + " ") + std::strlen(c.field) + 2;
                    text.replace(at, text.find('\n', at) - at, c.value);
                }
                WriteBytes(kept / entry.path().filename().string(), text);
            }
            return std::nullopt;
        };
        ASSERT_FALSE(SaveFile(Where(path), "qev_ban.log", Bytes("new"), keep));
        for (const auto& entry : fs::directory_iterator(kept.Path()))
            fs::copy_file(entry.path(), state / "qevban" / entry.path().filename().string());
        WriteBytes(path, c.left);
        ASSERT_TRUE(test::FileTimesOf(path, times, true));  // as Windows keeps them (file_times.h)

        std::vector<std::string> notices;
        SaveHooks hooks;
        hooks.notice = [&](const std::string& line) { notices.push_back(line); };
        hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
            EXPECT_EQ(ReadBytes(path), c.after);
            return Broken();
        };
        EXPECT_TRUE(SaveFile(Where(path), "qev_ban.log", Bytes("newer"), hooks));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.said), std::string::npos) << notices[0];
        EXPECT_EQ(ReadBytes(path), c.after);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(state / "qevban")) left.push_back(entry.path());
        ASSERT_EQ(left.size(), c.stateFiles);
        if (c.stateFiles == 1) {
            EXPECT_EQ(left[0].extension(), ".found");
            EXPECT_EQ(ReadBytes(left[0]), c.left);
        }
        if (c.field != nullptr && std::string(c.field) == "birth") {
            for (const fs::path& name : left) EXPECT_EQ(name.extension(), ".set-aside") << name;
            notices.clear();
            EXPECT_TRUE(SaveFile(Where(path), "qev_ban.log", Bytes("newer"), hooks));
            EXPECT_TRUE(notices.empty()) << notices[0];
        }
    }
}

// A server's line at the last moment of a save: carried to the end of the
// replacing file; between two writes of a file written in place.
TEST(WindowsSave, AServersLineAtTheLastMomentIsKept) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        test::TempDir dir, state;
        SetEnvironmentVariableW(L"LOCALAPPDATA", state.Path().c_str());
        const auto path = dir / "qev_ban.log";
        WriteBytes(path, "old\n");
        if (inPlace) {
            ASSERT_TRUE(CreateHardLinkW((dir / "link.log").c_str(), path.c_str(), nullptr));
        }
        auto serverLine = [&] {
            HANDLE server =
                CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
            DWORD written = 0;
            ASSERT_NE(server, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(WriteFile(server, "late\n", 5, &written, nullptr));
            CloseHandle(server);
        };
        SaveHooks hooks;
        hooks.keptUpTo = [] { return std::uint64_t{4}; };
        if (!inPlace) {
            hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
                serverLine();
                return std::nullopt;
            };
        }
        int runs = 0;  // the first run only measures the new bytes for the journal
        const ByteWriter twoWrites = [&](ByteSink& sink) -> std::optional<BanFileError> {
            if (!sink.Write("one\n")) return Broken();
            if (inPlace && ++runs == 2) serverLine();
            if (!sink.Write("two\n")) return Broken();
            return std::nullopt;
        };
        ASSERT_FALSE(SaveFile(Where(path), "qev_ban.log", twoWrites, hooks));
        EXPECT_EQ(ReadBytes(path), inPlace ? "one\nlate\ntwo\n" : "one\ntwo\nlate\n");
    }
}

TEST(WindowsSave, AFileAnotherProgramHoldsWithoutSharingIsNamedAsTheReason) {
    test::TempDir dir;
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto error = SaveFile(Where(path), "qev_ban.log", Bytes("new"));
    CloseHandle(held);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason.code, Reason::OpenElsewhereNoReplace) << error->Message();
    EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
}  // namespace qev
