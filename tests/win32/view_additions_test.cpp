// Ended bans drawn muted, the time cells' tooltip, Hide expired with its
// judging time, and Find and Next.
#include <gtest/gtest.h>

#include "editor_texts.h"
#include "resource_ids.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

using ViewAdditionsTest = WindowTest;

TEST_F(ViewAdditionsTest, EndedBansAreDrawnMuted) {
    OpenExample("qev_ban.log");
    EXPECT_TRUE(Muted(0));   // ended in 2022
    EXPECT_TRUE(Muted(1));   // length 0
    EXPECT_FALSE(Muted(2));  // until 2035
    EXPECT_FALSE(Muted(3));
}

TEST_F(ViewAdditionsTest, TheTimeCellsTellTheEndAndTheTimeLeft) {
    OpenExample("qev_ban.log");
    EXPECT_EQ(Tip(1, 2), "истёк: срок 0/ended: length 0");
    EXPECT_EQ(Tip(1, 3), "истёк: срок 0/ended: length 0");
    EXPECT_EQ(Tip(1, 0), "");
    EXPECT_EQ(Tip(0, 2).rfind("истёк/ended ", 0), 0u);
    EXPECT_EQ(Tip(3, 2).rfind("до/until 01 Dec 2025 00:45", 0), 0u);
}

// The list under Wine shows no tooltip: the status bar tells the selected
// row's end and time left, as the time cells' tooltip does.
TEST_F(ViewAdditionsTest, TheStatusBarTellsTheSelectedRowsEnd) {
    OpenExample("qev_ban.log");
    EXPECT_EQ(StatusText(1), "");
    SelectRow(3);
    EXPECT_EQ(StatusText(1).rfind("до/until 01 Dec 2025 00:45 — осталось/left ", 0), 0u) << StatusText(1);
    EXPECT_EQ(StatusText(1), Tip(3, 2));
    PressKey(form_->ListView1, VK_UP);
    EXPECT_EQ(StatusText(1), Tip(2, 3));
    EXPECT_NE(StatusText(1), Tip(3, 2));
    PressKey(form_->ListView1, VK_UP);
    EXPECT_EQ(StatusText(1), "истёк: срок 0/ended: length 0");
}

TEST_F(ViewAdditionsTest, HideExpiredHidesTheEndedBansAndCountsThem) {
    OpenExample("qev_ban.log");
    Command(IDM_HIDEEXPIRED1);
    ASSERT_EQ(ItemCount(), 2);
    EXPECT_EQ(CellText(0, 0), "Петя");
    EXPECT_EQ(StatusText(1), HiddenNote(2));

    // Time passes: at the next judging Sniper's hour has run out too.
    now_ = 1764600000;  // 1 Dec 2025
    SendMessageW(form_->Handle(), WM_TIMER, 1, 0);
    ASSERT_EQ(ItemCount(), 1);
    EXPECT_EQ(StatusText(1), HiddenNote(3));

    Command(IDM_HIDEEXPIRED1);
    EXPECT_EQ(ItemCount(), 4);
    EXPECT_EQ(StatusText(1), "");
}

TEST_F(ViewAdditionsTest, FindAndNextSelectTheRowsThatHoldTheText) {
    OpenExample("qev_ban.log");
    SetWindowTextW(form_->Edit2, L"Админ");
    Click(form_->BitBtn3);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(GetFocus(), form_->ListView1);
    PressKey(form_->ListView1, VK_F3);
    EXPECT_EQ(SelectedRow(), 2);
    Click(form_->BitBtn4);
    EXPECT_EQ(platform_.Texts(Shown::Kind::Message), std::vector<std::string>{"Не найдено\r\nNot Found"});
    EXPECT_EQ(SelectedRow(), 2);

    // Enter in the search box is Find.
    SetWindowTextW(form_->Edit2, L"sniper");
    PressKey(form_->Edit2, VK_RETURN);
    EXPECT_EQ(SelectedRow(), 3);
}

TEST_F(ViewAdditionsTest, CtrlFGoesToTheSearchBox) {
    OpenExample("qev_ban.log");
    PressKey(form_->ListView1, 'F', true);
    EXPECT_EQ(GetFocus(), form_->Edit2);
}

}  // namespace
}  // namespace qev::test
