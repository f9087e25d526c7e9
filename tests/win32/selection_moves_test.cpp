// The list's plain keys and clicks that move the selection, which the window
// takes before the list does (the list would clear every row's state).
#include <gtest/gtest.h>

#include "report_list.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

TEST(ListKeyTarget, MovesAsTheListWould) {
    struct Case {
        UINT key;
        int focused, top, perPage, count, target;
    };
    const Case cases[] = {
        {VK_HOME, 50, 40, 20, 100, 0},
        {VK_END, 5, 0, 20, 100, 99},
        {VK_DOWN, 5, 0, 20, 100, 6},
        {VK_DOWN, 99, 80, 20, 100, 99},
        {VK_DOWN, -1, 0, 20, 100, 0},
        {VK_UP, 5, 0, 20, 100, 4},
        {VK_UP, 0, 0, 20, 100, 0},
        {VK_UP, -1, 0, 20, 100, 0},
        // A page: first to the bottom (top) row in view, then a page on.
        {VK_NEXT, 5, 0, 20, 100, 19},
        {VK_NEXT, 19, 0, 20, 100, 38},
        {VK_NEXT, 90, 85, 20, 100, 99},
        {VK_PRIOR, 30, 25, 20, 100, 25},
        {VK_PRIOR, 25, 25, 20, 100, 6},
        {VK_PRIOR, 0, 0, 20, 100, 0},
        {VK_END, -1, 0, 20, 0, -1},
        {'A', 5, 0, 20, 100, -1},
        {VK_RETURN, 5, 0, 20, 100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListKeyTarget(c.key, c.focused, c.top, c.perPage, c.count), c.target)
            << "key " << c.key << " from " << c.focused;
}

using SelectionMovesTest = WindowTest;

TEST_F(SelectionMovesTest, KeysAndClicksSelectOneRowInTheListAndTheDocument) {
    OpenExample("qev_ban.log");  // 4 rows, all in view
    const auto expectSelected = [this](int row, const char* what) {
        EXPECT_EQ(SelectedRow(), row) << what;
        EXPECT_EQ(ListView_GetNextItem(form_->ListView1, -1, LVNI_FOCUSED), row) << what;
        EXPECT_EQ(ListView_GetSelectedCount(form_->ListView1), 1u) << what;
        EXPECT_EQ(form_->Document().Selected(), row) << what;
    };
    struct Case {
        UINT key;
        int from, to;
    };
    for (const Case& c : {Case{VK_END, 1, 3}, Case{VK_HOME, 2, 0}, Case{VK_DOWN, 1, 2}, Case{VK_UP, 1, 0},
                          Case{VK_NEXT, 0, 3}, Case{VK_PRIOR, 3, 0}}) {
        SelectRow(c.from);
        PressKey(form_->ListView1, c.key);
        expectSelected(c.to, "key");
    }
    for (const int row : {2, 1}) {
        RECT rect{};
        ListView_GetItemRect(form_->ListView1, row, &rect, LVIR_BOUNDS);
        const LPARAM at = MAKELPARAM(rect.left + 30, (rect.top + rect.bottom) / 2);
        SendMessageW(form_->ListView1, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(form_->ListView1, WM_LBUTTONUP, 0, at);
        Pump();
        expectSelected(row, "click");
    }
}

// A row the list shows only in part scrolls into view when clicked; the
// click still selects that row, not the one the scroll brought under the
// mouse.
TEST_F(SelectionMovesTest, AClickOnARowShownInPartSelectsThatRow) {
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "_!ya_!zaPlayer" + std::to_string(i) +
                 "_!zb_!za1_!zb_!za05 Mar 2030 14:30:00_!zb_!za60_!zb_!za10.0.0.1_!zb_!zar_!zb_!zaa_!zb_!yb\r\n";
    const auto path = dir_ / "many.log";
    WriteBytes(path, bytes);
    OpenPath(path);
    const int perPage = ListView_GetCountPerPage(form_->ListView1);
    RECT client{}, row{};
    GetClientRect(form_->ListView1, &client);
    ListView_GetItemRect(form_->ListView1, perPage, &row, LVIR_BOUNDS);
    ASSERT_LT(row.top, client.bottom) << "the row after the whole ones shows in part";
    for (const UINT button : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        SendMessageW(form_->ListView1, WM_VSCROLL, SB_TOP, 0);
        SelectRow(0);
        const LPARAM at = MAKELPARAM(row.left + 30, (row.top + client.bottom) / 2);
        // The right button's popup menu closes as soon as it shows; the
        // button comes up while the list waits for it.
        if (button == WM_RBUTTONDOWN)
            SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
                KillTimer(nullptr, timer);
                EndMenu();
            });
        PostMessageW(form_->ListView1, button + 1, 0, at);
        SendMessageW(form_->ListView1, button, button == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, at);
        Pump();
        EXPECT_EQ(SelectedRow(), perPage) << button;
        EXPECT_EQ(form_->Document().Selected(), perPage) << button;
    }
}

}  // namespace
}  // namespace qev::test
