// A journal knows its own file: its text keeps every field, and a file on
// the journal's inode that was born later, is of another generation, or
// (where neither can be told) changed after the journal, is never settled
// from it: its backup is set aside with one warning, and no later run
// meets it again.
#include "save_journal.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace qev {
namespace {

namespace fs = std::filesystem;
using save::FileIdentity;
using save::Journal;
using save::JournalFile;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(Journal, ItsTextKeepsEveryFieldAndAnEarlierVersionIsUnreadable) {
    const Journal known{{1, 2, 3, -5, 4294967295u, "/srv/a log\nwith a line break"}, {10, 11}, {12, 13}};
    const Journal unknown{{1, 2, 3, std::nullopt, std::nullopt, "/srv/log"}, {0, 0}, {1, 2}};
    for (const Journal& journal : {known, unknown}) {
        const auto read = save::ParseJournal(save::JournalText(journal));
        ASSERT_TRUE(read) << save::JournalText(journal);
        EXPECT_EQ(read->file.birth, journal.file.birth);
        EXPECT_EQ(read->file.generation, journal.file.generation);
        EXPECT_EQ(read->file.path, journal.file.path);
        EXPECT_EQ(save::JournalText(*read), save::JournalText(journal));
    }
    EXPECT_FALSE(
        save::ParseJournal("qevban backup journal 2\ndevice 1\ninode 2\nowner 3\nold 10 11\nnew 12 13\npath /srv/log"));
    std::string text = save::JournalText(known);
    text.replace(text.find("birth -5"), 8, "birth 5x");
    EXPECT_FALSE(save::ParseJournal(text)) << text;
}

TEST(Journal, TellsItsOwnFileFromALaterFileOnTheSameInode) {
    const FileIdentity then{7, 8, 1000, 500, 42, "/srv/qev_ban.log"};
    const std::int64_t written = 1000;
    struct Case {
        const char* name;
        FileIdentity journal;
        FileIdentity now;
        std::int64_t changed;
        JournalFile which;
    };
    auto with = [&](auto change) {
        FileIdentity file = then;
        change(file);
        return file;
    };
    const Case cases[] = {
        {"the very file, changed since", then, then, 2000, JournalFile::Its},
        {"another path", then, with([](FileIdentity& f) { f.path = "/srv/other.log"; }), 0, JournalFile::Another},
        {"another owner", then, with([](FileIdentity& f) { f.owner = 0; }), 0, JournalFile::Another},
        {"another inode", then, with([](FileIdentity& f) { f.inode = 9; }), 0, JournalFile::Another},
        {"born later", then, with([](FileIdentity& f) { f.birth = 600; }), 0, JournalFile::Later},
        {"another generation", then, with([](FileIdentity& f) { f.generation = 43; }), 0, JournalFile::Later},
        {"a birth known on one side, the same generation", with([](FileIdentity& f) { f.birth.reset(); }), then, 2000,
         JournalFile::Its},
        {"the same birth, no generation", then, with([](FileIdentity& f) { f.generation.reset(); }), 2000,
         JournalFile::Its},
        {"neither known, changed after the journal",
         with([](FileIdentity& f) { f.birth.reset(), f.generation.reset(); }), then, 2000, JournalFile::ChangedLater},
        {"neither known, unchanged since the journal",
         with([](FileIdentity& f) { f.birth.reset(), f.generation.reset(); }), then, 1000, JournalFile::Its},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Journal journal{c.journal, {1, 2}, {3, 4}};
        EXPECT_EQ(save::WhichFile(journal, c.now, c.changed, written), c.which);
    }
}

#ifndef _WIN32

ByteWriter Bytes(std::string text) {
    return [text](ByteSink& sink) -> std::optional<BanFileError> {
        if (!sink.Write(text)) return BanFileError::WriteFailed();
        return std::nullopt;
    };
}

std::optional<BanFileError> Cancelled() {
    return BanFileError::WriteFailed();
}

// The state folder of one test, set for the test's process while it lives.
class OwnStateFolder {
public:
    OwnStateFolder() : before_(std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "") {
        had_ = std::getenv("XDG_STATE_HOME") != nullptr;
        ::setenv("XDG_STATE_HOME", dir_.Path().c_str(), 1);
    }
    ~OwnStateFolder() {
        if (had_)
            ::setenv("XDG_STATE_HOME", before_.c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    fs::path Path() const { return dir_ / "qevban"; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempDir dir_;
    std::string before_;
    bool had_ = false;
};

// Replaces the value of a journal's field (a line "NAME VALUE").
std::string WithField(std::string text, const std::string& name, const std::string& value) {
    const std::size_t at = text.find("\n" + name + " ") + name.size() + 2;
    text.replace(at, text.find('\n', at) - at, value);
    return text;
}

std::string FieldOf(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("\n" + name + " ") + name.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
}

// A save in place of "new" over "old bytes" whose backup and journal are
// kept as they were just before the file was written, the journal changed
// by plant; then the file holds a later file's bytes (on its own inode, the
// file that the journal names). The next save must set the pair aside,
// with one warning, and never write the old bytes back; the control case,
// the journal unchanged, is a cut-short save and is settled.
TEST(SaveFile, AJournalOfAnEarlierFileOnTheSameInodeIsSetAside) {
    struct Case {
        const char* name;
        const char* field;   // changed in the journal; nothing: the journal as written
        const char* said;    // nothing: restored
        int journalAge = 0;  // seconds the journal is set back (or, below 0, forward)
    };
    const Case cases[] = {
        {"the journal as written: restored", nullptr, nullptr},
        {"born earlier", "birth", "its journal is of an earlier file on the same inode"},
        {"of another generation", "generation", "its journal is of an earlier file on the same inode"},
        {"neither known, the file changed after the journal", "neither",
         "the file changed after its journal was written", 3600},
        {"neither known, the journal newer than the change: restored", "neither", nullptr, -3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, kept;
        OwnStateFolder state;
        const fs::path path = dir / "qev_ban.log";
        WriteBytes(path, "old bytes");
        fs::create_hard_link(path, dir / "link");  // so that it is written in place
        SaveHooks keep;
        keep.beforeReplace = [&]() -> std::optional<BanFileError> {
            for (const auto& entry : fs::directory_iterator(state.Path()))
                fs::copy_file(entry.path(), kept / entry.path().filename().string());
            return Cancelled();
        };
        ASSERT_TRUE(SaveFile(path, Bytes("new"), keep));
        std::string stem;
        for (const auto& entry : fs::directory_iterator(kept.Path())) {
            const fs::path to = state.Path() / entry.path().filename();
            std::string text = ReadBytes(entry.path());
            if (entry.path().extension() == ".journal") {
                stem = entry.path().stem().string();
                const std::string field = c.field ? c.field : "";
                if ((field == "birth" || field == "generation") && FieldOf(text, field) == "-")
                    GTEST_SKIP() << "the file system of " << dir.Path() << " tells no " << field;
                if (field == "birth")
                    text = WithField(text, "birth", std::to_string(std::stoll(FieldOf(text, "birth")) - 1));
                if (field == "generation")
                    text = WithField(text, "generation", std::to_string(std::stoull(FieldOf(text, "generation")) + 1));
                if (field == "neither") text = WithField(WithField(text, "birth", "-"), "generation", "-");
            }
            WriteBytes(to, text);
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        }
        WriteBytes(path, "a later file");
        if (c.journalAge != 0) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            const struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_ctim.tv_sec - c.journalAge, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, (state.Path() / (stem + ".journal")).c_str(), times, 0), 0);
        }

        std::vector<std::string> notices;
        SaveHooks hooks;
        hooks.notice = [&](const std::string& line) { notices.push_back(line); };
        hooks.beforeReplace = Cancelled;
        EXPECT_TRUE(SaveFile(path, Bytes("newer"), hooks));
        ASSERT_EQ(notices.size(), 1u);
        if (c.said == nullptr) {
            EXPECT_NE(notices[0].find("its old bytes were restored"), std::string::npos) << notices[0];
            EXPECT_EQ(ReadBytes(path), "old bytes");
            EXPECT_EQ(state.Names(), std::vector<std::string>{stem + ".found"});
            continue;
        }
        const std::string backup = (state.Path() / (stem + ".backup")).string();
        const std::string said = path.string() + ": the backup " + backup + " was set aside as " + backup +
                                 ".set-aside, not restored: " + c.said;
        EXPECT_EQ(notices[0].substr(0, said.size()), said);
        EXPECT_EQ(ReadBytes(path), "a later file");
        EXPECT_EQ(state.Names(), (std::vector<std::string>{stem + ".backup.set-aside", stem + ".journal.set-aside"}));
        EXPECT_EQ(ReadBytes(state.Path() / (stem + ".backup.set-aside")), "old bytes");

        notices.clear();
        SaveHooks again;
        again.notice = hooks.notice;
        EXPECT_FALSE(SaveFile(path, Bytes("newer"), again));
        EXPECT_TRUE(notices.empty()) << notices[0];
        EXPECT_EQ(ReadBytes(path), "newer");
    }
}

#endif  // _WIN32

}  // namespace
}  // namespace qev
