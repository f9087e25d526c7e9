// A stand-in for a MariaDB server on a port of 127.0.0.1, as someone who
// answers the store's address would play it: it greets, optionally talks
// TLS with a certificate of its own, and then does one thing that a client
// must not go along with. It keeps every byte the client sent it (after
// TLS, the bytes inside), so that a test can look for the password or a
// file's bytes in them.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/ssl.h>

namespace qev::test {

enum class StandInPlay {
    AsksClearPassword,  // after the client's answer, switches to mysql_clear_password
    AsksPlugin,         // switches to the authentication plugin named pluginName
    AsksLocalFile,      // lets the client in, then answers its first statement with "send me localFile"
    GreetsByteByByte,   // sends its greeting one byte at a time, 200 ms apart
    NeverAnswers,       // lets the client in, then never answers a statement
    NeverLetsIn,        // takes the client's answer to its greeting, and says nothing more
    DeniesSchemaLock,   // lets the client in, takes its first statement, and answers GET_LOCK with 0
};

struct StandInSetup {
    StandInPlay play = StandInPlay::AsksClearPassword;
    // With both, TLS is offered and talked with this certificate and key.
    std::filesystem::path certificate, key;
    std::string pluginName;           // AsksPlugin
    std::filesystem::path localFile;  // AsksLocalFile
};

class StandInServer {
public:
    explicit StandInServer(StandInSetup setup);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    unsigned Port() const { return port_; }
    // Waits for the one client to be done, then: every byte it sent.
    std::string Received();
    // Whether the client got as far as the stand-in's move (the switch, the
    // file request, the statement), and whether the TLS handshake was made.
    bool Moved();
    bool TalkedTls();

private:
    void Serve();
    void Play(int fd);
    bool ReadPacket(std::string& payload, unsigned& sequence);
    bool WritePacket(const std::string& payload, unsigned sequence);
    bool ReadBytes(char* into, std::size_t count);
    bool WriteBytes(const char* from, std::size_t count);

    StandInSetup setup_;
    int listener_ = -1;
    int client_ = -1;
    unsigned port_ = 0;
    SSL_CTX* context_ = nullptr;
    SSL* tls_ = nullptr;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> moved_{false}, talkedTls_{false}, stopping_{false};
    std::thread thread_;
};

// A self-signed certificate and its key for name, made with openssl.
void MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& name);

}  // namespace qev::test
