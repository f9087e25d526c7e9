// The client settings qevban takes from MariaDB option files, read by
// qevban itself: only the [client] and [qevban] groups, only the keys
// below (user and host only to keep them out of messages: the address
// names both), every file (and every folder !includedir names) trusted as
// trusted_path.h says or refused. Nothing else an option file says is
// looked at, so none can choose code to load (plugin-dir, default-auth),
// turn on LOAD DATA LOCAL (local-infile) or run a statement (init-command).
// Messages name the file and the line, never a value.
#pragma once

#ifndef _WIN32

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qev::store {

struct ClientOptions {
    std::optional<std::string> user, password, host, socket;
    std::optional<unsigned> port;
    // TLS: the CA file or folder, the client's certificate and key, the
    // revocation lists, the ciphers and the protocol versions allowed.
    std::optional<std::string> sslCa, sslCapath, sslCert, sslKey, sslCrl, sslCrlpath, sslCipher, tlsVersion;
    // The file each key was last set by ("socket": "/root/.my.cnf").
    std::map<std::string, std::string> origin;
    // Every value read, for taking them out of the client library's words.
    std::vector<std::string> Values() const;
};

// Reads the file at path into options (a later file's value wins). A
// missing file is an error when mustExist, else read as empty. Throws
// StoreError(Unreachable) for a refused or malformed file.
void ReadOptionFile(const std::string& path, bool mustExist, ClientOptions& options);

// The options of the usual files: /etc/mysql/my.cnf (with what it
// includes), then ~/.my.cnf of the account qevban acts as.
void ReadUsualOptionFiles(ClientOptions& options);

}  // namespace qev::store

#endif
