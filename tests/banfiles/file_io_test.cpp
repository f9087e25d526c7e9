/*
 * Saves small ban log tables to real files in a temporary folder, and to sinks in memory, then
 * checks what is left afterwards. The savers return an empty optional on success, so ASSERT_FALSE
 * around a save means that it worked. The file tests compare bytes, mode or owner, and several
 * count the folder's entries, since a temporary file left behind would raise the count. A sink
 * with a byte limit plays the part of an output that fails part-way, and the choice of reader is
 * tested on path names alone.
 */
#include "file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ban_file.h"
#include "ban_log_file.h"
#include "test_support.h"

namespace qev {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Takes the first `limit` bytes, then fails every write.
class FailingSink : public ByteSink {
public:
    explicit FailingSink(std::size_t limit) : limit_(limit) {}
    bool Write(std::string_view bytes) override {
        // A write that would pass the limit is refused whole and not counted: with a limit of 5,
        // writes of 3 and 3 bytes leave taken at 3.
        if (taken + bytes.size() > limit_) return false;
        taken += bytes.size();
        return true;
    }
    std::size_t taken = 0;

private:
    std::size_t limit_;
};

// Counts the direct entries, folders included, without going into them.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Each row is a caption and six sub-items, the seven fields of a log line. The table passed in is
// filled and returned, so that the call can stand inside a save.
BanTable& LogTable(BanTable& table, int rows) {
    std::vector<BanRow> r;
    for (int i = 0; i < rows; ++i) r.emplace_back("name" + std::to_string(i), std::vector<std::string>(6, "x"));
    table.Assign(BanLogColumns(), std::move(r));
    return table;
}

TEST(SaveBanFile, ReplacesTheFileAndKeepsItsPermissions) {
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
    // replacement that forgot to copy the mode would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    BanTable table;
    ASSERT_FALSE(SaveBanFile(LogTable(table, 2), path));
    EXPECT_EQ(ReadBytes(path).substr(0, 8), "_!ya_!za");
#ifndef _WIN32  // Windows keeps only a read-only flag
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(SaveBanFile, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    BanTable table;
    LogTable(table, 3);
    BanTable refused;
    // A line feed ends a line of the log, so a field holding one could not be read back as one
    // row, and the save must refuse it.
    refused.Assign(BanLogColumns(), {BanRow("a\nb")});

    const fs::path file = dir / "qev_ban.log";
    WriteBytes(file, "old bytes");
    fs::create_directory(dir / "folder.log");

    struct Case {
        const char* name;
        const BanTable* table;
        fs::path path;
        BanFileError::Kind kind;
    };
    const Case cases[] = {
        {"refused row", &refused, file, BanFileError::Kind::RefusedRow},
        {"target is a folder", &table, dir / "folder.log", BanFileError::Kind::CannotWrite},
        {"missing folder", &table, dir / "missing" / "qev_ban.log", BanFileError::Kind::CannotWrite},
    };
    for (const Case& c : cases) {
        const auto error = SaveBanFile(*c.table, c.path);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind, c.kind) << c.name;
        EXPECT_NE(error->Message().back(), ' ') << c.name;  // a reason follows the path
        // Checked in every case, also where the save was aimed at another path: no failure may
        // touch the file next to it.
        EXPECT_EQ(ReadBytes(file), "old bytes") << c.name;
        EXPECT_EQ(FilesIn(dir.Path()), 2u) << c.name;  // the file and the folder, nothing else
    }
}

#ifndef _WIN32
TEST(SaveBanFile, KeepsTheOwnerWhenRootSaves) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    BanTable table;
    ASSERT_FALSE(SaveBanFile(LogTable(table, 1), path));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(SaveBanFile, ReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const fs::path file = dir / "qev_ban.log";
    WriteBytes(file, "old bytes");
    // Without write permission no temporary file can be created in the folder, although the file
    // itself could still be written.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    BanTable table;
    const auto error = SaveBanFile(LogTable(table, 3), file);
    // Given back before the first assertion, which may leave the test early; otherwise the
    // temporary folder could not be emptied.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    ASSERT_TRUE(error);
    EXPECT_EQ(ReadBytes(file), "old bytes");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}
#endif

// A writer whose output fails after N bytes reports it, for every N.
TEST(SaveBanTable, ReportsAWriteThatFailsAfterAnyNumberOfBytes) {
    BanTable table;
    LogTable(table, 3);
    StringSink whole;
    ASSERT_FALSE(SaveBanTable(table, whole));
    // The limit stops one byte short of the whole output, so in every run some write has to fail,
    // be it the first (limit 0) or the last.
    for (std::size_t limit = 0; limit < whole.text.size(); ++limit) {
        FailingSink sink(limit);
        const auto error = SaveBanTable(table, sink);
        ASSERT_TRUE(error) << limit;
        EXPECT_EQ(error->kind, BanFileError::Kind::CannotWrite);
    }
}

TEST(BanFileKindOfPath, LastCharacterChoosesTheReader) {
    EXPECT_EQ(BanFileKindOfPath("qev_ban.dat"), BanFileKind::List);
    EXPECT_EQ(BanFileKindOfPath("QEV_BAN.DAT"), BanFileKind::List);
    EXPECT_EQ(BanFileKindOfPath("notes.txt"), BanFileKind::List);
    EXPECT_EQ(BanFileKindOfPath("qev_ban.log"), BanFileKind::Log);
    // Without the final "t" the name no longer counts as a list, even though it is nearly the .dat
    // name.
    EXPECT_EQ(BanFileKindOfPath("qev_ban.da"), BanFileKind::Log);
}

}  // namespace
}  // namespace qev
