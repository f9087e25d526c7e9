/*
 * Splits a store address into its parts and refuses whatever it does not recognise.
 * ParseStoreAddress picks the kind by prefix; a mysql address goes to ParseMysql, which hands the
 * part after '?' to ParseQuery. Every refusal goes through Bad, which throws, so the code after a
 * check can rely on it. Nothing here opens a file or a connection.
 */
#include "store_address.h"

#include <charconv>

#include "store_error.h"

namespace qev::store {
namespace {

[[noreturn]] void Bad(std::string_view address, const std::string& why) {
    throw StoreError(StoreError::Code::BadAddress, "store address '" + std::string(address) + "': " + why);
}

// "KEY=VALUE&..." after the '?'.
void ParseQuery(std::string_view address, std::string_view query, MysqlAddress& mysql) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // For "tls=required&socket=/s", amp is 12: the pair is the first 12 characters and 13 are
        // removed. The last pair has no '&' and empties the query, which ends the loop.
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        // Only the first '=' splits, so a value may contain more. A key given twice keeps its last
        // value.
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        const std::string value(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (key == "tls" && value == "required")
            mysql.tlsRequired = true;
        else if (key == "socket" && !value.empty())
            mysql.socket = value;
        else if (key == "option-file" && !value.empty())
            mysql.optionFile = value;
        else if (key == "password")
            Bad(address, "no password in the address; put it in a [client] option file");
        else
            Bad(address, "unknown setting '" + std::string(pair) + "' (tls=required, socket=PATH, option-file=PATH)");
    }
}

// "qev@db:3307/bans" gives user qev, host db, port 3307 and database bans.
MysqlAddress ParseMysql(std::string_view address, std::string_view rest) {
    MysqlAddress mysql;
    const std::size_t question = rest.find('?');
    // The query is cut off before the search for '/', since a socket or option-file path has
    // slashes of its own.
    if (question != std::string_view::npos) ParseQuery(address, rest.substr(question + 1), mysql);
    rest = rest.substr(0, question);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size()) Bad(address, "no database after the host");
    mysql.database = rest.substr(slash + 1);
    std::string_view authority = rest.substr(0, slash);
    // The last '@' divides user from host, so a user name may itself contain one.
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos || at == 0) Bad(address, "no USER@ before the host");
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos)
        Bad(address, "no password in the address; put it in a [client] option file");
    mysql.user = user;
    std::string_view host = authority.substr(at + 1);
    const std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos && host.find(']') == std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), mysql.port);
        // The whole text must be digits: "3307x" stops early and an empty port fails. 0 is refused
        // because it stands for the library's default.
        if (error != std::errc() || end != port.data() + port.size() || mysql.port == 0 || mysql.port > 65535)
            Bad(address, "the port must be a number from 1 to 65535");
        host = host.substr(0, colon);
    }
    if (host.empty()) Bad(address, "no host");
    mysql.host = host;
    return mysql;
}

}  // namespace

// On return exactly one of sqlite and mysql is set, and OpenStore relies on that when it
// dereferences mysql.
StoreAddress ParseStoreAddress(std::string_view address) {
    StoreAddress parsed;
    if (address.starts_with("sqlite:")) {
        const std::string_view path = address.substr(7);
        if (path.empty()) Bad(address, "no path after sqlite:");
        parsed.sqlite = SqliteAddress{std::string(path)};
    } else if (address.starts_with("mysql://")) {
        parsed.mysql = ParseMysql(address, address.substr(8));
    } else {
        Bad(address, "it must start with sqlite: or mysql://");
    }
    return parsed;
}

}  // namespace qev::store
