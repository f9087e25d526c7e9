// A ban end is a date or it is refused: the editor's OK takes what the ban
// time reader reads, and ISO and dotted dates written in the reader's
// shape, and refuses the rest with the dialog still open; Save refuses a
// row whose ban end cannot be read, loaded that way or not.
#include "document_fixture.h"

namespace qev::test {
namespace {

// Types a ban end, a log length or an id into the editor's boxes, then checks the result, the
// notice told to the host, and the table or file. The typed cases run each text over a ban list
// and a ban log, since the end sits in a different box in each. Each edit calls EditorOpened
// before EditOk, and a written end is saved and opened again.
struct TypedEnd {
    const char* typed;
    const char* written;  // nullptr: refused
};

class TypedBanEndTest : public DocumentTest, public ::testing::WithParamInterface<TypedEnd> {
protected:
    // With no offset and no clock changes, the time typed is the time read back from a list
    // record's minutes.
    ScopedZone zone{"UTC0"};
};

TEST_P(TypedBanEndTest, ListEndAndLogDateAreWrittenInTheReadersShapeOrRefused) {
    const TypedEnd& c = GetParam();
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list ? "ban list" : "ban log");
        host.told.clear();
        Open(list ? Write("qev_ban.dat", ListRecord(1001, 31'561'920))
                  : Write("qev_ban.log", ServerLogLine("Петя", "1001", "60")));
        // Box 0 is the caption, so box n is sub-item n - 1: the end is sub-item 0 of a list row
        // and sub-item 1 of a log row.
        const int cell = list ? 1 : 2;
        EditBoxes boxes = BoxesOf(0, std::string(document.Table().Item(0).Caption()));
        boxes[static_cast<std::size_t>(cell)] = c.typed;
        // A copy, so that a cell changed by a refused edit would show.
        const BanRow before = document.Table().Item(0);
        document.EditorOpened(0);
        const auto result = document.EditOk(boxes);
        if (c.written == nullptr) {
            EXPECT_EQ(result, EditorDocument::EditResult::Refused);
            EXPECT_EQ(document.Table().Item(0), before);
            ASSERT_EQ(Told(), (std::vector<Notice::Kind>{Notice::Kind::BadBanEnd}));
            EXPECT_EQ(host.told[0].field, list ? "Бан до / Ban for" : "Дата/Date");
            continue;
        }
        ASSERT_EQ(result, EditorDocument::EditResult::Written);
        EXPECT_EQ(document.Table().Item(0).SubItemsGet(cell - 1), c.written);
        // A list record holds whole minutes, so 14:30:59 must already stand as 14:30:00 in the
        // table to read the same after the reopen.
        ASSERT_TRUE(document.Save());
        ASSERT_TRUE(document.Open(dir / (list ? "qev_ban.dat" : "qev_ban.log"), "again"));
        EXPECT_EQ(document.Table().Item(0).SubItemsGet(cell - 1), c.written);
    }
}

// 30 February, 31 April and hour 25 have an accepted shape but name no time; an empty box does not
// count as unbaned.
INSTANTIATE_TEST_SUITE_P(Cases, TypedBanEndTest,
                         ::testing::Values(TypedEnd{"2030-06-01", "01 Jun 2030 00:00:00"},
                                           TypedEnd{"2030-06-01 14:30", "01 Jun 2030 14:30:00"},
                                           TypedEnd{"01.06.2030", "01 Jun 2030 00:00:00"},
                                           TypedEnd{"1.6.2030 14:30:59", "01 Jun 2030 14:30:00"},
                                           TypedEnd{"01 Jun 2030 14:30:00", "01 Jun 2030 14:30:00"},
                                           TypedEnd{"unbaned", "unbaned"},
                                           TypedEnd{"2030-02-30", nullptr},
                                           TypedEnd{"31.04.2030", nullptr},
                                           TypedEnd{"2030-06-01 25:00", nullptr},
                                           TypedEnd{"soon", nullptr},
                                           TypedEnd{"", nullptr}));

TEST_F(DocumentTest, ALogLengthThatIsNoNumberIsRefused) {
    Open(Write("qev_ban.log", ServerLogLine("Петя", "1001", "60")));
    EditBoxes boxes = BoxesOf(0, "Петя");
    // Box 3 is the length; the notice's length member tells this refusal from that of a date.
    boxes[3] = "an hour";
    document.EditorOpened(0);
    EXPECT_EQ(document.EditOk(boxes), EditorDocument::EditResult::Refused);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_TRUE(host.told[0].length);
    EXPECT_EQ(host.told[0].field, "Срок бана/Ban for");
}

TEST_F(DocumentTest, SaveRefusesALoadedRowWhoseBanEndCannotBeRead) {
    const std::string bytes = ServerLogLine("a", "1") + LogLine({"b", "2", "soon", "60", "ip", "r", "adm"});
    const auto path = Write("qev_ban.log", bytes);
    Open(path);
    // The edit touches the other row, so Save itself has to find the bad date. The error counts
    // from 1: row 2, column 3.
    EditCaption(0, "c");
    EXPECT_FALSE(document.Save());
    ASSERT_EQ(host.told.size(), 1u);
    ASSERT_TRUE(host.told[0].error);
    EXPECT_EQ(host.told[0].error->row, 2);
    EXPECT_EQ(host.told[0].error->column, 3);
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(DocumentTest, AddNewWithNoFileOpenAddsNothing) {
    EXPECT_EQ(document.AddNew(), -1);
    EXPECT_EQ(document.Table().ItemsCount(), 0);
    document.AddNewClosed(true);
    EXPECT_FALSE(document.CanUndo());
}

TEST_F(DocumentTest, ASteamIdTypedAsAListIdNamesTheAccountIdItIsSavedAs) {
    Open(Write("qev_ban.dat", ListRecord(1, 40'000'000)));
    // A list id has 32 bits: 76561197960265729 less the base 76561197960265728 leaves account id
    // 1.
    EditCaption(0, "76561197960265729");
    EXPECT_EQ(document.LastResult(),
              "Steam id 76561197960265729: будет сохранён qev_id/will be saved as qev_id 1");
    // An ordinary id leaves the message standing; it is gone once CommandStarts has run before the
    // next edit.
    EditCaption(0, "12");
    EXPECT_EQ(document.LastResult(), "Steam id 76561197960265729: будет сохранён qev_id/will be saved as qev_id 1");
    document.CommandStarts();
    EditCaption(0, "13");
    EXPECT_EQ(document.LastResult(), "");
}

}  // namespace
}  // namespace qev::test
