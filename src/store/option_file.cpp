/*
 * Reads option files of the my.cnf kind into ClientOptions. Reader::File splits a file into lines,
 * Line sorts them into includes, group headers and settings, and Set stores the known keys;
 * includes lead back to File, directly or through Folder. Values are stored as they are met, so a
 * later line or file replaces an earlier one, and origin remembers the file that won. Files and
 * folders pass WalkTrusted before they are read, and a refusal is thrown as a StoreError. Nothing
 * here is built on Windows.
 */
#include "option_file.h"

#ifndef _WIN32

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "acting_identity.h"
#include "descriptor.h"
#include "store_error.h"
#include "trusted_path.h"

namespace qev::store {
namespace {

// In bytes, for one file: 1 << 20 is 1048576.
constexpr std::size_t kMostBytes = 1 << 20;
// Counts the first file too, and ends a chain of files that include each other.
constexpr int kMostDepth = 10;

[[noreturn]] void Refuse(const std::string& why) {
    throw StoreError(StoreError::Code::Unreachable, why);
}

// One reading of a file and all it includes. options is the caller's and is filled in place, so a
// refusal halfway leaves what was stored before it.
struct Reader {
    ClientOptions& options;
    // The number of files open in the current chain; File raises it on entry and lowers it on a
    // normal return.
    int depth = 0;

    void File(const std::string& path, bool mustExist);
    void Folder(const std::string& path);
    void Line(const std::string& path, int number, std::string_view line, bool& inGroup);
    void Set(const std::string& path, const std::string& where, const std::string& key, std::string value);
};

std::string Trimmed(std::string_view text) {
    // A carriage return counts as blank, so lines that end in CR LF read the same as those that
    // end in LF.
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return "";
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(start, end - start + 1));
}

// A value as the server's own reader takes it: quotes stripped, escapes
// decoded, a comment after a space or tab cut off when it is not quoted.
std::string Value(std::string_view raw) {
    std::string text = Trimmed(raw);
    // Quotes go only as a matching pair around the whole value, and what is inside is not searched
    // for a comment: "a #b" in quotes stays a #b, without them it becomes a.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    else if (const std::size_t hash = text.find(" #"); hash != std::string::npos)
        text = Trimmed(text.substr(0, hash));
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const char c = text[++i];
        // After a backslash any other character stands for itself, which covers the doubled
        // backslash and escaped quotes: \s gives a space, \q gives q.
        value += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 'b' ? '\b' : c == 's' ? ' ' : c;
    }
    return value;
}

std::string ReadAll(const Descriptor& file, const std::string& path) {
    std::string bytes;
    char block[8192];
    for (;;) {
        const ssize_t got = ::read(file.Get(), block, sizeof block);
        if (got < 0) Refuse("option file " + path + ": cannot read it");
        if (got == 0) return bytes;
        bytes.append(block, static_cast<std::size_t>(got));
        // Checked after each block, so a huge or endless file costs at most one block beyond the
        // limit.
        if (bytes.size() > kMostBytes) Refuse("option file " + path + ": larger than 1 MiB");
    }
}

void Reader::File(const std::string& path, bool mustExist) {
    // A file that includes itself gets here an eleventh time and is refused. Refusals need not
    // lower depth again, as the exception ends the whole reading.
    if (++depth > kMostDepth) Refuse("option file " + path + ": included more than 10 deep");
    const TrustedName file = WalkTrusted(path, TrustedKind::OptionFile, "option file");
    // Absence alone is forgiven, and just for files that may be missing; one that exists but fails
    // the check is refused either way.
    if (file.result == TrustedName::Result::Missing && !mustExist) {
        --depth;
        return;
    }
    if (file.result != TrustedName::Result::Trusted) Refuse(file.why);
    // Reads through the descriptor the check returned, not by opening the path again, so the file
    // read is the file checked.
    const std::string bytes = ReadAll(Descriptor(file.fd), path);
    // Belongs to this file: an included file starts outside any group, and the including file is
    // still in its own group afterwards.
    bool inGroup = false;
    std::size_t start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        // A last line without a newline gives npos, cut down to the size. For "a\nb" the lines end
        // at 1 and 3, and start moves from 0 to 2 to 4, which ends the loop.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        Line(path, number, std::string_view(bytes).substr(start, end - start), inGroup);
        start = end + 1;
    }
    --depth;
}

// !includedir: its files ending in .cnf, in the order of their names.
void Reader::Folder(const std::string& path) {
    const TrustedName folder = WalkTrusted(path, TrustedKind::Folder, "option folder");
    // Unlike the file of an !include, a folder that does not exist is passed over.
    if (folder.result == TrustedName::Result::Missing) return;
    if (folder.result != TrustedName::Result::Trusted) Refuse(folder.why);
    // On success the listing owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* listing = ::fdopendir(folder.fd);
    if (listing == nullptr) {
        ::close(folder.fd);
        Refuse("option folder " + path + ": cannot list it");
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // The size test keeps out a file named just ".cnf".
        if (name.size() > 4 && name.ends_with(".cnf")) names.push_back(name);
    }
    ::closedir(listing);
    // readdir gives no fixed order, and the last value wins, so the sort decides which file
    // prevails. It compares bytes: "10.cnf" comes before "9.cnf".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) File(folder.path + "/" + name, true);
}

