// The document's Save: it goes through the locked save or not at all. A file
// another program changed is asked about, before anything is written and
// again should it change before the replace; a lock held by another saver or
// a path the walk refuses is the save's error, and nothing is written.
#include "document_fixture.h"

#ifndef _WIN32
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "opened_file.h"
#include "save_backup.h"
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

// A save in place of three records over two was killed: its backup and
// journal are left, and the file holds what the kill left. The next Open
// settles it by what the file holds before reading, and says so; the table
// never shows half-written bytes.
TEST_F(SaveTest, AnOpenSettlesASaveCutShortAndSaysSo) {
    const std::string old = ListRecord(1, kRunning) + ListRecord(2, kRunning);
    const std::string next = ListRecord(1, kRunning) + ListRecord(2, kRunning) + ListRecord(3, kRunning);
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
    std::string stem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, old);
        {
            std::shared_ptr<OpenedFile> file;
            ASSERT_FALSE(OpenedFile::Open(path, {.regularOnly = true, .lock = true}, file));
            struct stat st {};
            ASSERT_EQ(::fstat(file->Fd(), &st), 0);
            stem = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
            ContentHash hash;
            hash.Feed(next);
            save::Backup backup;  // not removed: as a kill leaves it
            ASSERT_FALSE(backup.Make(file->Where(), file->Fd(), st, {next.size(), hash.Value()}));
        }
        WriteBytes(path, c.left);  // the same inode, as a write in place keeps it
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
    // The file as it was found is kept beside where the backup was.
    const auto state = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "qevban";
    for (const auto& entry : std::filesystem::directory_iterator(state))
        if (entry.path().string().find(stem) != std::string::npos) std::filesystem::remove(entry.path());
}
#endif

}  // namespace
}  // namespace qev::test
