#include "stand_in_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace qev::test {
namespace {

constexpr std::uint32_t kLongPassword = 0x1, kConnectWithDb = 0x8, kLocalFiles = 0x80, kProtocol41 = 0x200,
                        kSsl = 0x800, kTransactions = 0x2000, kSecureConnection = 0x8000, kMultiResults = 0x20000,
                        kPluginAuth = 0x80000;

void Put(std::string& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Greeting(bool tls) {
    std::string greeting(1, '\x0a');
    greeting += std::string("5.5.5-10.11.0-stand-in") + '\0';
    Put(greeting, 7, 4);     // the connection's id
    greeting += "abcdefgh";  // the challenge's first 8 bytes
    greeting += '\0';
    const std::uint32_t capabilities = kLongPassword | kConnectWithDb | kLocalFiles | kProtocol41 | kTransactions |
                                       kSecureConnection | kMultiResults | kPluginAuth | (tls ? kSsl : 0);
    Put(greeting, capabilities & 0xFFFF, 2);
    greeting += '\x2d';        // utf8mb4
    Put(greeting, 0x0002, 2);  // autocommit
    Put(greeting, capabilities >> 16, 2);
    greeting += static_cast<char>(21);
    greeting += std::string(10, '\0');
    greeting += std::string("ijklmnopqrst") + '\0';  // the challenge's other 12 bytes
    greeting += std::string("mysql_native_password") + '\0';
    return greeting;
}

std::string Ok() {
    std::string ok(1, '\0');
    ok += '\0';  // affected rows
    ok += '\0';  // last insert id
    Put(ok, 0x0002, 2);
    Put(ok, 0, 2);
    return ok;
}

// A string as the protocol sends it: its length in one byte (below 251), then it.
std::string Counted(const std::string& text) {
    return static_cast<char>(text.size()) + text;
}

// The packets of a result of one integer column and one row holding value.
std::vector<std::string> OneValue(const std::string& value) {
    std::string column = Counted("def") + Counted("") + Counted("") + Counted("") + Counted("v") + Counted("");
    column += '\x0c';
    Put(column, 0x3f, 2);  // binary
    Put(column, 21, 4);    // display width
    column += '\x08';      // a 64-bit integer
    Put(column, 0, 2);     // flags
    column += '\0';        // decimals
    Put(column, 0, 2);
    std::string eof(1, '\xfe');
    Put(eof, 0, 2);
    Put(eof, 0x0002, 2);
    return {std::string(1, '\x01'), column, eof, Counted(value), eof};
}

}  // namespace

void MakeSelfSignedCertificate(const std::filesystem::path& dir, const std::string& name) {
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=" + name +
                                "' -addext 'subjectAltName=DNS:" + name + "' -keyout '" + (dir / "key.pem").string() +
                                "' -out '" + (dir / "cert.pem").string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl cannot make a certificate");
}

StandInServer::StandInServer(StandInSetup setup) : setup_(std::move(setup)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the stand-in cannot listen");
    port_ = ntohs(address.sin_port);
    if (!setup_.certificate.empty()) {
        context_ = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(context_, setup_.certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, setup_.key.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("the stand-in cannot load its certificate");
    }
    thread_ = std::thread([this] { Serve(); });
}

StandInServer::~StandInServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    if (context_ != nullptr) SSL_CTX_free(context_);
}

std::string StandInServer::Received() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return received_;
}

bool StandInServer::Moved() {
    if (thread_.joinable()) thread_.join();
    return moved_;
}

bool StandInServer::TalkedTls() {
    if (thread_.joinable()) thread_.join();
    return talkedTls_;
}

void StandInServer::Serve() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    {
        std::lock_guard lock(mutex_);
        client_ = fd;
    }
    if (stopping_) ::shutdown(fd, SHUT_RDWR);
    Play(fd);
    if (tls_ != nullptr) SSL_free(tls_);
    std::lock_guard lock(mutex_);
    ::close(fd);
    client_ = -1;
}

