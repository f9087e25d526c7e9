// Saving beside a running server: links stay links, hard links and owners
// survive, devices and FIFOs are written as streams, failures leave the old
// bytes, and a read can tell whether the file changed since.
#include "file_save.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#endif

#include <algorithm>
#include <filesystem>

#include "file_io.h"
#include "test_support.h"

namespace qev {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

#ifndef _WIN32

// Runs SaveFile on real files in fresh temporary folders, then checks ChangeSinceRead and
// ContentHash. Bytes makes the writer that SaveFile calls with its sink; an empty optional means
// success, so ASSERT_FALSE around a save asserts that it worked. Tests choose the route by the
// file's names: a second hard link forces writing in place, otherwise the file is replaced by
// rename. Names and StatOf then show leftover temporary files, changed modes and changed inodes.
// The save tests need POSIX calls and are left out on Windows.
ByteWriter Bytes(std::string text) {
    // The text is captured by copy, so the writer stays valid after the argument is gone.
    return [text](ByteSink& sink) -> std::optional<BanFileError> {
        if (!sink.Write(text)) return BanFileError::WriteFailed();
        return std::nullopt;
    };
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets callers compare with a fixed list, which must
    // itself be in sorted order.
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const fs::path& path) {
    // lstat does not follow a final link, so a link is reported as itself. On failure the test is
    // marked failed and the zeroed struct is returned.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(SaveFile, FollowsEveryLinkAndKeepsTheLinks) {
    TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directory_symlink("real", dir / "folderlink");
    WriteBytes(dir / "real" / "qev_ban.log", "old");
    fs::create_symlink("folderlink/qev_ban.log", dir / "first");
    fs::create_symlink(dir / "first", dir / "second");  // a chain, relative and absolute
    fs::create_symlink("real/new.log", dir / "dangling");

    // The path goes from second to first, then through folderlink into real. A relative target is
    // resolved from the folder that holds the link, not from the working directory.
    ASSERT_FALSE(SaveFile(dir / "second", Bytes("new")));
    EXPECT_EQ(ReadBytes(dir / "real" / "qev_ban.log"), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "first"));
    EXPECT_TRUE(fs::is_symlink(dir / "second"));
    EXPECT_TRUE(fs::is_symlink(dir / "folderlink"));

    // A link to a file not yet there makes the file, and stays a link.
    ASSERT_FALSE(SaveFile(dir / "dangling", Bytes("made")));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(ReadBytes(dir / "real" / "new.log"), "made");
    // The exact list also proves that no temporary file stayed beside the target.
    EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"new.log", "qev_ban.log"}));
}

TEST(SaveFile, ALinkLoopIsAnError) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    const auto error = SaveFile(dir / "a", Bytes("x"));
    ASSERT_TRUE(error);
    // The loop must end in the system's own error number, not in a general write failure.
    EXPECT_EQ(error->reason.code, Reason::System) << error->Message();
    EXPECT_EQ(error->reason.system, ELOOP) << error->Message();
}

TEST(SaveFile, KeepsModeOwnerAndHardLinks) {
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Giving a file to another owner needs root, so ownership is set and checked only then; the
    // mode is checked for everyone.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_FALSE(SaveFile(path, Bytes("new")));
    struct stat st = StatOf(path);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    // A second name for the file: both see the new bytes, one inode.
    fs::create_hard_link(path, dir / "other-name");
    // A rename would put a new inode under this name and leave other-name with the old bytes, so
    // the same inode proves the save was made in place.
    const ino_t inode = StatOf(path).st_ino;
    ASSERT_FALSE(SaveFile(path, Bytes("newer")));
    EXPECT_EQ(ReadBytes(dir / "other-name"), "newer");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"other-name", "qev_ban.log"}));
}

TEST(SaveFile, ANewFileGetsTheUsualModeAndTheTemporaryFileIsPrivate) {
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    // With the mask fixed at 022 a usual new file gets 0666 without 022, which is 0644, whatever
    // mask the tests run under. The mask belongs to the whole process, so it is restored before
    // the first ASSERT can leave the test.
    const mode_t mask = ::umask(022);
    std::vector<mode_t> seen;
    // The target does not exist yet while the writer runs, so the one entry it can see is the
    // temporary file.
    const auto status = SaveFile(path, [&](ByteSink& sink) -> std::optional<BanFileError> {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            seen.push_back(StatOf(entry.path()).st_mode & 07777);
        sink.Write("x");
        return std::nullopt;
    });
    ::umask(mask);
    ASSERT_FALSE(status);
    // Comparing the whole vector checks the count as well: exactly one file, with mode 0600 while
    // it is being written.
    EXPECT_EQ(seen, std::vector<mode_t>{0600});
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u);
}

