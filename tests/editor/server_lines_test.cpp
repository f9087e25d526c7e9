// What the server wrote is never lost without a word: rows it appended while
// the file was open are taken in at Save (one undoable step, no question),
// and lines that gave no row are told at Open and asked about at Save.
#include "document_fixture.h"

namespace qev::test {
namespace {

TEST_F(DocumentTest, SaveTakesInTheRowsAServerAppendedAndKeepsTheEdit) {
    struct Case {
        const char* name;
        std::string file, first, appended, edited;
    };
    const Case cases[] = {
        {"qev_ban.log", "qev_ban.log", ServerLogLine("a", "1"), ServerLogLine("server", "7777"),
         LogLine({"b", "1", "05 Mar 2021 14:30:00", "99999999", "10.0.0.1", "reason", "admin"})},
        {"qev_ban.dat", "qev_ban.dat", ListRecord(1, 40'000'000), ListRecord(7777, 40'000'000),
         ListRecord(2, 40'000'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write(c.file, c.first);
        Open(path);
        EditCaption(0, c.file == "qev_ban.log" ? "b" : "2");
        WriteBytes(path, c.first + c.appended);  // the server's new ban
        ASSERT_TRUE(document.Save());
        EXPECT_TRUE(host.asked.empty());
        EXPECT_EQ(ReadBytes(path), c.edited + c.appended);
        ASSERT_EQ(document.Table().ItemsCount(), 2);
        EXPECT_EQ(document.Selected(), 1);
        EXPECT_EQ(document.LastResult(), "+1 от сервера/from the server");
        EXPECT_FALSE(document.Modified());
        // Taking them in was a step of its own.
        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(document.Table().ItemsCount(), 1);
        EXPECT_TRUE(document.Modified());
    }
}

TEST_F(DocumentTest, LinesWithoutARowAreToldAtOpenAndAskedAboutAtSave) {
    struct Case {
        const char* file;
        std::string bytes, kept;
        Notice expected;
    };
    const Case cases[] = {
        {"qev_ban.log", ServerLogLine("a", "1") + "garbage\r\n" + ServerLogLine("b", "2"),
         ServerLogLine("a", "1") + ServerLogLine("b", "2"), Notice{.kind = Notice::Kind::Unreadable, .count = 1}},
        {"qev_ban.dat", ListRecord(1, 40'000'000) + "abc", ListRecord(1, 40'000'000),
         Notice{.kind = Notice::Kind::Unreadable, .count = 3, .bytes = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        host.told.clear();
        const auto path = Write(c.file, c.bytes);
        Open(path);
        ASSERT_EQ(host.told.size(), 1u);
        EXPECT_EQ(host.told[0].kind, c.expected.kind);
        EXPECT_EQ(host.told[0].count, c.expected.count);
        EXPECT_EQ(host.told[0].bytes, c.expected.bytes);
        EXPECT_FALSE(document.FileNote().empty());
        host.replies = {Reply::No, Reply::Yes};
        EXPECT_FALSE(document.Save());
        EXPECT_EQ(ReadBytes(path), c.bytes);
        ASSERT_TRUE(document.Save());
        EXPECT_EQ(host.asked, (std::vector<Question>(2, Question::DropUnreadable)));
        EXPECT_EQ(ReadBytes(path), c.kept);
        EXPECT_TRUE(document.FileNote().empty());
        host.asked.clear();
    }
}

}  // namespace
}  // namespace qev::test
