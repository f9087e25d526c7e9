// The main window as it opens: title, controls and their places at 96 DPI,
// the popup menu, the About box and the exception box.
#include <gtest/gtest.h>

#include "editor_texts.h"
#include "resource_ids.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

// GetWindowRect gives screen coordinates. Mapping both corners from the null window, which stands
// for the screen, turns them into the parent's client coordinates.
RECT PlaceIn(HWND control, HWND parent) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void ExpectPlace(HWND control, HWND parent, int left, int top, int width, int height) {
    const RECT rect = PlaceIn(control, parent);
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right - rect.left, width);
    EXPECT_EQ(rect.bottom - rect.top, height);
}

// Looks the item up by its command id, so its position plays no part. The buffer starts zeroed,
// and an id the menu lacks gives "".
std::string MenuText(HMENU menu, UINT id) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
    return Utf8(text);
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, OpensWithTheTitleTheControlsAndNoColumns) {
    EXPECT_EQ(WindowText(form_->Handle()), "QEV Ban List Editor");
    RECT client;
    GetClientRect(form_->Handle(), &client);
    EXPECT_EQ(client.right, 688);
    EXPECT_EQ(client.bottom, 490);
    EXPECT_EQ(ColumnCount(), 0);
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(StatusText(0), "");
    EXPECT_EQ(WindowText(form_->BitBtn1), "Загрузить/Open");
    EXPECT_EQ(WindowText(form_->BitBtn2), "Сохранить\\Save");
    EXPECT_EQ(WindowText(form_->BitBtn3), "Найти/Find");
    EXPECT_EQ(WindowText(form_->BitBtn4), "Далее/Next");
    EXPECT_EQ(WindowText(form_->BitBtn5), "О программе/About");
    const LONG_PTR style = GetWindowLongPtrW(form_->ListView1, GWL_STYLE);
    // With LVS_OWNERDATA the list stores no texts and asks its parent for them as it needs them.
    EXPECT_TRUE(style & LVS_OWNERDATA);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_TRUE(style & LVS_NOSORTHEADER);
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(form_->ListView1) & LVS_EX_FULLROWSELECT);
}

TEST_F(MainWindowTest, PlacesThePanelsChildrenAtTheirPixelsAndKeepsThemOnResize) {
    const HWND panel = form_->Panel1;
    // The status bar's height is measured, not assumed, and the panel is expected to sit 39 pixels
    // high right on top of it.
    const RECT status = PlaceIn(form_->StatusBar1, form_->Handle());
    EXPECT_EQ(status.bottom, 490);
    ExpectPlace(panel, form_->Handle(), 0, status.top - 39, 688, 39);
    ExpectPlace(form_->Edit2, panel, 2, 8, 161, 21);
    ExpectPlace(form_->BitBtn3, panel, 164, 8, 87, 25);
    ExpectPlace(form_->BitBtn4, panel, 251, 8, 88, 25);
    ExpectPlace(form_->BitBtn1, panel, 341, 8, 116, 25);
    ExpectPlace(form_->BitBtn2, panel, 458, 8, 117, 25);
    ExpectPlace(form_->BitBtn5, panel, 576, 8, 111, 25);
    ExpectPlace(form_->ListView1, form_->Handle(), 0, 0, 688, PlaceIn(panel, form_->Handle()).top);

    RECT frame;
    GetWindowRect(form_->Handle(), &frame);
    // SetWindowPos takes the outer size, hence the frame and not the client area. The frame's
    // borders stay the same, so 100 pixels more outside make the client area 688 + 100 = 788 wide.
    SetWindowPos(form_->Handle(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    // The panel and the list stretch with the window, while the button keeps its place and size in
    // the panel.
    ExpectPlace(form_->BitBtn5, panel, 576, 8, 111, 25);
    EXPECT_EQ(PlaceIn(panel, form_->Handle()).right, 788);
    EXPECT_EQ(PlaceIn(form_->ListView1, form_->Handle()).right, 788);
}

TEST_F(MainWindowTest, ThePopupMenuHoldsTheItemsWithEditTheDefault) {
    const HMENU menu = form_->PopupMenu1;
    // FALSE asks for the default item's id instead of its position.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(IDM_N1));
    EXPECT_EQ(MenuText(menu, IDM_N1), "Редактировать/Edit");
    EXPECT_EQ(MenuText(menu, IDM_N2), "Удалить/Delete");
    EXPECT_EQ(MenuText(menu, IDM_N3), "Добавить новый/Add new");
    EXPECT_EQ(MenuText(menu, IDM_DELETEOLD1), "Удалить истёкшие/Delete old");
    // GetMenuItemID goes by position, so these lines pin the order of the items, which the lookups
    // by id above cannot show.
    EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(IDM_N1));
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(IDM_DELETEOLD1));
    EXPECT_EQ(GetMenuItemID(menu, 5), static_cast<UINT>(IDM_UNDO1));
    EXPECT_EQ(GetMenuItemID(menu, 7), static_cast<UINT>(IDM_HIDEEXPIRED1));
}