// Written in place (a second hard link forces it), a failure part-way puts
// the old bytes back.
TEST(SaveFile, AFailureInPlaceWritesTheOldBytesBack) {
    TempDir dir;
    const fs::path path = dir / "qev_ban.log";
    WriteBytes(path, "old bytes");
    fs::create_hard_link(path, dir / "link");
    // The partial text has 15 bytes and the old one 9, so putting the bytes back must also restore
    // the length, or a tail of the new text would remain.
    const auto error = SaveFile(path, [](ByteSink& sink) -> std::optional<BanFileError> {
        sink.Write("half of the new");
        return BanFileError::WriteFailed();
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(ReadBytes(path), "old bytes");
    EXPECT_EQ(ReadBytes(dir / "link"), "old bytes");
}

TEST(SaveFile, AHookErrorCancelsTheSaveEitherWay) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        TempDir dir;
        const fs::path path = dir / "qev_ban.log";
        WriteBytes(path, "old");
        if (inPlace) fs::create_hard_link(path, dir / "link");
        SaveHooks hooks;
        // The hook's error must come back from SaveFile unchanged; its reason is set to one that a
        // plain write failure would not carry, so the check below can tell them apart.
        hooks.beforeReplace = [] {
            BanFileError e = BanFileError::WriteFailed();
            e.reason = Because(Reason::KeptChanging);
            return std::optional<BanFileError>(e);
        };
        const auto error = SaveFile(path, Bytes("new"), hooks);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason.code, Reason::KeptChanging);
        EXPECT_EQ(ReadBytes(path), "old");
        // In place, the file and its second link remain; by rename, only the file. One more name
        // would be a temporary file left by the cancelled save.
        EXPECT_EQ(Names(dir.Path()).size(), inPlace ? 2u : 1u);
    }
}

// A FIFO, a pipe named through the process's own descriptor links (as
// /dev/stdout names standard output) or a device node of our own (never the
// system's) could keep a save or a read waiting for ever: each is refused at
// once and left as it is.
TEST(SaveFile, RefusesAnythingButARegularFileAndLeavesIt) {
    TempDir dir;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const fs::path fifo = dir / "pipe.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::pair<fs::path, std::string>> nodes = {{fifo, "a FIFO"},
                                                           {"/proc/self/fd/" + std::to_string(ends[1]), "a FIFO"}};
    // Making a device node needs root. It is reached through a link, so the kind must be judged by
    // the link's target.
    if (geteuid() == 0) {
        const fs::path node = dir / "zero";
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        fs::create_symlink(node, dir / "out.log");
        nodes.emplace_back(dir / "out.log", "a device");
    }
    for (const auto& [node, kind] : nodes) {
        SCOPED_TRACE(node.string());
        const auto saved = SaveFile(node, Bytes("gone"));
        ASSERT_TRUE(saved);
        EXPECT_NE(saved->Message().find(kind), std::string::npos) << saved->Message();
        // The callback fails the test if even one block is delivered, so a refusal that comes
        // after reading does not pass.
        const auto read = ReadFileBlocks(node, [](std::string_view) { FAIL() << "it was read"; });
        ASSERT_TRUE(read);
        EXPECT_NE(read->Message().find(kind), std::string::npos) << read->Message();
    }
    ::close(ends[0]);
    ::close(ends[1]);
    // A save by rename would have left a regular file under this name.
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

