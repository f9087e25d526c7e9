// What the editor dialog shows of a row and where it goes, the boxes as
// typed at OK, and the widths of the list's columns: the parts every front
// end shares.
#include "editor_dialog.h"
#include "column_widths.h"
#include "cp1251.h"
#include "document_fixture.h"

namespace qev::test {
namespace {

// Reads rows of an opened ban log or list into editor fields, passes typed boxes back through
// EditOk, and checks the arithmetic of window placement and column widths. The dialog tests share
// the fixture's document, whose table supplies both labels and texts. The placement and width
// tests need no document; ColumnWidths takes its column count from Opened, which comes before
// widths set by hand.
class EditorDialogTest : public DocumentTest {
protected:
    void OpenLog() {
        // The second row stops after its date, so it has three cells under seven columns.
        Open(Write("qev_ban.log",
                   LogLine({"\xC2\xE0\xF1\xFF", "11", "01.01.2030 10:00", "60", "1.2.3.4", "cheat", "admin"}) +
                       LogLine({"Petya", "12", "01.01.2030 11:00"})));
    }
};

TEST_F(EditorDialogTest, FieldsOfABanLogRowFillEveryBoxUnderItsColumn) {
    OpenLog();
    const EditorFields fields = EditorFieldsOf(document.Table(), 0);
    EXPECT_EQ(fields.boxes, 7);
    // Box, column and cell share the index k, with the caption at 0.
    for (int k = 0; k < kEditBoxes; ++k) {
        EXPECT_EQ(fields.labels[static_cast<std::size_t>(k)], document.Table().Column(k).Caption) << k;
        EXPECT_EQ(fields.texts[static_cast<std::size_t>(k)], document.Table().Item(0).Cell(k)) << k;
    }
    EXPECT_EQ(fields.texts[0], "\xC2\xE0\xF1\xFF");  // cells stay Windows-1251 bytes
}

TEST_F(EditorDialogTest, BoxesPastTheRowsOwnSubItemsDoNotBelongToIt) {
    OpenLog();
    const EditorFields fields = EditorFieldsOf(document.Table(), 1);
    EXPECT_EQ(fields.boxes, 3);
    EXPECT_EQ(fields.texts[2], "01.01.2030 11:00");
    EXPECT_EQ(fields.texts[3], "");
    EXPECT_EQ(fields.labels[6], document.Table().Column(6).Caption);  // the label shows all the same
}

TEST_F(EditorDialogTest, ABanListRowUsesTwoBoxesAndLabels) {
    Open(Write("qev_ban.dat", ListRecord(7, 40'000'000)));
    const EditorFields fields = EditorFieldsOf(document.Table(), 0);
    EXPECT_EQ(fields.boxes, 2);
    EXPECT_EQ(fields.labels[1], document.Table().Column(1).Caption);
    for (std::size_t k = 2; k < fields.labels.size(); ++k) EXPECT_EQ(fields.labels[k], "") << k;
    // Labels keep the table's Windows-1251 bytes, while FieldName gives UTF-8, as notices carry
    // it.
    EXPECT_EQ(FieldName(document.Table(), 1), Cp1251ToUtf8(document.Table().Column(1).Caption));
    EXPECT_EQ(FieldName(document.Table(), 4), "5");  // no label: its number from 1
}

TEST_F(EditorDialogTest, ABoxWithoutCellBytesIsRefusedNamingItsFieldAndWritesNothing) {
    OpenLog();
    document.EditorOpened(0);
    TypedBoxes typed;
    const EditBoxes boxes = BoxesOf(0, "x");
    for (std::size_t k = 0; k < boxes.size(); ++k) typed[k] = boxes[k];
    // An empty optional stands for typed text that has no cell bytes.
    typed[5].reset();
    typed[6].reset();  // only the first is named
    int refused = -1;
    EXPECT_EQ(document.EditOk(typed, refused), EditorDocument::EditResult::NotInCodePage);
    EXPECT_EQ(refused, 5);
    ASSERT_EQ(Told(), (std::vector<Notice::Kind>{Notice::Kind::NotInCodePage}));
    EXPECT_EQ(host.told[0].field, Cp1251ToUtf8(document.Table().Column(5).Caption));
    EXPECT_EQ(document.Table().Item(0).Caption(), "\xC2\xE0\xF1\xFF");
    EXPECT_FALSE(document.CanUndo());

    // The refusal left the edit open: the boxes, now complete, go through without another
    // EditorOpened.
    typed[5] = boxes[5];
    typed[6] = boxes[6];
    EXPECT_EQ(document.EditOk(typed, refused), EditorDocument::EditResult::Written);
    EXPECT_EQ(document.Table().Item(0).Caption(), "x");
}

TEST(PlacedInsideTest, MovesAsLittleAsNeededAndKeepsTheStartVisible) {
    struct Case {
        int at, size, start, end, placed;
    };
    // Where both ends cannot be kept, the start wins: size 1200 in 0..1000 would have to sit at
    // -200 to meet the end, and is put at 0.
    const Case cases[] = {
        {100, 50, 0, 1000, 100},  // inside: stays
        {980, 50, 0, 1000, 950},  // past the end: back until it fits
        {-20, 50, 0, 1000, 0},    // before the start: to the start
        {10, 1200, 0, 1000, 0},   // larger than the area: its start shows
        {30, 50, 40, 1000, 40},
    };
    for (const Case& c : cases) EXPECT_EQ(PlacedInside(c.at, c.size, c.start, c.end), c.placed) << c.at;
}

TEST(ColumnWidthsTest, AColumnWidenedByHandKeepsItsWidthUntilTheNextOpen) {
    ColumnWidths widths;
    widths.Opened(7, 700);
    EXPECT_EQ(widths.Widths(), std::vector<int>(7, 97));
    widths.SetByHand(2, 150);
    widths.SetByHand(7, 10);  // no such column
    widths.SetByHand(-1, 10);
    ASSERT_TRUE(widths.Resized(7, 350));
    // The 150 set by hand is not taken out of the others' share: six columns of 46 and one of 150
    // make 426 in a width of 350.
    EXPECT_EQ(widths.Widths(), (std::vector<int>{46, 46, 150, 46, 46, 46, 46}));
    // A new open replaces the column count and the widths. Resized gives 185 each here, where
    // Opened with the same arguments gives 190 in the next test, so the two must not be expected
    // to agree.
    widths.Opened(2, 400);
    ASSERT_TRUE(widths.Resized(2, 400));
    EXPECT_EQ(widths.Widths(), (std::vector<int>{185, 185}));
}

TEST(ColumnWidthsTest, ResizingWithoutColumnsChangesNothing) {
    ColumnWidths widths;
    EXPECT_FALSE(widths.Resized(0, 500));
    EXPECT_TRUE(widths.Widths().empty());
    widths.Opened(2, 400);
    EXPECT_EQ(widths.Widths(), (std::vector<int>{190, 190}));
    // A count of 0 returns false and leaves the two opened columns at 190, though the width given
    // has doubled.
    EXPECT_FALSE(widths.Resized(0, 800));
    EXPECT_EQ(widths.Widths(), (std::vector<int>{190, 190}));
}

}  // namespace
}  // namespace qev::test
