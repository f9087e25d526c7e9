// Edit, Add new, Delete, Delete old, undo and redo, and their keys.
#include <gtest/gtest.h>

#include <optional>

#include "editor_texts.h"
#include "png_file.h"
#include "resource_ids.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

using RowCommandsTest = WindowTest;

TEST_F(RowCommandsTest, TheEditorShowsTheRowUnderItsColumnsCaptions) {
    OpenExample("qev_ban.dat");
    SelectRow(0);
    std::vector<std::string> labels, boxes;
    std::vector<bool> enabled;
    WhenEditorOpens([&](TForm2& editor) {
        for (int k = 0; k < 7; ++k) {
            labels.push_back(WindowText(editor.Label[static_cast<std::size_t>(k)]));
            boxes.push_back(WindowText(editor.Edit[static_cast<std::size_t>(k)]));
            enabled.push_back(IsWindowEnabled(editor.Edit[static_cast<std::size_t>(k)]) != FALSE);
        }
        EXPECT_EQ(WindowText(editor.Handle()), kEditorCaption);
        EXPECT_EQ(editor.EditPending, 1);
        SendMessageW(editor.BitBtn2, BM_CLICK, 0, 0);
    });
    PressKey(form_->ListView1, VK_RETURN);
    EXPECT_EQ(labels, (std::vector<std::string>{"qev_id", "Бан до / Ban for", "", "", "", "", ""}));
    EXPECT_EQ(boxes[0], CellText(0, 0));
    EXPECT_EQ(boxes[1], CellText(0, 1));
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, false, false, false, false}));
    EXPECT_FALSE(form_->Document().Modified());  // cancelled: nothing to save
}

// What the screen shows once the dialog's own loop has run: its face, and
// its boxes in the window colour with the row's text in them.
TEST_F(RowCommandsTest, TheEditorPaintsItsFaceAndBoxesOnTheScreen) {
    OpenExample("qev_ban.log");
    SelectRow(2);
    bool shown = false;
    int hiddenControls = 0;
    RECT box{};  // the first edit box's client area, in the dialog's client coordinates
    std::optional<ScreenPicture> picture;
    WhenEditorOpens([&](TForm2& editor) {
        shown = IsWindowVisible(editor.Handle()) != FALSE;
        for (HWND control : {editor.BitBtn1, editor.BitBtn2}) hiddenControls += IsWindowVisible(control) ? 0 : 1;
        // A box and its label count separately, so a hidden pair adds 2 to the total that must
        // stay 0.
        for (std::size_t k = 0; k < editor.Edit.size(); ++k)
            hiddenControls += (IsWindowVisible(editor.Edit[k]) ? 0 : 1) + (IsWindowVisible(editor.Label[k]) ? 0 : 1);
        GetClientRect(editor.Edit[0], &box);
        // GetClientRect measures from the box's own corner, but the picture starts at the
        // dialog's. The count of 2 maps the RECT as two points, left-top and right-bottom.
        MapWindowPoints(editor.Edit[0], editor.Handle(), reinterpret_cast<POINT*>(&box), 2);
        // Taken before the click below, while the dialog is still on the screen.
        picture = ReadWindowPicture(editor.Handle());
        SendMessageW(editor.BitBtn2, BM_CLICK, 0, 0);
    });
    PressKey(form_->ListView1, VK_RETURN);
    EXPECT_TRUE(shown);
    EXPECT_EQ(hiddenControls, 0);
    ASSERT_TRUE(picture);
    // The checks below look 3 pixels in from the right edge, which needs a box of some width.
    ASSERT_GT(box.right - box.left, 8);
    // The corner left of the first label and box: the dialog's face.
    EXPECT_EQ(picture->At(2, 2), GetSysColor(COLOR_BTNFACE));
    // The first box: the window colour right of "Петя", the text left of it.
    EXPECT_EQ(picture->At(box.right - 3, (box.top + box.bottom) / 2), GetSysColor(COLOR_WINDOW));
    // Counts the pixels in the box that differ from the window colour. Asking for more than 10
    // keeps a few stray pixels from passing as text.
    int textPixels = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) textPixels += picture->At(x, y) != GetSysColor(COLOR_WINDOW) ? 1 : 0;
    EXPECT_GT(textPixels, 10);
}

TEST_F(RowCommandsTest, OkWritesTheRowTheEditorWasOpenedOnWhereverTheSelectionWent) {
    OpenExample("qev_ban.log");
    SelectRow(1);
    // Row 3 is copied before the edit, to show later that the row selected meanwhile was not
    // written.
    const auto third = RowTexts(3);
    WhenEditorOpens([this](TForm2& editor) {
        // The list's selection moves while the editor is open.
        SelectRow(3);
        // OK comes with row 3 selected, but the texts must land in row 1, on which the editor was
        // opened.
        TypeAndOk(editor, {{0, L"Коля"}, {5, L"Спам"}});
    });
    Command(IDM_N1);
    EXPECT_EQ(CellText(1, 0), "Коля");
    EXPECT_EQ(CellText(1, 5), "Спам");
    EXPECT_EQ(RowTexts(3), third);
    // OK takes EditPending from 1 back to 0; after a cancel it stays 1, as the next test shows.
    EXPECT_EQ(form_->Form2().EditPending, 0);
}

