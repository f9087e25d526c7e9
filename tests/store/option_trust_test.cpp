// Option files, the files they include, CA files and sockets, set up as the
// game account would set them up for root's cron job, against whether
// qevban takes them. Run as root (CI): the cases own files by 'nobody' and
// by a uid without a passwd entry.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>

#include <gmock/gmock.h>

#include "acting_identity.h"
#include "store.h"
#include "store_test_support.h"

namespace qev::store {
namespace {

using testing::HasSubstr;

// The refusals are expected to say 'nobody', so the cases rely on passwd giving that name to this
// uid.
constexpr uid_t kNobody = 65534;
// The test asserts that passwd has no entry for this uid. With one, the refusal would have a name
// to show in place of "uid 4000123".
constexpr uid_t kNoPasswd = 4000123;

// The files of one case, in a temporary folder of root's.
class CaseFiles {
public:
    explicit CaseFiles(const std::filesystem::path& server) : server_(server) {}
    const test::TempDir& Dir() const { return dir_; }

    // A folder of owner's, 0755.
    std::filesystem::path Folder(const std::string& name, uid_t owner = kNobody) const {
        const auto path = dir_ / name;
        // A folder that already exists is no error. The mode is set afterwards by chmod, so the
        // umask has no say in it.
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0755);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        return path;
    }
    // The defaults give what qevban takes, a file of root's with mode 0600, so a case spells out
    // only what it changes.
    std::filesystem::path File(const std::filesystem::path& path, const std::string& text, mode_t mode = 0600,
                               uid_t owner = 0) const {
        // The mode is set by chmod after the write, since a umask applied at creation would alter
        // it: with 022, the 0620 of GroupMayWrite would become 0600 and the case would test
        // nothing.
        test::WriteBytes(path, text);
        ::chmod(path.c_str(), mode);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        return path;
    }
    // The private server's own option file: the user, the password and its socket.
    std::string ServerOptions() const { return test::ReadBytes(server_ / "client.cnf"); }
    // Cases about a link, a socket or a CA file pair it with this one, so that a refusal can only
    // come from the other part.
    std::filesystem::path GoodFile() const { return File(dir_ / "good.cnf", ServerOptions()); }
    // Leaves a socket's name in the file system with no process behind it. Binding creates the
    // name and closing the descriptor does not remove it, so a later connect finds the path but is
    // refused.
    std::filesystem::path Socket(const std::filesystem::path& path, uid_t owner) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a short fixed array. A path too long for it is cut here, and the chown of
        // the full path below then fails the expectation.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        return path;
    }

private:
    std::filesystem::path server_;
    test::TempDir dir_;
};

// The settings are a function because kCases is built when the program starts. The files are made
// only when the test body calls it, in that case's own folder.
struct TrustCase {
    const char* name;
    std::function<std::string(const CaseFiles&)> settings;  // after "?"
    const char* outcome;                                    // "": the store opens; else part of the refusal
    // An empty text checks nothing, as every string contains it. It is not looked at when the
    // store is to open.
    const char* fix;                                        // another part of it
    const char* account = "";                               // --as
};

std::string OptionFile(const std::filesystem::path& path) {
    return "option-file=" + path.string();
}