void StandInServer::Play(int fd) {
    if (setup_.play == StandInPlay::GreetsByteByByte) {
        // Each byte well within any one read's limit; the whole far past the session's.
        std::string greeting;
        Put(greeting, static_cast<std::uint32_t>(Greeting(false).size()), 3);
        greeting += '\0';
        greeting += Greeting(false);
        for (std::size_t i = 0; i < greeting.size() && !stopping_; ++i) {
            if (::send(fd, &greeting[i], 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::string packet;
        unsigned sequence = 0;
        while (ReadPacket(packet, sequence)) {
        }
        return;
    }
    const bool tls = context_ != nullptr;
    std::string packet;
    unsigned sequence = 0;
    if (!WritePacket(Greeting(tls), 0) || !ReadPacket(packet, sequence)) return;
    // A client that asks for TLS sends only its capabilities first.
    if (tls && packet.size() == 32 && (static_cast<unsigned char>(packet[1]) & (kSsl >> 8)) != 0) {
        tls_ = SSL_new(context_);
        SSL_set_fd(tls_, fd);
        if (SSL_accept(tls_) != 1) return;
        talkedTls_ = true;
        if (!ReadPacket(packet, sequence)) return;
    }
    if (setup_.play == StandInPlay::NeverLetsIn) {
        moved_ = true;
    } else if (setup_.play == StandInPlay::AsksClearPassword || setup_.play == StandInPlay::AsksPlugin) {
        const std::string plugin =
            setup_.play == StandInPlay::AsksPlugin ? setup_.pluginName : std::string("mysql_clear_password");
        moved_ = true;
        if (!WritePacket("\xfe" + plugin + '\0', sequence + 1)) return;
    } else {
        if (!WritePacket(Ok(), sequence + 1) || !ReadPacket(packet, sequence)) return;
        moved_ = true;
        // The session's two settings, the schema's version (an older one),
        // and the schema lock, not got.
        if (setup_.play == StandInPlay::DeniesSchemaLock) {
            if (!WritePacket(Ok(), 1) || !ReadPacket(packet, sequence) || !WritePacket(Ok(), 1)) return;
            for (const char* value : {"1", "0"}) {
                if (!ReadPacket(packet, sequence)) return;
                unsigned next = 1;
                for (const std::string& reply : OneValue(value))
                    if (!WritePacket(reply, next++)) return;
            }
        }
        // The client's answer to "send me the file" is all that is waited for.
        if (setup_.play == StandInPlay::AsksLocalFile) {
            if (WritePacket("\xfb" + setup_.localFile.string(), 1)) ReadPacket(packet, sequence);
            return;
        }
    }
    // Whatever comes now is kept, until the client goes.
    while (ReadPacket(packet, sequence)) {
    }
}

bool StandInServer::ReadBytes(char* into, std::size_t count) {
    while (count > 0) {
        const long got =
            tls_ != nullptr ? SSL_read(tls_, into, static_cast<int>(count)) : ::recv(client_, into, count, 0);
        if (got <= 0) return false;
        {
            std::lock_guard lock(mutex_);
            received_.append(into, static_cast<std::size_t>(got));
        }
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool StandInServer::WriteBytes(const char* from, std::size_t count) {
    const long sent =
        tls_ != nullptr ? SSL_write(tls_, from, static_cast<int>(count)) : ::send(client_, from, count, MSG_NOSIGNAL);
    return sent == static_cast<long>(count);
}

bool StandInServer::ReadPacket(std::string& payload, unsigned& sequence) {
    unsigned char header[4];
    if (!ReadBytes(reinterpret_cast<char*>(header), 4)) return false;
    const std::size_t length = header[0] | (header[1] << 8) | (header[2] << 16);
    sequence = header[3];
    payload.assign(length, '\0');
    return length == 0 || ReadBytes(payload.data(), length);
}

bool StandInServer::WritePacket(const std::string& payload, unsigned sequence) {
    std::string packet;
    Put(packet, static_cast<std::uint32_t>(payload.size()), 3);
    packet += static_cast<char>(sequence & 0xFF);
    packet += payload;
    return WriteBytes(packet.data(), packet.size());
}

}  // namespace qev::test
