// What is typed in the editor is what the list shows and the file holds, in
// the Win32 window: a ban end read as typed or refused, the list showing the
// table's text, no box cutting a long cell, Cancel leaving nothing to save;
// Delete selecting the row in its place, the search box's own undo, and the
// captions fitting their buttons at every DPI.
#include <gtest/gtest.h>

#include "caption_fit.h"
#include "resource_ids.h"
#include "window_fixture.h"
#include "window_layout.h"

namespace qev::test {
namespace {

// Tests here write their own bytes instead of opening an example file, so the exact cell text and
// file contents are known in advance.
class TypedCellsTest : public WindowTest {
protected:
    // Puts the bytes into the test's temporary folder and opens that copy. The returned path lets
    // a test read the saved file back or open it again.
    std::filesystem::path OpenBytes(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        WriteBytes(path, bytes);
        OpenPath(path);
        return path;
    }
    ScopedZone zone{"UTC0"};
};

// Seven fields in the order of the editor's boxes: box 2 edits the date and box 5 the "r".
const std::string kLogRow = LogLine({"a", "1", "05 Mar 2021 14:30:00", "60", "ip", "r", "adm"});

TEST_F(TypedCellsTest, AMistypedMonthIsRefusedWithTheEditorOpenInBothLayouts) {
    for (const bool list : {true, false}) {
        SCOPED_TRACE(list ? "ban list" : "ban log");
        // The date sits in a different column in the two layouts: box 1 for the list, box 2 for
        // the log.
        list ? OpenBytes("qev_ban.dat", ListRecord(1001, 31'561'920)) : OpenBytes("qev_ban.log", kLogRow);
        const auto before = RowTexts(0);
        // Both passes share one platform, so without this the second pass would count the first
        // one's message as well and find two.
        platform_.shown.clear();
        bool stayedOpen = false;
        SelectRow(0);
        // Set before F2 is pressed: the key opens a modal dialog, and PressKey returns after the
        // dialog has closed. Whatever needs the open editor must run in here.
        WhenEditorOpens([&](TForm2& editor) {
            SetWindowTextW(editor.Edit[list ? 1 : 2], list ? L"05 Mya 2030 14:30" : L"5 March 2031 14:30");
            SendMessageW(editor.BitBtn1, BM_CLICK, 0, 0);
            stayedOpen = IsWindowVisible(editor.Handle()) != FALSE;
            // The refused OK left the dialog open, so Cancel has to end its modal loop before the
            // test can go on.
            SendMessageW(editor.BitBtn2, BM_CLICK, 0, 0);
        });
        PressKey(form_->ListView1, VK_F2);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(platform_.Texts(Shown::Kind::Message).size(), 1u);
        EXPECT_NE(platform_.Texts(Shown::Kind::Message)[0].find("not a date"), std::string::npos);
        EXPECT_EQ(RowTexts(0), before);
        EXPECT_FALSE(form_->Document().Modified());
    }
}

TEST_F(TypedCellsTest, TheListShowsWhatTheFileWillHoldAndTheStatusBarSaysSo) {
    const auto path = OpenBytes("qev_ban.dat", ListRecord(1001, 31'561'920));
    SelectRow(0);
    // Both values are stored in another form than typed: 76561198000000001 - 76561197960265728 =
    // 39734273, and a date without a time becomes midnight.
    WhenEditorOpens([](TForm2& editor) { TypeAndOk(editor, {{0, L"76561198000000001"}, {1, L"2030-06-01"}}); });
    PressKey(form_->ListView1, VK_F2);
    const std::vector<std::string> shown = {"39734273  ", "01 Jun 2030 00:00:00"};
    EXPECT_EQ(RowTexts(0), shown);
    const std::string note = StatusText(1);
    EXPECT_NE(note.find("39734273"), std::string::npos) << note;
    EXPECT_NE(note.find("01 Jun 2030 00:00:00"), std::string::npos) << note;
    // Saving and opening the same path again shows that the row came from the file's own content,
    // not from text kept by the window.
    Click(form_->BitBtn2);
    OpenPath(path);
    EXPECT_EQ(RowTexts(0), shown);
}

TEST_F(TypedCellsTest, AHundredThousandCharactersPastedIntoACellAreSavedWhole) {
    const auto path = OpenBytes("qev_ban.log", kLogRow);
    // Longer than an edit control accepts from typing or pasting by default, so the paste would be
    // cut if the box kept that limit.
    const std::wstring reason(100'000, L'w');
    ASSERT_TRUE(OpenClipboard(form_->Handle()));
    EmptyClipboard();
    // Clipboard text must be movable memory and end in a null, hence the one extra character.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (reason.size() + 1) * sizeof(wchar_t));
    std::copy_n(reason.c_str(), reason.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    // From here the system owns the memory, so the test must not free it.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    SelectRow(0);
    WhenEditorOpens([](TForm2& editor) {
        // Selecting everything first makes the paste replace the old "r" instead of adding to it.
        // WM_PASTE is used because the control's text limit applies to it, while SetWindowTextW
        // would bypass the limit.
        SendMessageW(editor.Edit[5], EM_SETSEL, 0, -1);
        SendMessageW(editor.Edit[5], WM_PASTE, 0, 0);
        SendMessageW(editor.BitBtn1, BM_CLICK, 0, 0);
    });
    PressKey(form_->ListView1, VK_F2);
    Click(form_->BitBtn2);
    // Comparing the whole file also proves that the six other fields and the line's framing came
    // through unchanged.
    EXPECT_EQ(ReadBytes(path),
              LogLine({"a", "1", "05 Mar 2021 14:30:00", "60", "ip", std::string(100'000, 'w'), "adm"}));
    SendMessageW(form_->Edit2, WM_PASTE, 0, 0);  // the search box takes as much
    EXPECT_EQ(GetWindowTextLengthW(form_->Edit2), 100'000);
}

TEST_F(TypedCellsTest, EscapeLeavesNothingToSaveAndAListRowShowsNoLogFields) {
    OpenBytes("qev_ban.log", kLogRow);
    SelectRow(0);
    WhenEditorOpens([](TForm2& editor) {
        SetWindowTextW(editor.Edit[0], L"changed");
        SendMessageW(editor.Handle(), WM_COMMAND, IDCANCEL, 0);  // Esc
    });
    PressKey(form_->ListView1, VK_F2);
    EXPECT_FALSE(form_->Document().Modified());
    // Open asks nothing (an unexpected question fails the test).
    OpenBytes("qev_ban.dat", ListRecord(7, 31'561'920));
    EXPECT_TRUE(platform_.Texts(Shown::Kind::Question).empty());
    std::vector<std::string> boxes;
    SelectRow(0);
    WhenEditorOpens([&](TForm2& editor) {
        // The texts are copied while the dialog is open and checked after it has closed.
        for (HWND edit : editor.Edit) boxes.push_back(WindowText(edit));
        SendMessageW(editor.BitBtn2, BM_CLICK, 0, 0);
    });
    PressKey(form_->ListView1, VK_F2);
    ASSERT_EQ(boxes.size(), 7u);
    // A list row fills the first two boxes. A "60" or "ip" left from the log row edited earlier
    // would show up in the other five.
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + 2, boxes.end()), std::vector<std::string>(5, ""));
}

TEST_F(TypedCellsTest, DelTwiceDeletesTwoRows) {
    OpenBytes("qev_ban.log", LogLine({"a", "1", "05 Mar 2035 14:30:00"}) + LogLine({"b", "2", "05 Mar 2035 14:30:00"}) +
                                 LogLine({"c", "3", "05 Mar 2035 14:30:00"}));
    SelectRow(0);
    PressKey(form_->ListView1, VK_DELETE);
    EXPECT_EQ(SelectedRow(), 0);
    // After the first Delete, "b" has moved up to row 0 and is selected, so the second one removes
    // it without a new selection and leaves "c".
    PressKey(form_->ListView1, VK_DELETE);
    ASSERT_EQ(ItemCount(), 1);
    EXPECT_EQ(CellText(0, 0), "c");
    EXPECT_EQ(SelectedRow(), 0);
}

TEST_F(TypedCellsTest, UndoAndRedoKeysInTheSearchBoxActOnItsText) {
    OpenBytes("qev_ban.log", LogLine({"a", "1", "05 Mar 2035 14:30:00"}) + LogLine({"b", "2", "05 Mar 2035 14:30:00"}));
    SelectRow(0);
    PressKey(form_->ListView1, VK_DELETE);  // a table change the keys must leave alone
    SetFocus(form_->Edit2);
    // Sent as typed characters so that the edit control records them for its undo; one Ctrl+Z then
    // takes back all three.
    for (wchar_t c : std::wstring(L"abc")) SendMessageW(form_->Edit2, WM_CHAR, c, 1);
    ASSERT_EQ(WindowText(form_->Edit2), "abc");
    PressKey(form_->Edit2, 'Z', true);
    EXPECT_EQ(WindowText(form_->Edit2), "");
    PressKey(form_->Edit2, 'Y', true);
    EXPECT_EQ(WindowText(form_->Edit2), "abc");
    PressKey(form_->Edit2, 'Z', true);
    // Ctrl+Shift+Z must redo just as Ctrl+Y does.
    PressKey(form_->Edit2, 'Z', true, true);
    EXPECT_EQ(WindowText(form_->Edit2), "abc");
    // Had a key reached the table, the deleted row would have come back and the count would be 2.
    // The deletion must still be there to undo, with nothing to redo.
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_TRUE(form_->Document().CanUndo());
    EXPECT_FALSE(form_->Document().CanRedo());
}

TEST_F(TypedCellsTest, CaptionsFitTheirButtonsAt96And120And144Dpi) {
    for (const UINT dpi : {96u, 120u, 144u}) {
        SCOPED_TRACE(dpi);
        RECT frame{};
        GetWindowRect(form_->Handle(), &frame);
        // The message carries a pointer to the suggested window rectangle. Passing the current one
        // changes the DPI while suggesting the same size, and SendMessageW returns before the
        // local goes out of scope.
        SendMessageW(form_->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        Pump();
        for (const look::PanelControl& control : look::kPanel) {
            if (!control.caption) continue;
            SCOPED_TRACE(control.name);
            // Finds the button by its command. A captioned control with none of the four commands
            // named here is looked up as IDC_BITBTN5.
            HWND button = GetDlgItem(form_->Panel1, control.command == look::Command::Open   ? IDC_BITBTN1
                                                    : control.command == look::Command::Save ? IDC_BITBTN2
                                                    : control.command == look::Command::Find ? IDC_BITBTN3
                                                    : control.command == look::Command::Next ? IDC_BITBTN4
                                                                                             : IDC_BITBTN5);
            // Room taken by the picture plus a gap of 2, given at 96 DPI and scaled: at 144 DPI it
            // is one and a half times as wide.
            const int glyph = control.glyph == look::Glyph::None ? 0 : MulDiv(look::kGlyphWidth + 2, dpi, 96);
            // Asked of the button after the DPI change, so the caption is measured in the font the
            // button has now.
            const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
            EXPECT_TRUE(CaptionFits(button, font, glyph, DpiScale{dpi}));
        }
    }
}

}  // namespace
}  // namespace qev::test
