// The editor's command line: FILE, --help and --version.
#include <gtest/gtest.h>

#include "cell_text.h"
#include "command_line.h"

namespace qev {
namespace {

// Each call parses one argument list from scratch, so no result depends on the one before. The
// Cyrillic folder checks that a path comes through unchanged.
TEST(EditorCommandLine, TakesOneFileAndAnswersHelpAndVersion) {
    const auto file = ParseEditorCommandLine({L"C:\\Баны\\qev_ban.log"});
    ASSERT_TRUE(file.file);
    EXPECT_EQ(*file.file, L"C:\\Баны\\qev_ban.log");
    EXPECT_FALSE(file.help || file.version);
    EXPECT_TRUE(ParseEditorCommandLine({L"--help"}).help);
    EXPECT_TRUE(ParseEditorCommandLine({L"--version"}).version);
    // An argument counts as an option by its leading dashes, so the ".\" prefix lets a file named
    // --help be opened.
    EXPECT_EQ(*ParseEditorCommandLine({L".\\--help"}).file, L".\\--help");
    EXPECT_FALSE(ParseEditorCommandLine({}).file);
    EXPECT_EQ(Utf8(VersionText()), "qev-ban-editor " QEV_VERSION);
    EXPECT_NE(HelpText().find(L"qev-ban-editor [FILE]"), std::wstring::npos);
}

}  // namespace
}  // namespace qev
