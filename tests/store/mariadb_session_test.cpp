// The MariaDB store's session against stand-in servers on 127.0.0.1 that
// try to get what they should not (the password in clear text, a local
// file, a plugin loaded, a run that never ends), and against the private
// servers with and without TLS.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "stand_in_server.h"
#include "store.h"
#include "store_test_support.h"

namespace qev::store {
namespace {

using test::StandInPlay;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kPassword = "Pw-7d3f91c2-never-sent";
constexpr const char* kFileBytes = "root-only-bytes-5a1e";

// What OpenStore threw, or "" when it opened the store.
std::string OpenError(const std::string& address, unsigned seconds = 30, std::string* note = nullptr) {
    try {
        StoreSettings settings;
        settings.timeoutSeconds = seconds;
        if (note) settings.note = [note](const std::string& text) { *note = text; };
        OpenStore(address, settings);
        return "";
    } catch (const StoreError& error) {
        return error.what();
    }
}

// An option file of root's (or the test account's), 0600, with the password.
std::filesystem::path PasswordFile(const test::TempDir& dir, const std::string& more = "") {
    const auto path = dir / "client.cnf";
    test::WriteBytes(path, std::string("[client]\npassword=") + kPassword + "\n" + more);
    ::chmod(path.c_str(), 0600);
    return path;
}

struct StandInCase {
    const char* name;
    StandInPlay play;
    bool tls;              // the stand-in offers TLS with a certificate of its own
    const char* settings;  // after the option file in the address
    unsigned seconds;      // --store-timeout
    const char* refusal;
    bool moves;  // the client gets as far as the stand-in's move
};

// Runs qevban with args (each in single quotes) and env; its exit status
// and what it printed.
std::pair<int, std::string> RunQevban(const std::string& env, const std::vector<std::string>& args) {
    std::string command = "env " + env + " '" + QEV_QEVBAN + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    char block[4096];
    for (std::size_t got; pipe && (got = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, got);
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class StandInTest : public testing::TestWithParam<StandInCase> {};

// Whatever the stand-in does, the password and the file stay here, and the
// session ends by its deadline.
TEST_P(StandInTest, GetsNoPasswordNoFileAndNoEndlessWait) {
    const StandInCase& c = GetParam();
    test::TempDir dir;
    test::StandInSetup setup;
    setup.play = c.play;
    setup.localFile = dir / "secret";
    test::WriteBytes(setup.localFile, kFileBytes);
    if (c.tls) {
        test::MakeSelfSignedCertificate(dir.Path(), "evil.invalid");
        setup.certificate = dir / "cert.pem";
        setup.key = dir / "key.pem";
    }
    test::StandInServer server(setup);
    const std::string address = "mysql://qev@127.0.0.1:" + std::to_string(server.Port()) +
                                "/bans?option-file=" + PasswordFile(dir).string() + c.settings;
    const std::string error = OpenError(address, c.seconds);
    EXPECT_THAT(error, HasSubstr(c.refusal));
    EXPECT_THAT(error, Not(HasSubstr(kPassword)));
    const std::string received = server.Received();
    EXPECT_THAT(received, Not(HasSubstr(kPassword)));
    EXPECT_THAT(received, Not(HasSubstr(kFileBytes)));
    EXPECT_EQ(server.Moved(), c.moves) << "the stand-in's move was not reached as expected";
    if (c.tls && c.moves) {
        EXPECT_TRUE(server.TalkedTls());
    }
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, StandInTest,
    testing::Values(
        StandInCase{"ClearTextPlain", StandInPlay::AsksClearPassword, false, "", 30, "not challenge-response", true},
        StandInCase{"ClearTextInTls", StandInPlay::AsksClearPassword, true, "", 30, "not challenge-response", true},
        StandInCase{"ClearTextTlsRequired", StandInPlay::AsksClearPassword, true, "&tls=required", 30,
                    "the server did not prove it is 127.0.0.1; nothing was sent", false},
        StandInCase{"PlainTlsRequired", StandInPlay::AsksClearPassword, false, "&tls=required", 30,
                    "the server did not prove it is 127.0.0.1; nothing was sent", false},
        StandInCase{"LocalFile", StandInPlay::AsksLocalFile, false, "", 30, "", true},
        StandInCase{"SchemaLockNotGot", StandInPlay::DeniesSchemaLock, false, "", 30,
                    "the schema lock qev_schema was not got within 60 s", true},
        StandInCase{"GreetingByteByByte", StandInPlay::GreetsByteByByte, false, "", 1,
                    "gave up after 1 s without the store's answer (--store-timeout SECONDS)", false},
        StandInCase{"NoWayInOverTls", StandInPlay::NeverLetsIn, true, "", 1,
                    "gave up after 1 s without the store's answer (--store-timeout SECONDS)", true},
        StandInCase{"NoAnswer", StandInPlay::NeverAnswers, false, "", 1,
                    "gave up after 1 s without the store's answer (--store-timeout SECONDS)", true}),
    [](const testing::TestParamInfo<StandInCase>& info) { return std::string(info.param.name); });

// plugin-dir and default-auth of an option file, and a server's switch to
// the plugin they name: the library loads plugins from its own folder
// only, and only challenge-response ones.
TEST(PluginTest, APluginPlantedThroughAnOptionFileNeverLoads) {
    test::TempDir dir;
    const auto plugins = dir / "plugins";
    std::filesystem::create_directories(plugins);
    std::filesystem::copy_file(QEV_MARKER_PLUGIN, plugins / "qev_marker.so");
    const auto marker = dir / "marker";
    test::StandInSetup setup;
    setup.play = StandInPlay::AsksPlugin;
    setup.pluginName = "qev_marker";
    test::StandInServer server(setup);
    const auto file =
        PasswordFile(dir, "plugin-dir=" + plugins.string() + "\ndefault-auth=qev_marker\n" +
                              "plugin_dir=" + plugins.string() + "\n[qevban]\nplugin-dir=" + plugins.string() + "\n");
    const auto [status, output] =
        RunQevban("QEV_PLUGIN_MARKER=" + marker.string(),
                  {"history", "1", "--store-timeout", "10", "--store",
                   "mysql://qev@127.0.0.1:" + std::to_string(server.Port()) + "/bans?option-file=" + file.string()});
    EXPECT_EQ(status, 2) << output;
    EXPECT_THAT(output, HasSubstr("not challenge-response"));
    EXPECT_TRUE(server.Moved());
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the planted plugin was loaded";
}

// The private servers: the first has no TLS, the second talks it with a
// certificate for 127.0.0.1 that the CA in its tls folder signed.
class TlsRequiredTest : public testing::Test {
protected:
    void SetUp() override {
        plain_ = test::MariadbDir();
        tls_ = test::MariadbTlsDir();
        if (!plain_ || !tls_) {
            if (test::InCi()) FAIL() << "the private MariaDB servers are not running";
            GTEST_SKIP() << "the private MariaDB servers are not running (ctest starts them)";
        }
    }

    std::string TlsAddress(const std::string& host, const std::string& database, const std::string& more) const {
        std::string port = test::ReadBytes(*tls_ / "port");
        port.erase(port.find_last_not_of(" \n") + 1);
        return "mysql://qev@" + host + ":" + port + "/" + database +
               "?tls=required&option-file=" + (*tls_ / "client.cnf").string() + more;
    }

    std::optional<std::filesystem::path> plain_, tls_;
};

TEST_F(TlsRequiredTest, ARunWithoutTlsIsRefusedAndWritesNothing) {
    const auto database = test::FreshDatabase();
    ASSERT_TRUE(database);
    const std::string error =
        OpenError("mysql://qev@localhost/" + *database + "?tls=required&socket=" + (*plain_ / "mysqld.sock").string() +
                  "&option-file=" + (*plain_ / "client.cnf").string());
    EXPECT_THAT(error, HasSubstr("tls=required: the server did not prove it is localhost; nothing was sent"));
    std::string tables;
    ASSERT_TRUE(test::RunMariadbSql(*database, "SHOW TABLES", &tables));
    EXPECT_EQ(tables, "") << "the store was made on a server that did not talk TLS";
}

TEST_F(TlsRequiredTest, ACertificateOfTheCaForTheHostIsTakenAndNoOther) {
    const auto database = test::FreshDatabase(tls_);
    ASSERT_TRUE(database);
    const std::string ca = "&ca=" + (*tls_ / "tls" / "ca.pem").string();
    std::string note;
    EXPECT_EQ(OpenError(TlsAddress("127.0.0.1", *database, ca), 30, &note), "");
    EXPECT_THAT(note, HasSubstr("encrypted ("));
    EXPECT_THAT(note, HasSubstr("the server's certificate verified for 127.0.0.1"));
    // The system's certificates do not vouch for the test CA's.
    EXPECT_THAT(OpenError(TlsAddress("127.0.0.1", *database, "")),
                HasSubstr("the server did not prove it is 127.0.0.1; nothing was sent"));
    // Its certificate names 127.0.0.1, not localhost (reached by its socket).
    EXPECT_THAT(OpenError(TlsAddress("localhost", *database, ca + "&socket=" + (*tls_ / "mysqld.sock").string())),
                HasSubstr("the server did not prove it is localhost; nothing was sent"));
}

}  // namespace
}  // namespace qev::store
