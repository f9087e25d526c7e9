// The manual page and the bash completion against qevban's own help: every
// command and every option the help names is in both, and the completion,
// run by bash, offers exactly the options of each command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "cli_test_support.h"

// Where the build wrote the completions; none where it could not.
#ifndef QEVBAN_COMPLETION
#define QEVBAN_COMPLETION ""
#endif
#ifndef QEVBAN_ZSH_COMPLETION
#define QEVBAN_ZSH_COMPLETION ""
#endif
#ifndef QEVBAN_FISH_COMPLETION
#define QEVBAN_FISH_COMPLETION ""
#endif

namespace qev::cli::test {
namespace {

using testing::HasSubstr;

// The commands the general help lists: "  name ..." lines under "Commands:".
std::vector<std::string> CommandsOfHelp() {
    const std::string help = RunCli({"--help"}).out;
    std::vector<std::string> commands;
    const std::regex line(R"(\n  ([a-z]+) )");
    const std::size_t start = help.find("Commands:\n");
    const std::size_t end = help.find("\n\n", start);
    const std::string list = help.substr(start, end - start);
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it)
        commands.push_back((*it)[1]);
    return commands;
}

// The options a command's help names, "--kind" and "--help" among them.
std::set<std::string> OptionsOfHelp(const std::string& command) {
    const std::string help = RunCli({command, "--help"}).out;
    std::set<std::string> options{"--kind", "--help"};
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

std::string RoffEscaped(const std::string& option) {
    std::string escaped;
    for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
}

TEST(ManualTest, HelpListsEveryCommand) {
    EXPECT_THAT(CommandsOfHelp(),
                testing::ElementsAre("show", "find", "purge", "rewrite", "merge", "export", "import", "ban", "unban", "sync",
                                     "history"));
}

TEST(ManualTest, ManualCoversEveryCommandAndOption) {
    const std::string manual = qev::test::ReadBytes(QEVBAN_MANUAL);
    ASSERT_FALSE(manual.empty());
    for (const std::string& command : CommandsOfHelp()) {
        EXPECT_THAT(manual, HasSubstr(".B qevban " + command + "\n")) << command;  // the synopsis
        EXPECT_THAT(manual, HasSubstr(".BI \"" + command + " ")) << command;       // the description
        for (const std::string& option : OptionsOfHelp(command))
            EXPECT_THAT(manual, HasSubstr(RoffEscaped(option))) << command << " " << option;
    }
    for (const char* section : {".SH EXIT STATUS", ".SH TIME ZONES", ".SH STANDARD STREAMS"})
        EXPECT_THAT(manual, HasSubstr(section));
}

class CompletionTest : public CliTest {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "bash completion";
#endif
        if (std::string(QEVBAN_COMPLETION).empty()) GTEST_SKIP() << "no completion in this build";
        const std::string probe = "bash -c true >'" + PathOf("probe.txt") + "' 2>&1";
        if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "no bash";
    }
    // What the completion offers for the words of a command line, the last
    // being the word completed, run in the test's folder; sorted, one per line.
    std::string Complete(const std::vector<std::string>& words) {
        std::string script = "cd '" + PathOf("") + "'; source '" + std::string(QEVBAN_COMPLETION) + "'; COMP_WORDS=(";
        for (const std::string& word : words) script += " '" + word + "'";
        script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                  "; _qevban; printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
        qev::test::WriteBytes(dir_ / "complete.sh", script);
        const std::string command = "bash '" + PathOf("complete.sh") + "' >'" + PathOf("completed.txt") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return Read("completed.txt");
    }
    static std::string Lines(const std::set<std::string>& words) {
        std::string lines;
        for (const std::string& word : words) lines += word + "\n";
        return lines;
    }
};

TEST_F(CompletionTest, OffersEveryCommand) {
    const auto commands = CommandsOfHelp();
    std::set<std::string> expected(commands.begin(), commands.end());
    expected.insert("help");
    EXPECT_EQ(Complete({"qevban", ""}), Lines(expected));
}

TEST_F(CompletionTest, OffersTheOptionsOfEachCommand) {
    for (const std::string& command : CommandsOfHelp())
        EXPECT_EQ(Complete({"qevban", command, "file", "--"}), Lines(OptionsOfHelp(command))) << command;
}

struct ValueCase {
    std::vector<std::string> words;
    std::string offered;
};

// After an option that takes a value: list and log for --kind, files for a
// path, nothing for a number or free text (not the files of the folder).
// "help" is followed by a command.
TEST_F(CompletionTest, OffersValuesByTheOptionsKind) {
    Write("out.csv", "");
    Write("-x.csv", "");
    const ValueCase cases[] = {
        {{"qevban", "show", "--kind", ""}, "list\nlog\n"},
        {{"qevban", "purge", "--kind=l"}, "--kind=list\n--kind=log\n"},
        // As bash splits a word at "=": the cursor right after it, or after a letter.
        {{"qevban", "show", "--kind", "="}, "list\nlog\n"},
        {{"qevban", "show", "--kind", "=", "lo"}, "log\n"},
        {{"qevban", "export", "x.log", "--output", "=", "ou"}, "out.csv\n"},
        {{"qevban", "find", "--column", "=", ""}, "\n"},
        {{"qevban", "export", "x.log", "--output", "ou"}, "out.csv\n"},
        {{"qevban", "purge", "--output", "ou"}, "out.csv\n"},
        {{"qevban", "export", "x.log", "--output", "-"}, "-x.csv\n"},  // a file, though it looks like an option
        {{"qevban", "find", "--column", ""}, "\n"},
        {{"qevban", "show", "--json", "--now", ""}, "\n"},
        {{"qevban", "ban", "x.log", "1", "--for", ""}, "\n"},
        {{"qevban", "ban", "x.log", "1", "--admin", ""}, "\n"},
        {{"qevban", "help", ""}, "ban\nexport\nfind\nhistory\nimport\nmerge\npurge\nrewrite\nshow\nsync\nunban\n"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(Complete(c.words), c.offered) << testing::PrintToString(c.words);
}

// The zsh and fish completions offer each command with its summary and
// exactly the options of its help, --kind with its values; where the shell
// is installed, it reads the script without a syntax error.
TEST(ShellCompletionTest, ZshAndFishOfferEveryCommandAndOption) {
    if (std::string(QEVBAN_ZSH_COMPLETION).empty()) GTEST_SKIP() << "no completions in this build";
    const std::string zsh = qev::test::ReadBytes(QEVBAN_ZSH_COMPLETION);
    const std::string fish = qev::test::ReadBytes(QEVBAN_FISH_COMPLETION);
    for (const std::string& command : CommandsOfHelp()) {
        SCOPED_TRACE(command);
        const std::size_t at = zsh.find("\n        " + command + ") _arguments ");
        ASSERT_NE(at, std::string::npos);
        const std::string zshLine = zsh.substr(at + 1, zsh.find('\n', at + 1) - at - 1);
        const std::regex zshOption(R"('(--[a-z][a-z-]*))");
        std::set<std::string> zshOptions;
        for (auto it = std::sregex_iterator(zshLine.begin(), zshLine.end(), zshOption); it != std::sregex_iterator();
             ++it)
            zshOptions.insert((*it)[1]);
        EXPECT_EQ(zshOptions, OptionsOfHelp(command));
        EXPECT_THAT(zshLine, HasSubstr("'--kind=:kind:(list log)'"));
        EXPECT_THAT(zsh, HasSubstr("\n        '" + command + ":"));

        const std::string when = "complete -c qevban -n '__fish_seen_subcommand_from " + command + "' -l ";
        std::set<std::string> fishOptions;
        for (std::size_t line = fish.find(when); line != std::string::npos; line = fish.find(when, line + 1)) {
            const std::size_t name = line + when.size();
            fishOptions.insert("--" + fish.substr(name, fish.find_first_of(" \n", name) - name));
        }
        EXPECT_EQ(fishOptions, OptionsOfHelp(command));
        EXPECT_THAT(fish, HasSubstr(when + "kind -x -a 'list log'\n"));
        EXPECT_THAT(fish, HasSubstr("complete -c qevban -n __fish_use_subcommand -a " + command + " -d '"));
    }
    const std::pair<const char*, const char*> checks[] = {{"zsh", QEVBAN_ZSH_COMPLETION},
                                                          {"fish", QEVBAN_FISH_COMPLETION}};
    for (const auto& [shell, script] : checks) {
        const std::string probe = std::string(shell) + " -c true >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) continue;
        const std::string check = std::string(shell) + " -n '" + script + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << shell;
    }
}

}  // namespace
}  // namespace qev::cli::test