// Enter comes to the dialog as IDOK and Esc as IDCANCEL; a ban end that
// names no time is refused with the editor still open.
TEST_F(RowCommandsTest, EnterIsOkEscIsCancelAndARefusedBanEndKeepsTheEditorOpen) {
    OpenExample("qev_ban.dat");
    SelectRow(0);
    bool openAfterRefusal = false;
    WhenEditorOpens([&](TForm2& editor) {
        SetWindowTextW(editor.Edit[1], L"soon");
        SendMessageW(editor.Handle(), WM_COMMAND, IDOK, 0);
        // Read between the two IDOK commands, since the second one closes the dialog.
        openAfterRefusal = IsWindowVisible(editor.Handle()) != FALSE;
        SetWindowTextW(editor.Edit[1], L"2030-06-01");
        SendMessageW(editor.Handle(), WM_COMMAND, IDOK, 0);
    });
    Command(IDM_N1);
    EXPECT_TRUE(openAfterRefusal);
    // A date without a time is taken as midnight and rewritten in the list's form: 2030-06-01
    // becomes 01 Jun 2030 00:00:00.
    EXPECT_EQ(CellText(0, 1), "01 Jun 2030 00:00:00");
    // Exactly one message: the refusal of "soon" showed it, and the accepted date added none.
    ASSERT_EQ(platform_.Texts(Shown::Kind::Message).size(), 1u);
    EXPECT_NE(platform_.Texts(Shown::Kind::Message)[0].find("not a date"), std::string::npos);

    // The first cell's text before the second edit, which is cancelled and so must leave it as it
    // was.
    const std::string caption = CellText(0, 0);
    WhenEditorOpens([](TForm2& editor) {
        SetWindowTextW(editor.Edit[0], L"9");
        SendMessageW(editor.Handle(), WM_COMMAND, IDCANCEL, 0);
    });
    Command(IDM_N1);
    EXPECT_EQ(CellText(0, 0), caption);
    EXPECT_EQ(form_->Form2().EditPending, 1);
}

TEST_F(RowCommandsTest, AddNewKeepsTheRowOnOkAndDropsItOnCancel) {
    OpenExample("qev_ban.dat");
    WhenEditorOpens([](TForm2& editor) { TypeAndOk(editor, {{0, L"777"}, {1, L"01 Jan 2030 00:00"}}); });
    PressKey(form_->ListView1, VK_INSERT);
    ASSERT_EQ(ItemCount(), 6);
    EXPECT_EQ(RowTexts(5), (std::vector<std::string>{"777", "01 Jan 2030 00:00:00"}));
    EXPECT_EQ(SelectedRow(), 5);

    WhenEditorOpens([](TForm2& editor) { SendMessageW(editor.Handle(), WM_CLOSE, 0, 0); });
    Command(IDM_N3);
    EXPECT_EQ(ItemCount(), 6);
    EXPECT_TRUE(form_->Document().Modified());
}

TEST_F(RowCommandsTest, DeleteRemovesTheSelectedRowAndUndoRedoFollow) {
    OpenExample("qev_ban.log");
    const auto second = RowTexts(1);
    SelectRow(1);
    PressKey(form_->ListView1, VK_DELETE);
    ASSERT_EQ(ItemCount(), 3);
    // Rows below the deleted one move up, so what was row 2 is now row 1.
    EXPECT_EQ(CellText(1, 0), "Петя");

    PressKey(form_->ListView1, 'Z', true);
    ASSERT_EQ(ItemCount(), 4);
    EXPECT_EQ(RowTexts(1), second);
    EXPECT_EQ(SelectedRow(), 1);
    // Undo has led back to the state that was opened, so nothing is left to save.
    EXPECT_FALSE(form_->Document().Modified());

    PressKey(form_->ListView1, 'Y', true);
    EXPECT_EQ(ItemCount(), 3);
    PressKey(form_->ListView1, 'Z', true);
    // Ctrl+Shift+Z is a second redo key. The undo before it brings back 4 rows, so 3 rows show
    // that the redo ran.
    PressKey(form_->ListView1, 'Z', true, true);
    EXPECT_EQ(ItemCount(), 3);
}

TEST_F(RowCommandsTest, DeleteInTheSearchBoxIsTheBoxsOwnKey) {
    OpenExample("qev_ban.log");
    // A row is selected so that the key would have something to delete if it reached the list's
    // command.
    SelectRow(1);
    PressKey(form_->Edit2, VK_DELETE);
    EXPECT_EQ(ItemCount(), 4);
}

TEST_F(RowCommandsTest, DeleteOldAsksThenRemovesTheEndedBansAndSaysHowMany) {
    OpenExample("qev_ban.log");
    // Queued before the command, because the scripted platform fails the test on a question with
    // no answer waiting.
    platform_.answers.push_back(Answer::Ok);
    Command(IDM_DELETEOLD1);
    ASSERT_EQ(platform_.shown.size(), 1u);
    EXPECT_EQ(platform_.shown[0].text, "Вы уверен?\r\nAre you sure?");
    // Judged at the fixture's time in November 2023, rows 0 and 1 have ended. Two of four go, and
    // the former row 2 comes first.
    ASSERT_EQ(ItemCount(), 2);
    EXPECT_EQ(CellText(0, 0), "Петя");
    EXPECT_EQ(StatusText(1), RemovedNote(2, 4));
    // The note lasts until the next command.
    Click(form_->BitBtn5);
    EXPECT_EQ(StatusText(1), "");
}

}  // namespace
}  // namespace qev::test
