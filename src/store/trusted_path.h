// The files and sockets the MariaDB store reaches by a name that an address
// or an option file gives: option files, the folders they include, TLS
// files and sockets. Whoever may change a name on the way could hand qevban
// their own: an option file choosing the server and the TLS files, a CA
// that vouches for any server, a socket that takes the password. So every
// folder on the way, and every link, must be changeable by nobody but root
// and the account qevban acts as (--as, else the process's own), and what
// the name holds must be owned by one of them and writable by nobody else.
// A name in a sticky folder counts as its owner's. Nothing is opened in a
// way that could wait: a FIFO or device is refused from its lstat.
#pragma once

#ifndef _WIN32

#include <string>

namespace qev::store {

enum class TrustedKind {
    OptionFile,  // a regular file, opened for reading
    TlsFile,     // a regular file the client library opens itself
    Folder,      // a folder of option files (!includedir), opened for reading
    Socket,      // a Unix socket the client library connects to
};

struct TrustedName {
    enum class Result { Trusted, Missing, Refused } result = Result::Refused;
    std::string why;   // Refused or Missing: the message, naming the path and the fix
    std::string path;  // Trusted: the path with every link resolved
    int fd = -1;       // Trusted OptionFile or Folder: the caller's to close
};

// Walks path from the root folder (a relative path from the current
// folder), one name at a time, as described above. what names the path in
// messages ("option file", "CA file", "socket").
TrustedName WalkTrusted(const std::string& path, TrustedKind kind, const std::string& what);

}  // namespace qev::store

#endif
