// The document's Save: it goes through the locked save or not at all. A file
// another program changed is asked about, before anything is written and
// again should it change before the replace; a lock held by another saver or
// a path the walk refuses is the save's error, and nothing is written.
#include "document_fixture.h"

#include <cstdlib>
#include <optional>

#include "file_save.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace qev::test {
namespace {

constexpr std::int32_t kRunning = 40'000'000;

class SaveTest : public DocumentTest {
protected:
    void SetUp() override {
        path = Write("qev_ban.dat", ListRecord(1, kRunning) + ListRecord(2, kRunning));
        Open(path);
    }
    std::filesystem::path path;
};

TEST_F(SaveTest, SavesInPlaceAndUndoAfterwardsLeavesChangesUnsaved) {
    EditCaption(0, "10");
    ASSERT_TRUE(document.Save());
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(ReadBytes(path), ListRecord(10, kRunning) + ListRecord(2, kRunning));
    EXPECT_FALSE(document.Modified());
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(document.Modified());
    ASSERT_TRUE(document.Redo());
    EXPECT_FALSE(document.Modified());
}

// After a save the document expects the bytes it wrote: a change another
// program makes afterwards is asked about at the next save.
TEST_F(SaveTest, AChangeByAnotherProgramIsAskedAboutBeforeAndAfterASave) {
    struct Case {
        const char* name;
        bool saveFirst;
        Reply reply;
    };
    for (const Case c : {Case{"No", false, Reply::No}, Case{"Yes", false, Reply::Yes},
                         Case{"No after a save", true, Reply::No}}) {
        SCOPED_TRACE(c.name);
        Open(Write("qev_ban.dat", ListRecord(1, kRunning) + ListRecord(2, kRunning)));
        host.asked.clear();
        if (c.saveFirst) {
            EditCaption(0, "5");
            ASSERT_TRUE(document.Save());
        }
        EditCaption(1, "20");
        // Same size, other bytes: only their hash tells.
        const std::string theirs = ListRecord(3, kRunning) + ListRecord(4, kRunning);
        WriteBytes(path, theirs);
        host.replies = {c.reply};
        EXPECT_EQ(document.Save(), c.reply == Reply::Yes);
        EXPECT_EQ(host.asked, (std::vector<Question>{Question::ChangedOnDisk}));
        if (c.reply == Reply::Yes) {
            EXPECT_EQ(ReadBytes(path), ListRecord(1, kRunning) + ListRecord(20, kRunning));
            EXPECT_FALSE(document.Modified());
        } else {
            EXPECT_EQ(ReadBytes(path), theirs);
            EXPECT_TRUE(document.Modified());
        }
    }
}

TEST_F(SaveTest, RefusedRowsNoFileAndARefusedPathAreTheSavesErrorsAndWriteNothing) {
    EditCaption(1, "abc");
    EXPECT_FALSE(document.Save());
    ASSERT_EQ(host.told.size(), 1u);
    ASSERT_TRUE(host.told[0].error);
    EXPECT_EQ(host.told[0].error->kind, BanFileError::Kind::RefusedRow);
    EXPECT_EQ(host.told[0].error->row, 2);
    EXPECT_EQ(ReadBytes(path), ListRecord(1, kRunning) + ListRecord(2, kRunning));

    ScriptedHost fresh;
    EditorDocument unopened(fresh);
    EXPECT_FALSE(unopened.Save());
    ASSERT_EQ(fresh.told.size(), 1u);
    EXPECT_EQ(fresh.told[0].kind, Notice::Kind::CantSave);
    EXPECT_FALSE(fresh.told[0].error);

#ifndef _WIN32
    // A link that leads to itself: the walk refuses it, and no file appears.
    const auto loop = Write("loop.dat", ListRecord(1, kRunning));
    ASSERT_TRUE(document.Open(loop, loop.string()));
    std::filesystem::remove(loop);
    std::filesystem::create_symlink("loop.dat", loop);
    EditCaption(0, "9");
    host.told.clear();
    EXPECT_FALSE(document.Save());
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_EQ(host.told[0].kind, Notice::Kind::CantSave);
    ASSERT_TRUE(host.told[0].error);
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
    EXPECT_TRUE(document.Modified());
#endif
}

#ifndef _WIN32
// Another program (qevban) holds the save lock past the wait: the save
// fails with the lock's error, asks nothing and writes nothing.
TEST_F(SaveTest, ALockHeldByAnotherProcessStopsTheSave) {
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, '1');
    EditCaption(0, "10");
    document.saveLockWaitSeconds = 0;
    EXPECT_FALSE(document.Save());
    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);

    EXPECT_TRUE(host.asked.empty());
    ASSERT_EQ(host.told.size(), 1u);
    ASSERT_TRUE(host.told[0].error);
    EXPECT_EQ(host.told[0].error->reason.code, Reason::LockedBySaver) << host.told[0].error->Message();
    EXPECT_EQ(ReadBytes(path), ListRecord(1, kRunning) + ListRecord(2, kRunning));
    EXPECT_TRUE(document.Modified());
    // Once the lock is free, the same save goes through.
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(ReadBytes(path), ListRecord(10, kRunning) + ListRecord(2, kRunning));
}

