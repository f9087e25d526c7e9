// A cell too long for an edit box to take at once: the editor's box shows
// its beginning and gets the whole text when it takes the focus; OK keeps
// the whole text unless the box was given another.
#include <gtest/gtest.h>

#include <string>

#include "box_texts.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

using LongBoxTextTest = WindowTest;

TEST_F(LongBoxTextTest, OkKeepsTheWholeCellWhetherOrNotItsBoxWasFilled) {
    const std::string name = std::string(kMostBoxCharacters, 'x') + "yz";
    struct Case {
        const char* what;
        bool focus;            // the name's box takes the focus before OK
        const wchar_t* typed;  // given to the name's box before OK, or none
        std::string saved;     // the name saved
    };
    const Case cases[] = {
        {"untouched", false, nullptr, name},
        {"focused", true, nullptr, name},
        {"given another text", false, L"Vasya", "Vasya"},
    };
    for (const Case& c : cases) {
        const auto path = dir_ / "long.log";
        WriteBytes(path,
                   "_!ya_!za" + name +
                       "_!zb_!za1_!zb_!za05 Mar 2030 14:30:00_!zb_!za60_!zb_!za10.0.0.1_!zb_!zar_!zb_!zaa_!zb_!yb\r\n");
        OpenPath(path);
        SelectRow(0);
        std::string shown, filled;
        WhenEditorOpens([&](TForm2& editor) {
            shown = WindowText(editor.Edit[0]);
            if (c.focus) SetFocus(editor.Edit[0]);
            if (c.typed) SetWindowTextW(editor.Edit[0], c.typed);
            filled = WindowText(editor.Edit[0]);
            TypeAndOk(editor, {{5, L"wallhack"}});
        });
        PressKey(form_->ListView1, VK_RETURN);
        EXPECT_EQ(shown, std::string(1000, 'x') + "…") << c.what;
        EXPECT_EQ(filled.size(), c.focus ? name.size() : c.typed ? 5u : shown.size()) << c.what;
        Click(form_->BitBtn2);  // Save
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.substr(0, c.saved.size() + 12), "_!ya_!za" + c.saved + "_!zb") << c.what;
        EXPECT_NE(bytes.find("_!zawallhack_!zb"), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace qev::test
