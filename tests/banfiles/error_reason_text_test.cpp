// The words of every error reason: each code has both languages, with the
// same values in each, and the English is qevban's line as it always was.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "errno_text.h"
#include "error_reason_text.h"

namespace qev::test {
namespace {

// Sweeps every code below Reason::Count, comparing the two languages' templates and rendering each
// reason in both, then checks a table of whole sentences word for word. Placeholders reduces a
// template to the set of names in its braces, so the languages may order or repeat values
// differently but must use the same ones. FullyFilled supplies the values and causes for
// rendering, and HasCyrillic tells whether a template with words of its own was translated.
std::set<std::string> Placeholders(const std::string& words) {
    std::set<std::string> names;
    // Searching again from one past the brace finds the next one. "{0:bytes} of {0}" gives the
    // single name {0}, since the form after the colon is dropped and a set keeps no repeats.
    for (std::size_t open = words.find('{'); open != std::string::npos; open = words.find('{', open + 1))
        // "{0:bytes}" names value 0, with its counted word.
        names.insert(words.substr(open, words.find_first_of(":}", open) - open) + "}");
    return names;
}

// Every value a template can name, so that nothing stays unfilled.
ErrorReason FullyFilled(Reason code) {
    // None of the values contains a brace, so a '{' left in the rendered text comes from a
    // template that names something not supplied here.
    ErrorReason reason = SystemError(ENOENT, code, {"/srv/a", "/srv/b"});
    reason.causes = {Because(Reason::IsFolder), Because(Reason::OtherHardLinks)};
    return reason;
}

bool HasCyrillic(const std::string& text) {
    // Russian letters in UTF-8 start with the byte D0 or D1, so one such byte is enough and
    // nothing has to be decoded.
    return text.find("\xD0") != std::string::npos || text.find("\xD1") != std::string::npos;
}

TEST(ErrorReasonText, EveryCodeSaysTheSameValuesInBothLanguages) {
    // Codes run from 0 without gaps up to Count, so a code added before Count is swept without a
    // change here.
    for (int i = 0; i < static_cast<int>(Reason::Count); ++i) {
        const auto code = static_cast<Reason>(i);
        SCOPED_TRACE("reason " + std::to_string(i));
        const std::string english = ReasonTemplate(code, Language::English);
        const std::string russian = ReasonTemplate(code, Language::Russian);
        // ASSERT leaves the whole test at the first code without English words; the EXPECT checks
        // below let the sweep go on to later codes.
        ASSERT_FALSE(english.empty());
        EXPECT_EQ(Placeholders(english), Placeholders(russian)) << english << "\n" << russian;
        // Words of its own (not only values, a path or an option) are translated.
        std::string own = english;
        for (const std::string& name : Placeholders(english))
            for (std::size_t at; (at = own.find(name)) != std::string::npos;) own.erase(at, name.size());
        // A template of only "{0}" is empty by now and needs no translation. The rfind from
        // position 0 is a starts-with test: text that opens with an option name may be the same in
        // both languages.
        if (own.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos && own.rfind("--", 0) != 0) {
            EXPECT_TRUE(HasCyrillic(russian)) << russian;
        }
        for (const Language language : {Language::English, Language::Russian}) {
            const std::string text = ReasonText(FullyFilled(code), language);
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
            EXPECT_FALSE(text.empty());
        }
    }
}

TEST(ErrorReasonText, SaysNestedReasonsAndValuesInOneLanguage) {
    // The first case nests three deep, a folder, its group and the fix, and each level fills its
    // own values.
    struct Case {
        ErrorReason reason;
        const char* english;
        const char* russian;
    };
    // The sizes are picked for Russian counting: 300 takes "байт" but 302 takes "байта", while
    // English says "bytes" for both. In the write-back case EIO belongs to the outer reason and
    // ENOSPC to its cause, so the two must not change places.
    const Case cases[] = {
        {BecauseOf(
             Reason::InFolder,
             {BecauseOf(Reason::GroupMayWrite, {Because(Reason::FixFolder, {"chmod g-w", "/srv/game"})}, {"'staff'"})},
             {"/srv/game"}),
         "the folder /srv/game: its group 'staff' may write it, and who is in a group cannot be proven; chmod g-w "
         "/srv/game, or run qevban as the account: runuser -u ACCOUNT -- qevban ... (or qevban --as ACCOUNT ...)",
         "папка /srv/game: в неё может писать её группа 'staff', а кто в группе, доказать нельзя; chmod g-w "
         "/srv/game или запустите qevban от имени учётной записи: runuser -u ACCOUNT -- qevban ... (или qevban "
         "--as ACCOUNT ...)"},
        {Because(Reason::SizeLargerThanReadLimit, {"300", "200"}),
         "is 300 bytes, is larger than the read limit of 200 bytes; nothing was read",
         "в нём 300 байт, больше предела чтения в 200 байт; ничего не прочитано"},
        {Because(Reason::SizeLargerThanReadLimit, {"302", "21"}),
         "is 302 bytes, is larger than the read limit of 21 bytes; nothing was read",
         "в нём 302 байта, больше предела чтения в 21 байт; ничего не прочитано"},
        {ErrorReason{Reason::WritingBackFailedToo, {"/var/lib/qevban/x.backup"}, EIO, {SystemError(ENOSPC)}},
         "No space left on device; writing the old bytes back failed too (Input/output error); they are kept in "
         "/var/lib/qevban/x.backup",
         "Нет места на диске; вернуть старые байты тоже не удалось (Ошибка ввода-вывода); они сохранены в "
         "/var/lib/qevban/x.backup"},
        {SystemError(EACCES, Reason::CannotCreateInFolder, {"/srv"}),
         "Permission denied (cannot create a file in the folder /srv)",
         "Доступ запрещён (нельзя создать файл в папке /srv)"},
        {BecauseOf(Reason::NotRegularForStandardStreams, {Because(Reason::AFifo)}),
         "not a regular file (a FIFO); give - to use standard input or output",
         "не обычный файл (канал FIFO); для стандартного ввода или вывода укажите -"},
        // A value is never read as a placeholder itself.
        {Because(Reason::LinkCannotBeRead, {"/srv/{c0}{e}"}), "the link /srv/{c0}{e} cannot be read",
         "ссылку /srv/{c0}{e} нельзя прочитать"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReasonText(c.reason, Language::English), c.english);
        EXPECT_EQ(ReasonText(c.reason, Language::Russian), c.russian);
    }
    // A system error we have no words for is said in the system's.
    EXPECT_EQ(ReasonText(SystemError(EHOSTUNREACH), Language::Russian), ErrnoText(EHOSTUNREACH));
}

}  // namespace
}  // namespace qev::test