// Each refused case departs from a good setup in one respect, and its texts name that respect, so
// a refusal for another reason fails the test.
const TrustCase kCases[] = {
    {"RootsOwnFile", [](const CaseFiles& s) { return OptionFile(s.GoodFile()); }, "", ""},
    {"LinkInTheAccountsFolder",
     [](const CaseFiles& s) {
         // The link's target is root's own good file. What is refused is the folder holding the
         // link, whose owner could point the link elsewhere.
         const auto folder = s.Folder("game");
         std::filesystem::create_symlink(s.GoodFile(), folder / "my.cnf");
         return OptionFile(folder / "my.cnf");
     },
     "/game is 'nobody''s, not root's", "chown root"},
    {"LinkToAMissingName",
     [](const CaseFiles& s) {
         std::filesystem::create_symlink(s.Dir() / "missing.cnf", s.Dir() / "link.cnf");
         return OptionFile(s.Dir() / "link.cnf");
     },
     "link.cnf: no such file", ""},
    {"Fifo",
     [](const CaseFiles& s) {
         // A plain open of a FIFO for reading waits until a writer comes, and none does here. The
         // case expects a refusal instead of a wait.
         EXPECT_EQ(::mkfifo((s.Dir() / "fifo.cnf").c_str(), 0600), 0);
         return OptionFile(s.Dir() / "fifo.cnf");
     },
     "fifo.cnf: not a regular file", ""},
    {"TheAccountsFile",
     [](const CaseFiles& s) { return OptionFile(s.File(s.Dir() / "its.cnf", s.ServerOptions(), 0600, kNobody)); },
     "its owner is 'nobody', not root", "; chown root "},
    {"GroupMayWrite",
     [](const CaseFiles& s) { return OptionFile(s.File(s.Dir() / "group.cnf", s.ServerOptions(), 0620)); },
     "its group may write it; chown root ", "; chmod 600 "},
    {"RootsFileInTheAccountsFolder",
     [](const CaseFiles& s) { return OptionFile(s.File(s.Folder("game") / "my.cnf", s.ServerOptions())); },
     "/game is 'nobody''s, not root's", "chown root"},
    {"AccessListOfTheFolder",
     [](const CaseFiles& s) {
         // The folder is root's with mode 0755 before the access list is set, so its owner gives
         // no reason to refuse it.
         const auto folder = s.Folder("shared", 0);
         // The entry with kNobody grants 7, which is read 4, write 2 and execute 1. The write bit
         // is what the refusal must report.
         const std::string acl = test::AclBytes({{0x01, 7}, {0x02, 7, kNobody}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
         EXPECT_EQ(::setxattr(folder.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
         return OptionFile(s.File(folder / "my.cnf", s.ServerOptions()));
     },
     "its access list lets 'nobody' write it", "setfacl -b"},
    {"FolderOfAUidWithoutPasswdEntry",
     [](const CaseFiles& s) { return OptionFile(s.File(s.Folder("uid", kNoPasswd) / "my.cnf", s.ServerOptions())); },
     "/uid is uid 4000123's, not root's", "chown root"},
    {"AsTheAccount",
     [](const CaseFiles& s) {
         // Folder and file are both the account's, which is refused without an account, as in
         // TheAccountsFile. Here the run acts as 'nobody', so the same owner is accepted.
         return OptionFile(s.File(s.Folder("game") / "my.cnf", s.ServerOptions(), 0600, kNobody));
     },
     "", "", "nobody"},
    {"IncludeFromTheAccountsFolder",
     [](const CaseFiles& s) {
         // Both files are root's with mode 0600, and the including one lies in root's folder. Only
         // the folder of the included file is wrong, so the check has to follow the include.
         const auto included = s.File(s.Folder("game") / "inc.cnf", "[client]\n");
         return OptionFile(s.File(s.Dir() / "incl.cnf", s.ServerOptions() + "!include " + included.string() + "\n"));
     },
     "/game is 'nobody''s, not root's", "chown root"},
    {"SocketInTheAccountsFolder",
     [](const CaseFiles& s) {
         return "socket=" + s.Socket(s.Folder("game") / "s.sock", kNobody).string() + "&" + OptionFile(s.GoodFile());
     },
     "socket ", "/game is 'nobody''s, not root's"},
    {"SocketOfTheAccount",
     [](const CaseFiles& s) {
         // The folder is root's, unlike in the case before, so the refusal must come from the
         // owner of the socket itself.
         return "socket=" + s.Socket(s.Dir() / "s.sock", kNobody).string() + "&" + OptionFile(s.GoodFile());
     },
     "its owner is 'nobody', not root", "name the server's own socket"},
    {"SocketOfAnOptionFileIsNotShown",
     [](const CaseFiles& s) {
         // The folder's name is the word the test looks for in every error. The socket's path is a
         // value read from an option file, so the refusal may name that file but not the path.
         const auto socket = s.Socket(s.Folder("hidden-game") / "s.sock", kNobody);
         return OptionFile(s.File(s.Dir() / "sock.cnf", s.ServerOptions() + "[qevban]\nsocket=" + socket.string()));
     },
     "the socket that option file ", "names (socket=) is refused"},
    {"LibraryWordsWithoutOptionValues",
     [](const CaseFiles& s) {
         // Folder and socket are root's, so they pass the ownership checks and the connect itself
         // fails. The expected text has '…' where the path would stand.
         const auto socket = s.Socket(s.Folder("hidden-game", 0) / "s.sock", 0);  // nobody listens
         return OptionFile(s.File(s.Dir() / "dead.cnf", s.ServerOptions() + "[qevban]\nsocket=" + socket.string()));
     },
     "cannot connect: ", "socket '…'"},
    {"CaFileInTheAccountsFolder",
     [](const CaseFiles& s) {
         // The CA file is empty, yet the expected refusal is about its folder and not about its
         // contents.
         return "ca=" + s.File(s.Folder("game") / "ca.pem", "").string() + "&" + OptionFile(s.GoodFile());
     },
     "CA file ", "/game is 'nobody''s, not root's"},
};

class OptionTrustTest : public testing::TestWithParam<TrustCase> {};

TEST_P(OptionTrustTest, TakesOnlyWhatOnlyRootOrTheActingAccountCouldHavePut) {
    const TrustCase& c = GetParam();
    // Giving files to other uids by chown needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, as CI runs it";
    ASSERT_EQ(::getpwuid(kNoPasswd), nullptr);
    const auto server = test::MariadbDir();
    if (!server) {
        // In CI a missing server is a failure, since a skip there would let the whole suite pass
        // without testing anything.
        if (test::InCi()) FAIL() << "the private MariaDB server is not running";
        GTEST_SKIP() << "the private MariaDB server is not running (ctest starts it)";
    }
    const auto database = test::FreshDatabase();
    ASSERT_TRUE(database);
    // Kept until the end of the test, because the address holds paths into its folder.
    const CaseFiles setup(*server);
    const std::string address = "mysql://qev@localhost/" + *database + "?" + c.settings(setup);
    // Comes after the case's files are made, and a false result means the account was taken. An
    // empty name stands for a case without --as.
    ASSERT_FALSE(ChooseAccount(c.account));
    std::string error;
    try {
        StoreSettings settings;
        settings.timeoutSeconds = 30;
        OpenStore(address, settings);
    } catch (const StoreError& thrown) {
        error = thrown.what();
    }
    // Undoes the choice before the early return and the checks below, so that a later case in the
    // same process does not begin with this one's account.
    ChooseAccount("");
    // Success needs a branch of its own, because a search for the empty outcome would match any
    // refusal too.
    if (*c.outcome == '\0') {
        EXPECT_EQ(error, "");
        return;
    }
    EXPECT_THAT(error, HasSubstr(c.outcome));
    EXPECT_THAT(error, HasSubstr(c.fix));
    // Checked for every refusal, though only the two cases that put a socket in such a folder
    // could show the word.
    EXPECT_THAT(error, testing::Not(HasSubstr("hidden-game"))) << "a value of an option file was shown";
    EXPECT_THAT(error, testing::Not(HasSubstr(setup.ServerOptions().substr(setup.ServerOptions().find("password=")))));
}

// The case's name becomes part of the test's name, so it must be unique in kCases and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Setups, OptionTrustTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qev::store
