// Open, Save, the unsaved-changes question, a dropped file, and the cell
// texts of the example files.
#include <gtest/gtest.h>
#include <shlobj.h>

#include "ban_file.h"
#include "cp1251.h"
#include "resource_ids.h"
#include "window_fixture.h"

namespace qev::test {
namespace {

using FileCommandsTest = WindowTest;

// Every cell of the document's table, as the Qt window shows it too: the
// cell's Windows-1251 bytes as UTF-8.
std::vector<std::vector<std::string>> DocumentCells(const EditorDocument& document) {
    std::vector<std::vector<std::string>> rows;
    const BanTable& table = document.Table();
    for (int r = 0; r < table.ItemsCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < table.ColumnsCount(); ++c) {
            // The room lives until the cell's text has become a std::string of the row's own, so
            // nothing in the result refers to it.
            CellRoom room;
            // A row with fewer cells than the table has columns is filled up with "": 5 cells
            // under 7 columns still give 7 texts to compare.
            row.push_back(c < table.Item(r).CellCount() ? Cp1251ToUtf8(table.Item(r).Cell(c, room)) : "");
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(FileCommandsTest, TheListShowsTheTextsOfEveryCellOfTheExampleFiles) {
    for (const char* name : {"qev_ban.log", "qev_ban.dat"}) {
        SCOPED_TRACE(name);
        OpenExample(name);
        const auto expected = DocumentCells(form_->Document());
        ASSERT_EQ(ItemCount(), static_cast<int>(expected.size()));
        std::vector<std::vector<std::string>> shown;
        for (int r = 0; r < ItemCount(); ++r) shown.push_back(RowTexts(r));
        // The expected side comes from the document, so this proves only that list and document
        // agree; the next test compares a row with literal texts.
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(FileCommandsTest, OpenShowsTheColumnsTheRowsAndThePath) {
    const auto path = OpenExample("qev_ban.log");
    ASSERT_EQ(ColumnCount(), 7);
    const char* captions[] = {"Имя/Name", "qev_id",        "Дата/Date",  "Срок бана/Ban for",
                              "IP",       "ПричинаReason", "Админ/Admin"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(ColumnCaption(c), captions[c]);
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"Вася", "1001", "05 Mar 2021 14:30:00", "525600", "192.168.0.10",
                                                     "Читы", "Админ"}));
    EXPECT_EQ(StatusText(0), Utf8(path.wstring()));
    EXPECT_EQ(ColumnWidth(0), 95);
}

TEST_F(FileCommandsTest, SaveWritesTheEditedTableOverTheFile) {
    const auto path = OpenExample("qev_ban.log");
    SelectRow(1);
    WhenEditorOpens([](TForm2& editor) { TypeAndOk(editor, {{0, L"Коля"}}); });
    Command(IDM_N1);
    Click(form_->BitBtn2);
    EXPECT_TRUE(platform_.shown.empty());
    std::string expected = ReadBytes(ExampleFile("qev_ban.log"));
    // The expected bytes are the untouched example with one name swapped, 7 bytes for the 4 that
    // "Коля" takes in Windows-1251, so a change anywhere else in the saved file fails too. Were
    // the name not in the example, replace would throw on npos.
    expected.replace(expected.find("Player2"), 7, Cp1251("Коля"));
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_FALSE(form_->Document().Modified());
}

TEST_F(FileCommandsTest, SaveBeforeAnyOpenSaysSoAndWritesNothing) {
    Click(form_->BitBtn2);
    EXPECT_EQ(platform_.Texts(Shown::Kind::Message),
              std::vector<std::string>{"НЕ могу сохранить\r\nCant Save\r\nФайл не открыт/No file is open"});
}

TEST_F(FileCommandsTest, UnsavedChangesAreAskedAboutAndCancelKeepsEverything) {
    OpenExample("qev_ban.log");
    SelectRow(0);
    WhenEditorOpens([](TForm2& editor) { TypeAndOk(editor, {{0, L"changed"}}); });
    Command(IDM_N1);
    EXPECT_TRUE(form_->Document().Modified());
    // The answer has to be queued before the click: a question that finds the queue empty is
    // recorded as a test failure and answered with Cancel.
    platform_.answers.push_back(Answer::Cancel);
    Click(form_->BitBtn1);
    // One question and nothing more: Cancel must also keep the file dialog from coming up, which
    // would fail the test since no file is queued for it.
    ASSERT_EQ(platform_.shown.size(), 1u);
    EXPECT_EQ(platform_.shown[0].text, "Сохранить изменения?/Save changes?");
    EXPECT_EQ(platform_.shown[0].caption, "Del old");
    EXPECT_EQ(ItemCount(), 4);

    // Closing asks too; Cancel keeps the window.
    platform_.answers.push_back(Answer::Cancel);
    SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(form_->Handle()));
    platform_.answers.push_back(Answer::No);
    SendMessageW(form_->Handle(), WM_CLOSE, 0, 0);
    // With No the window is destroyed during the message, and the form must have let go of its
    // handle.
    EXPECT_EQ(form_->Handle(), nullptr);
}

TEST_F(FileCommandsTest, AFileDroppedOnTheWindowOpens) {
    const auto path = dir_ / "qev_ban.dat";
    std::filesystem::copy_file(ExampleFile("qev_ban.dat"), path);
    const std::wstring name = path.wstring();
    // The two extra characters are the zero that ends the name and the one that ends the list.
    // GHND clears the memory, so neither is written below. A name of 10 characters takes 20 + 12 *
    // 2 = 44 bytes.
    const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the names from the start of the block, the same place that drop + 1 points to.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(name.begin(), name.end(), reinterpret_cast<wchar_t*>(drop + 1));
    GlobalUnlock(memory);
    SendMessageW(form_->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(ColumnCount(), 2);
    EXPECT_EQ(ItemCount(), 5);
    EXPECT_EQ(StatusText(0), Utf8(name));
}

TEST_F(FileCommandsTest, TheFileDialogStartsInTheCurrentFilesFolder) {
    const auto path = OpenExample("qev_ban.log");
    // An empty entry stands for a cancelled dialog; the folder is noted before the answer is
    // taken.
    platform_.files.push_back(std::nullopt);
    Click(form_->BitBtn1);
    EXPECT_EQ(platform_.lastFolder, path.parent_path().wstring());
}

}  // namespace
}  // namespace qev::test
