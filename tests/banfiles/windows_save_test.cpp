// Saves on Windows: the saver's lock, the replace that keeps the file's
// attributes, the save in place with its backup and journal, and a file that
// another program holds open.
#include <gtest/gtest.h>
#include <windows.h>

#include "ban_file.h"
#include "file_save.h"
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

TEST(WindowsSave, TheBackupOfASaveCutShortIsWrittenBackFirst) {
    test::TempDir dir, state, kept;
    SetEnvironmentVariableW(L"LOCALAPPDATA", state.Path().c_str());
    const auto path = dir / "qev_ban.log";
    WriteBytes(path, "old bytes");
    ASSERT_TRUE(CreateHardLinkW((dir / "link.log").c_str(), path.c_str(), nullptr));
    // A save in place whose writer fails part-way: the old bytes come back.
    const ByteWriter failing = [](ByteSink& sink) -> std::optional<BanFileError> {
        sink.Write("half");
        return Broken();
    };
    EXPECT_TRUE(SaveFile(Where(path), "qev_ban.log", failing));
    EXPECT_EQ(ReadBytes(path), "old bytes");

    // A save cut short (a crash) leaves its backup and journal behind, as
    // they are just before the file is written, and the file half new.
    SaveHooks keep;
    keep.beforeReplace = [&]() -> std::optional<BanFileError> {
        for (const auto& entry : fs::directory_iterator(state / "qevban"))
            fs::copy_file(entry.path(), kept / entry.path().filename().string());
        return std::nullopt;
    };
    ASSERT_FALSE(SaveFile(Where(path), "qev_ban.log", Bytes("new"), keep));
    for (const auto& entry : fs::directory_iterator(kept.Path()))
        fs::copy_file(entry.path(), state / "qevban" / entry.path().filename().string());
    WriteBytes(path, "ha");

    // The next save puts the old bytes back first and says so.
    std::vector<std::string> notices;
    SaveHooks hooks;
    hooks.notice = [&](const std::string& line) { notices.push_back(line); };
    hooks.beforeReplace = [&]() -> std::optional<BanFileError> {
        EXPECT_EQ(ReadBytes(path), "old bytes");
        return Broken();
    };
    EXPECT_TRUE(SaveFile(Where(path), "qev_ban.log", Bytes("newer"), hooks));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("an earlier save was cut short"), std::string::npos) << notices[0];
    EXPECT_EQ(ReadBytes(path), "old bytes");
    EXPECT_TRUE(fs::is_empty(state / "qevban"));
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
