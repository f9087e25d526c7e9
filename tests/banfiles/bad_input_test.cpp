// Nasty inputs and what each gets: the table the readers make of it, or a
// clear error that leaves the table as it was. Nothing is ever written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "ban_file.h"
#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

// One nasty input: make puts it on disk, then the test loads it and compares the table's size and,
// where check is set, its contents. The name also becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct BadInput {
    const char* name;
    const char* file;                           // the name given to the reader
    std::function<void(const fs::path&)> make;  // makes the file (or not)
    int columns;                                // expected table; -1: an error
    int rows;
    std::function<void(const BanTable&)> check = {};  // more about the table
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

// Fields(2) gives "_!za0_!zb_!za1_!zb": each field holds its own index, so a lost or shifted field
// shows in the value read back.
std::string Fields(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += "_!za" + std::to_string(i) + "_!zb";
    return line;
}

// The file's name picks the layout: the same empty content gives 2 columns as qev_ban.dat and 7 as
// qev_ban.log. A ban list record takes 8 bytes, so 1 or 7 bytes make no row.
const BadInput kBadInputs[] = {
    {"EmptyBanList", "qev_ban.dat", [](const fs::path& p) { WriteBytes(p, ""); }, 2, 0},
    {"EmptyBanLog", "qev_ban.log", [](const fs::path& p) { WriteBytes(p, ""); }, 7, 0},
    {"OneByteBanList", "qev_ban.dat", [](const fs::path& p) { WriteBytes(p, "x"); }, 2, 0},
    {"SevenByteBanList", "qev_ban.dat", [](const fs::path& p) { WriteBytes(p, "1234567"); }, 2, 0},
    {"OnlyMarkers", "qev_ban.log",
     [](const fs::path& p) { WriteBytes(p, "_!ya_!yb_!za_!ya_!yb\r\n_!zb_!yb_!ya\n_!za"); }, 7, 0},
    {"LineOf10MB", "qev_ban.log",
     [](const fs::path& p) { WriteBytes(p, "_!za" + std::string(10 << 20, 'x') + "_!zb_!zay_!zb\r\n"); }, 7, 1,
     [](const BanTable& t) {
         // 10 << 20 is 10485760 bytes: the long field arrives whole as the caption, and the short
         // field after it is still found.
         EXPECT_EQ(t.Item(0).Caption().size(), std::size_t{10} << 20);
         EXPECT_EQ(t.Item(0).SubItemsGet(0), "y");
     }},
    {"HundredThousandFields", "qev_ban.log", [](const fs::path& p) { WriteBytes(p, Fields(100000) + "\n"); }, 7, 1,
     [](const BanTable& t) {
         // The first field becomes the caption, so 100000 fields leave 99999 sub-items, the last
         // at index 99998.
         EXPECT_EQ(t.Item(0).SubItemsCount(), 99999);
         EXPECT_EQ(t.Item(0).SubItemsGet(99998), "99999");
     }},
    {"FolderGivenAsFile", "folder.log", [](const fs::path& p) { fs::create_directory(p); }, -1, 0},
    {"FileThatVanished", "gone.dat", [](const fs::path&) {}, -1, 0},
    {"SpacesAndCyrillicInPath", "Бан лист/qev ban.dat",
     [](const fs::path& p) {
         fs::create_directories(p.parent_path());
         // The explicit length keeps the NUL bytes, at which a plain literal would end after one
         // byte. The record is number 7 with 0 minutes.
         WriteBytes(p, std::string("\x07\x00\x00\x00\x00\x00\x00\x00", 8));
     },
     2, 1, [](const BanTable& t) { EXPECT_EQ(t.Item(0).Caption(), "7         "); }},
};

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, OpensToTheTableOrAClearError) {
    const BadInput& c = GetParam();
    TempDir dir;
    // The names are UTF-8; u8path converts them to the platform's own form, which the Cyrillic
    // case needs where narrow paths use another encoding.
    const fs::path path = dir.Path() / fs::u8path(c.file);
    c.make(path);
    // Counted after make, so the input itself is included and only what the load adds or removes
    // can change the number.
    const auto before = fs::recursive_directory_iterator(dir.Path());
    std::size_t entriesBefore = 0;
    for (auto it = before; it != fs::recursive_directory_iterator(); ++it) ++entriesBefore;

    BanTable table;
    // Old contents make both outcomes visible: a load must replace them, a failed one must leave
    // them.
    table.Assign({BanColumn{"previous"}}, {BanRow("previous row")});
    const auto error = LoadBanFile(path, table);
    if (c.columns < 0) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, BanFileError::Kind::CannotOpen);
        EXPECT_NE(error->Message().find(PathText(path)), std::string::npos) << error->Message();
        EXPECT_EQ(table.ColumnsCount(), 1);  // the table is as it was
        EXPECT_EQ(table.ItemsCount(), 1);
    } else {
        ASSERT_FALSE(error) << error->Message();
        EXPECT_EQ(table.ColumnsCount(), c.columns);
        EXPECT_EQ(table.ItemsCount(), c.rows);
        if (c.check) c.check(table);
    }
    std::size_t entriesAfter = 0;
    for (auto it = fs::recursive_directory_iterator(dir.Path()); it != fs::recursive_directory_iterator(); ++it)
        ++entriesAfter;
    EXPECT_EQ(entriesAfter, entriesBefore);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST(BadInput, FileWithoutReadPermission) {
    // Root bypasses permission bits, so the load would succeed and the expected error would not
    // come.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    WriteBytes(path, "_!zaa_!zb\n");
    fs::permissions(path, fs::perms::owner_write);
    BanTable table;
    const auto error = LoadBanFile(path, table);
    ASSERT_TRUE(error);
    EXPECT_NE(error->Message().find("Permission denied"), std::string::npos) << error->Message();
    EXPECT_EQ(table.ColumnsCount(), 0);
}
#endif

}  // namespace
}  // namespace qev