TEST_F(MainWindowTest, AboutShowsTheAboutText) {
    Click(form_->BitBtn5);
    ASSERT_EQ(platform_.shown.size(), 1u);
    EXPECT_EQ(platform_.shown[0].text, AboutText(QEV_VERSION));
}

TEST_F(MainWindowTest, AnErrorEscapingACommandShowsInTheExceptionBoxAndTheWindowGoesOn) {
    // The scripted dialog now throws before it looks at its queue, so no file has to be queued for
    // the click.
    platform_.dialogFails = true;
    Click(form_->BitBtn1);
    // The thrown text is "the dialog broke"; the full stop is added on the way to the box.
    EXPECT_EQ(platform_.Texts(Shown::Kind::Exception), std::vector<std::string>{"the dialog broke."});
    platform_.dialogFails = false;
    OpenExample("qev_ban.log");
    EXPECT_EQ(ItemCount(), 4);
}

TEST_F(MainWindowTest, ColumnsFollowTheOpenRuleThenTheResizeRule) {
    OpenExample("qev_ban.dat");
    ASSERT_EQ(ColumnCount(), 2);
    // Right after an Open the two columns share the client width less 20: (688 - 20) / 2 = 334.
    EXPECT_EQ(ColumnWidth(0), 334);
    EXPECT_EQ(ColumnWidth(1), 334);
    RECT frame;
    GetWindowRect(form_->Handle(), &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // Wider and back again, because setting the size the window already has would cause no resize.
    // The window ends at its old width, yet the columns come out differently: (688 - 30) / 2 =
    // 329.
    SetWindowPos(form_->Handle(), nullptr, 0, 0, width + 20, height, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(form_->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(ColumnWidth(0), 329);
    EXPECT_EQ(ColumnWidth(1), 329);

    // A column widened by hand keeps its width through resizes until the
    // next Open; the other one follows the rule.
    HWND header = ListView_GetHeader(form_->ListView1);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 200;
    NMHEADERW track{};
    // The notification a header sends when the user lets go of a column's edge, made by hand and
    // sent straight to the form. The column itself has not been widened, so the 200 checked below
    // can come only from the width carried here.
    track.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), HDN_ENDTRACKW};
    track.iItem = 0;
    track.pitem = &item;
    SendMessageW(form_->Handle(), WM_NOTIFY, track.hdr.idFrom, reinterpret_cast<LPARAM>(&track));
    SetWindowPos(form_->Handle(), nullptr, 0, 0, width + 20, height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(ColumnWidth(0), 200);
    // The other column gets its usual share of the wider window, (708 - 30) / 2 = 339, and takes
    // none of the room that the first one leaves.
    EXPECT_EQ(ColumnWidth(1), 339);
    OpenExample("qev_ban.dat");
    // Compared with each other and not with 334, since the window is still 20 pixels wider than at
    // the first Open.
    EXPECT_EQ(ColumnWidth(0), ColumnWidth(1));
}

// A Delete old and its undo keep the columns as they are; an Open of a file
// with other columns makes them anew.
TEST_F(MainWindowTest, DeleteOldKeepsTheColumnsAnOpenOfOtherColumnsMakesThem) {
    OpenExample("qev_ban.log");
    // A width that neither rule gives serves as a marker: columns made anew by Delete old or by
    // its undo would lose it.
    ListView_SetColumnWidth(form_->ListView1, 1, 150);
    platform_.answers = {Answer::Ok};
    Command(IDM_DELETEOLD1);
    ASSERT_EQ(ItemCount(), 2);
    Command(IDM_UNDO1);
    ASSERT_EQ(ItemCount(), 4);
    EXPECT_EQ(ColumnCount(), 7);
    EXPECT_EQ(ColumnWidth(1), 150);
    // The last cell of the last row shows that the undo brought back whole rows, not just their
    // number.
    EXPECT_EQ(CellText(3, 6), "moderator");
    OpenExample("qev_ban.dat");
    ASSERT_EQ(ColumnCount(), 2);
    EXPECT_EQ(ColumnCaption(1), "Бан до / Ban for");
    EXPECT_EQ(ColumnWidth(0), 334);
    // Going back from two columns to seven checks that the list can also gain columns, up to the
    // last caption and cell.
    OpenExample("qev_ban.log");
    ASSERT_EQ(ColumnCount(), 7);
    EXPECT_EQ(ColumnCaption(6), "Админ/Admin");
    EXPECT_EQ(CellText(3, 6), "moderator");
}

}  // namespace
}  // namespace qev::test