// Processes that save in place at the same moment, into a state folder not
// made yet: each makes the folders it finds missing, and one that another
// made meanwhile is taken, not an error. Each round starts every process at
// once (they wait for a pipe to close).
TEST(SaveFile, SavesInPlaceThatStartTogetherAllMakeTheStateFolder) {
    constexpr int kRounds = 20;
    constexpr int kProcesses = 8;
    const char* before = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may overwrite or free what getenv pointed to; the old
    // pointer is later only compared with null.
    const std::string kept = before != nullptr ? before : "";
    for (int round = 0; round < kRounds; ++round) {
        // A new folder each round makes the state folder missing again, so every round repeats the
        // race to create it.
        TempDir dir;
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        for (int i = 0; i < kProcesses; ++i) {
            WriteBytes(dir / std::to_string(i), "old");
            // The second link forces the save in place. Each process has a file of its own, so the
            // state folder is what they compete for.
            fs::create_hard_link(dir / std::to_string(i), dir / (std::to_string(i) + ".link"));
        }
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> savers;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = ::fork();
            // The child must close its copy of the write end, or its own read would never see the
            // end of the pipe. It leaves by _exit, so the TempDir destructor does not run and
            // remove the folder under the other processes.
            if (pid == 0) {
                ::close(start[1]);
                char byte;
                (void)::read(start[0], &byte, 1);
                const auto error = SaveFile(dir / std::to_string(i), Bytes("new"));
                // A test failure recorded in the child would not reach the parent, so the message
                // goes to stderr and the result into the exit code.
                if (error) std::fprintf(stderr, "%s\n", error->Message().c_str());
                ::_exit(error ? 1 : 0);
            }
            savers.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        int failed = 0;
        for (const pid_t pid : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // A child killed by a signal counts as failed too, not only one with a nonzero exit
            // code.
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(failed, 0) << "round " << round;
        for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(ReadBytes(dir / std::to_string(i)), "new");
    }
    // A variable that was unset is removed again, not set to an empty string.
    if (before != nullptr)
        ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

#endif  // _WIN32

TEST(ChangeSinceRead, TellsAnAppendFromAnyOtherChange) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        FileChange expected;
    };
    // Size alone does not decide: two cases grow from 14 to 21 bytes, but only the one whose first
    // 14 bytes are unchanged is an append. Rewriting the same bytes is no change, while a copy
    // with the same bytes under the same name is.
    const Case cases[] = {
        {"untouched", [](const fs::path&) {}, FileChange::None},
        {"rewritten with the same bytes", [](const fs::path& p) { WriteBytes(p, "line 1\nline 2\n"); },
         FileChange::None},
        {"appended", [](const fs::path& p) { WriteBytes(p, "line 1\nline 2\nline 3\n"); }, FileChange::Appended},
        {"rewritten with other bytes of the same size",
         [](const fs::path& p) {
             // The time is moved on by a second because a rewrite of the same size could otherwise
             // fall within the clock's resolution and keep the old time.
             const auto before = fs::last_write_time(p);
             WriteBytes(p, "line X\nline 2\n");
             fs::last_write_time(p, before + std::chrono::seconds(1));
         },
         FileChange::Other},
        {"rewritten longer", [](const fs::path& p) { WriteBytes(p, "line X\nline 2\nline 3\n"); }, FileChange::Other},
        {"shrunk", [](const fs::path& p) { WriteBytes(p, "line 1\n"); }, FileChange::Other},
        {"removed", [](const fs::path& p) { fs::remove(p); }, FileChange::Other},
        {"replaced by a copy",
         [](const fs::path& p) {
             WriteBytes(p.string() + ".new", "line 1\nline 2\n");
             // The rename puts a different file under the name, though its bytes are the same.
             fs::rename(p.string() + ".new", p);
         },
         FileChange::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "qev_ban.log";
        WriteBytes(path, "line 1\nline 2\n");
        ReadInfo read;
        ASSERT_FALSE(ReadFileBlocks(
            path, [](std::string_view) {}, &read, true));
        // Two lines of 7 bytes each; this is the length an append has to leave untouched.
        EXPECT_EQ(read.bytes, 14u);
        c.change(path);
        EXPECT_EQ(ChangeSinceRead(path, read), c.expected);
    }
}

TEST(ContentHash, DependsOnTheBytesNotOnHowTheyAreCut) {
    // Longer than three stripes of 32 bytes, and not a whole number of them.
    const std::string text =
        "_!ya_!zaName_!zb_!za1001_!zb_!yb\r\n and more than eight bytes, _!ya_!zaName_!zb_!za1002_!zb_!yb\r\n";
    ContentHash whole;
    whole.Feed(text);
    // Both ends are included, so the first and the last cut feed an empty piece, which must not
    // alter the value.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        ContentHash parts;
        parts.Feed(std::string_view(text).substr(0, cut));
        parts.Feed(std::string_view(text).substr(cut));
        EXPECT_EQ(parts.Value(), whole.Value()) << cut;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        // Flipping the lowest bit changes one byte at a time, so a position that the hash skipped
        // would show up here.
        changed[at] ^= 1;
        ContentHash other;
        other.Feed(changed);
        EXPECT_NE(other.Value(), whole.Value()) << at;
    }
    ContentHash shorter;
    shorter.Feed(std::string_view(text).substr(0, text.size() - 1));
    EXPECT_NE(shorter.Value(), whole.Value());
}

// The journals of saves in place hold these hashes: a change of the values
// must come with a new journal version (save_journal.cpp).
TEST(ContentHash, KeepsItsValues) {
    ContentHash none;
    // Fixed constants catch a changed algorithm that would still pass the test above, which only
    // compares hashes with each other. The value with nothing fed is fixed too.
    EXPECT_EQ(none.Value(), 0x4ae8fdbd8326f0c3u);
    ContentHash text;
    text.Feed("_!ya_!zaName_!zb_!za1001_!zb_!yb\r\n and more than eight bytes");
    EXPECT_EQ(text.Value(), 0xa4226f0b58f52a7eu);
}

}  // namespace
}  // namespace qev