void Reader::Line(const std::string& path, int number, std::string_view raw, bool& inGroup) {
    const std::string line = Trimmed(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') return;
    // Goes into the refusals below in place of the line's text, which may hold a password.
    const std::string where = "option file " + path + ", line " + std::to_string(number);
    // Handled before the group test, so an include is followed whatever group it stands in.
    if (line.starts_with("!include ") || line.starts_with("!includedir ")) {
        const bool folder = line.starts_with("!includedir ");
        // The numbers are the lengths of the two words with "!" and the space: 12 for "!includedir
        // ", 9 for "!include ".
        const std::string target = Trimmed(std::string_view(line).substr(folder ? 12 : 9));
        if (target.empty()) Refuse(where + ": no path after !include");
        folder ? Folder(target) : File(target, true);
        return;
    }
    if (line.front() == '[') {
        if (line.back() != ']') Refuse(where + ": a group's name ends with ']'");
        const std::string group = Trimmed(std::string_view(line).substr(1, line.size() - 2));
        // Any other group's header switches reading off until the next header that matches.
        inGroup = group == "client" || group == "qevban";
        return;
    }
    if (line.front() == '!') Refuse(where + ": only !include and !includedir start with '!'");
    if (!inGroup) return;
    // The first '=' divides the line, so a value may contain more of them: password=a=b gives a=b.
    const std::size_t eq = line.find('=');
    std::string key = Trimmed(std::string_view(line).substr(0, eq));
    // Underscores become dashes before the prefix is tested, so loose_ssl_ca, loose-ssl-ca and
    // ssl_ca all end as ssl-ca.
    std::replace(key.begin(), key.end(), '_', '-');
    if (key.starts_with("loose-")) key = key.substr(6);
    if (eq == std::string::npos) return;  // a switch: none of ours takes one
    Set(path, where, key, Value(std::string_view(line).substr(eq + 1)));
}

void Reader::Set(const std::string& path, const std::string& where, const std::string& key, std::string value) {
    struct Key {
        const char* name;
        std::optional<std::string> ClientOptions::*into;
    };
    // Keys that are neither here nor "port" are ignored without an error, since the [client] group
    // is shared with other programs. A new text option needs a line here and one in
    // ClientOptions::Values, or its value could show up in error messages.
    static const Key kKeys[] = {
        {"user", &ClientOptions::user},
        {"password", &ClientOptions::password},
        {"host", &ClientOptions::host},
        {"socket", &ClientOptions::socket},
        {"ssl-ca", &ClientOptions::sslCa},
        {"ssl-capath", &ClientOptions::sslCapath},
        {"ssl-cert", &ClientOptions::sslCert},
        {"ssl-key", &ClientOptions::sslKey},
        {"ssl-crl", &ClientOptions::sslCrl},
        {"ssl-crlpath", &ClientOptions::sslCrlpath},
        {"ssl-cipher", &ClientOptions::sslCipher},
        {"tls-version", &ClientOptions::tlsVersion},
    };
    if (key == "port") {
        unsigned port = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        // The whole value has to be a number: "3306x" stops early at the x, "-1" does not parse as
        // unsigned, and 70000 parses but is out of range.
        if (error != std::errc() || end != value.data() + value.size() || port == 0 || port > 65535)
            Refuse(where + ": port must be a number from 1 to 65535");
        options.port = port;
        // Lets a later refusal name the file a value came from without showing the value.
        options.origin[key] = path;
        return;
    }
    for (const Key& known : kKeys) {
        if (key != known.name) continue;
        options.*known.into = std::move(value);
        options.origin[key] = path;
    }
}

}  // namespace

std::vector<std::string> ClientOptions::Values() const {
    std::vector<std::string> values;
    // Used to blank these values out of the library's messages, so empty ones are left out. The
    // port is not among them.
    for (const auto* value : {&user, &password, &host, &socket, &sslCa, &sslCapath, &sslCert, &sslKey, &sslCrl,
                              &sslCrlpath, &sslCipher, &tlsVersion})
        if (*value && !(*value)->empty()) values.push_back(**value);
    return values;
}

void ReadOptionFile(const std::string& path, bool mustExist, ClientOptions& options) {
    // A new Reader starts at depth 0, while options keeps what earlier calls stored.
    Reader{options}.File(path, mustExist);
}

void ReadUsualOptionFiles(ClientOptions& options) {
    // The system's file comes first, so the account's own file read after it overrides it key by
    // key.
    ReadOptionFile("/etc/mysql/my.cnf", false, options);
    // The home folder comes from the account database, not from the HOME variable. Without an
    // entry, or with a home that is not an absolute path, the system's file is the only one read.
    const struct passwd* account = ::getpwuid(StartingUid());
    if (account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/')
        ReadOptionFile(std::string(account->pw_dir) + "/.my.cnf", false, options);
}

}  // namespace qev::store

#endif
