// The system's own message boxes once, answered by a hook that sees each box
// as it activates: the Win32 side of the questions and messages.
#include <gtest/gtest.h>

#include "Unit1.h"
#include "cell_text.h"
#include "test_support.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

struct SeenBox {
    std::string caption, text;
};
std::vector<SeenBox> seenBoxes;
std::deque<int> boxAnswers;  // the button each box gets, in order
HHOOK boxHook = nullptr;

std::string TextOf(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return Utf8(text);
}

// A message box's text is its static control 0xFFFF.
LRESULT CALLBACK AnswerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        wchar_t kind[16] = {};
        GetClassNameW(box, kind, 16);
        if (std::wstring(kind) == L"#32770" && !boxAnswers.empty()) {
            seenBoxes.push_back({TextOf(box), TextOf(GetDlgItem(box, 0xFFFF))});
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(boxAnswers.front(), BN_CLICKED), 0);
            boxAnswers.pop_front();
        }
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

class RealMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        seenBoxes.clear();
        boxHook = SetWindowsHookExW(WH_CBT, AnswerBoxes, nullptr, GetCurrentThreadId());
        form_.Now = [] { return BanTime{1700000000}; };
        form_.Create();
        ShowWindow(form_.Handle(), SW_SHOWNOACTIVATE);
    }
    void TearDown() override { UnhookWindowsHookEx(boxHook); }

    Win32Platform platform_;
    TForm1 form_{platform_};
    TempDir dir_;
};

TEST_F(RealMessageBoxTest, QuestionsAndMessagesShowInTheSystemsBoxes) {
    const auto path = dir_ / "qev_ban.log";
    std::filesystem::copy_file(ExampleFile("qev_ban.log"), path);
    ASSERT_TRUE(form_.OpenFile(path.wstring()));

    // Delete old: OK in "are you sure".
    boxAnswers = {IDOK};
    form_.Deleteold1Click();
    ASSERT_EQ(seenBoxes.size(), 1u);
    EXPECT_EQ(seenBoxes[0].caption, "Del old");
    EXPECT_EQ(seenBoxes[0].text, "Вы уверен?\r\nAre you sure?");
    EXPECT_EQ(form_.Document().Table().ItemsCount(), 2);

    // Not found: the message box with the program's title.
    boxAnswers = {IDOK};
    SetWindowTextW(form_.Edit2, L"nobody");
    form_.BitBtn3Click();
    ASSERT_EQ(seenBoxes.size(), 2u);
    EXPECT_EQ(seenBoxes[1].caption, "QEV Ban List Editor");
    EXPECT_EQ(seenBoxes[1].text, "Не найдено\r\nNot Found");

    // Closing with changes: No in the save question, and the window goes.
    boxAnswers = {IDNO};
    SendMessageW(form_.Handle(), WM_CLOSE, 0, 0);
    ASSERT_EQ(seenBoxes.size(), 3u);
    EXPECT_EQ(seenBoxes[2].text, "Сохранить изменения?/Save changes?");
    EXPECT_EQ(form_.Handle(), nullptr);
}

}  // namespace
}  // namespace qev::test