#endif

// Points the savers' state folder (where backups go) at a folder of the
// test's own while it lives.
class ScopedStateFolder {
public:
    explicit ScopedStateFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(kName, old, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(kName, folder.c_str());
#else
        if (const char* old = std::getenv(kName)) old_ = old;
        setenv(kName, folder.c_str(), 1);
#endif
    }
    ~ScopedStateFolder() {
#ifdef _WIN32
        SetEnvironmentVariableW(kName, old_ ? old_->c_str() : nullptr);
#else
        old_ ? setenv(kName, old_->c_str(), 1) : unsetenv(kName);
#endif
    }
    ScopedStateFolder(const ScopedStateFolder&) = delete;
    ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

private:
#ifdef _WIN32
    static constexpr const wchar_t* kName = L"LOCALAPPDATA";
    std::optional<std::wstring> old_;
#else
    static constexpr const char* kName = "XDG_STATE_HOME";
    std::optional<std::string> old_;
#endif
};

// Leaves file as a save in place of next that a kill cut short, with left
// in it: the save's backup and journal, copied aside just before the file is
// written, are put back after it.
void LeaveASaveCutShort(const std::filesystem::path& file, const std::string& next, const std::string& left,
                        const std::filesystem::path& backups) {
    namespace fs = std::filesystem;
    const TempDir kept;
    const fs::path link = file.string() + ".second-link";
    fs::create_hard_link(file, link);  // so that the save writes in place
    SaveHooks copy;
    copy.beforeReplace = [&]() -> std::optional<BanFileError> {
        for (const auto& entry : fs::directory_iterator(backups))
            fs::copy_file(entry.path(), kept.Path() / entry.path().filename());
        return std::nullopt;
    };
    const ByteWriter write = [&](ByteSink& sink) -> std::optional<BanFileError> {
        if (!sink.Write(next)) return BanFileError::WriteFailed();
        return std::nullopt;
    };
    ASSERT_FALSE(SaveFile(file, write, copy));
    fs::remove(link);
    for (const auto& entry : fs::directory_iterator(kept.Path()))
        fs::copy_file(entry.path(), backups / entry.path().filename());
    WriteBytes(file, left);  // the same file, as a write in place keeps it
}

// A save in place of three records over two was killed. The next Open
// settles it by what the file holds before reading, and says so: the table
// never shows half-written bytes.
TEST_F(SaveTest, AnOpenSettlesASaveCutShortAndSaysSo) {
    const std::string old = ListRecord(1, kRunning) + ListRecord(2, kRunning);
    const std::string next = old + ListRecord(3, kRunning);
    const std::string appended = ListRecord(4, kRunning);
    struct Case {
        const char* name;
        std::string left;     // the file after the kill
        std::string settled;  // the file after the Open
        const char* said;
    };
    const Case cases[] = {
        {"cut while writing", ListRecord(9, kRunning), old, "the file as it was found is kept"},
        {"finished, then appended to", next + appended, next + appended, "had written the new bytes"},
    };
#ifndef _WIN32
    // A message waits for the user: by then the file's lock is let go and
    // the signals that end the program are no longer held.
    host.onTell = [this] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "told while the file is locked";
        ::close(fd);
        sigset_t held;
        ::sigprocmask(SIG_BLOCK, nullptr, &held);
        EXPECT_FALSE(sigismember(&held, SIGTERM)) << "told while SIGTERM is held";
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir state;
        const ScopedStateFolder scope(state.Path());
        WriteBytes(path, old);
        ASSERT_NO_FATAL_FAILURE(LeaveASaveCutShort(path, next, c.left, state / "qevban"));
        host.told.clear();
        Open(path);
        EXPECT_EQ(ReadBytes(path), c.settled);
        EXPECT_EQ(document.Table().ItemsCount(), static_cast<int>(c.settled.size() / 8));
        ASSERT_EQ(Told(), std::vector<Notice::Kind>{Notice::Kind::EarlierSave});
        EXPECT_NE(host.told[0].field.find(c.said), std::string::npos) << host.told[0].field;
        // Settled once: the next Open finds nothing to settle.
        host.told.clear();
        Open(path);
        EXPECT_TRUE(host.told.empty());
    }
}

}  // namespace
}  // namespace qev::test
