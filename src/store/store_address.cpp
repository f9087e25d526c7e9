/*
 * Turns a store address into its parts, or throws StoreError with code BadAddress at the first
 * thing it can't accept. ParseStoreAddress picks the parser by prefix; a mysql address is cut at
 * its raw delimiters first, and each piece is percent-decoded only afterwards, so an escaped
 * delimiter never moves a cut. Every refusal goes through Bad, which shows the address as
 * ShownAddress renders it. HoldsPassword is shared by the parser and ShownAddress, so both agree
 * on what counts as a password.
 */
#include "store_address.h"

#include <charconv>

#include "store_error.h"

namespace qev::store {
namespace {

constexpr std::string_view kMysql = "mysql://";

// ShownAddress runs here on addresses that have just failed to parse, so it must cope with
// malformed text and must not call Bad itself.
[[noreturn]] void Bad(std::string_view address, const std::string& why) {
    throw StoreError(StoreError::Code::BadAddress, "store address '" + ShownAddress(address) + "': " + why);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// part with its %XX escapes decoded; what refuses names the part, never its bytes.
std::string Decoded(std::string_view address, std::string_view part, std::string_view what) {
    // Each input byte is looked at once and output is not scanned again: "%2541" gives "%41", not
    // "A". A '+' stays a '+'.
    std::string decoded;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            decoded += part[i];
            continue;
        }
        // The bound covers both digits, and low is read only when high is valid, so "%4" at the
        // end is refused without reading past part. "%2F" gives 2 * 16 + 15 = 47, a '/'.
        const int high = i + 2 < part.size() ? HexDigit(part[i + 1]) : -1;
        const int low = high < 0 ? -1 : HexDigit(part[i + 2]);
        if (low < 0) Bad(address, std::string(what) + ": a '%' must start an escape of two hex digits (%25 for '%')");
        // A zero byte would end the value early wherever it is read as a C string.
        if (high == 0 && low == 0) Bad(address, std::string(what) + ": %00 names no character");
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

void SetOnce(std::string_view address, std::string_view key, std::optional<std::string>& into, std::string value) {
    if (into) Bad(address, "the setting '" + std::string(key) + "' is given twice");
    if (value.empty()) Bad(address, "the setting '" + std::string(key) + "' needs a value");
    into = std::move(value);
}

// "KEY=VALUE&..." after the '?'.
void ParseQuery(std::string_view address, std::string_view query, MysqlAddress& mysql) {
    // The result keeps tls only as a flag; this local lets SetOnce notice a second tls.
    std::optional<std::string> tls;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // One trailing '&' is accepted, since nothing is left to loop on; an empty pair inside, as
        // in "a=1&&b=2", is refused as an unknown setting.
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const std::size_t eq = pair.find('=');
        // The name is compared after decoding, so an escaped spelling of "password" is refused
        // too.
        const std::string key = Decoded(address, pair.substr(0, eq), "a setting's name");
        if (key == "password") Bad(address, "no password in the address; put it in a [client] option file");
        // A setting without '=' counts as empty, which SetOnce refuses.
        std::string value = Decoded(address, eq == std::string_view::npos ? "" : pair.substr(eq + 1), key);
        if (key == "tls") {
            SetOnce(address, key, tls, std::move(value));
            if (*tls != "required") Bad(address, "tls takes only 'required'");
            mysql.tlsRequired = true;
        } else if (key == "socket") {
            SetOnce(address, key, mysql.socket, std::move(value));
        } else if (key == "option-file") {
            SetOnce(address, key, mysql.optionFile, std::move(value));
        } else if (key == "ca") {
            SetOnce(address, key, mysql.ca, std::move(value));
        } else {
            Bad(address, "unknown setting '" + key + "' (tls=required, socket=PATH, option-file=PATH, ca=PATH)");
        }
    }
}

// HOST[:PORT], HOST an IPv6 address in brackets or a name without ':'.
void ParseHost(std::string_view address, std::string_view host, MysqlAddress& mysql) {
    std::string_view port;
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) Bad(address, "no ']' after the IPv6 host");
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) Bad(address, "only :PORT may follow the IPv6 host's ']'");
        if (!rest.empty()) port = rest.substr(1);
        mysql.host = Decoded(address, host.substr(1, close - 1), "the host");
        if (mysql.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos ||
            mysql.host.find(':') == std::string::npos)
            Bad(address, "the brackets hold no IPv6 address");
    } else {
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            if (port.find(':') != std::string_view::npos)
                Bad(address, "an IPv6 host goes in brackets: mysql://USER@[::1]:PORT/DB");
            host = host.substr(0, colon);
        }
        mysql.host = Decoded(address, host, "the host");
        // Catches delimiters that came in as escapes, such as "%3A", which the cuts above could
        // not see.
        if (mysql.host.find_first_of(":/?#@[] ") != std::string::npos) Bad(address, "the host is no host name");
    }
    if (mysql.host.empty()) Bad(address, "no host");
    // A null data pointer means no ':' was found, and mysql.port keeps its default. "db:" gives an
    // empty port with a non-null pointer, which goes on to be refused.
    if (port.data() == nullptr) return;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), mysql.port);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || mysql.port == 0 ||
        mysql.port > 65535)
        Bad(address, "the port must be a number from 1 to 65535");
}

// USER:PASSWORD@, where the password may hold '/', '?' and '@' (as
// ShownAddress takes it).
bool HoldsPassword(std::string_view rest) {
    // In "bob@db:3307/ban" the first delimiter is '@', so the later ':' belongs to the port; in
    // "bob:x@db/ban" it is ':' with an '@' after it.
    const std::size_t colon = rest.find_first_of(":@/?");
    return colon != std::string_view::npos && rest[colon] == ':' && rest.rfind('@') != std::string_view::npos &&
           rest.rfind('@') > colon;
}

MysqlAddress ParseMysql(std::string_view address, std::string_view rest) {
    MysqlAddress mysql;
    // Must precede the cuts below, which a '?' or '/' inside a password would misplace.
    if (HoldsPassword(rest)) Bad(address, "no password in the address; put it in a [client] option file");
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) ParseQuery(address, rest.substr(question + 1), mysql);
    // The query goes before the '/' search, because values such as socket paths hold slashes.
    rest = rest.substr(0, question);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash + 1 == rest.size()) Bad(address, "no database after the host");
    mysql.database = Decoded(address, rest.substr(slash + 1), "the database");
    if (mysql.database.find('/') != std::string::npos) Bad(address, "the database is one name, without '/'");
    const std::string_view authority = rest.substr(0, slash);
    // Splitting at the last '@' lets a user name contain one.
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos || at == 0) Bad(address, "no USER@ before the host");
    const std::string_view user = authority.substr(0, at);
    mysql.user = Decoded(address, user, "the user");
    ParseHost(address, authority.substr(at + 1), mysql);
    return mysql;
}

}  // namespace

// On return exactly one of sqlite and mysql is set. The sqlite path is taken byte for byte: '%'
// and '?' have no special meaning in it.
StoreAddress ParseStoreAddress(std::string_view address) {
    StoreAddress parsed;
    if (address.starts_with("sqlite:")) {
        const std::string_view path = address.substr(7);
        if (path.empty()) Bad(address, "no path after sqlite:");
        parsed.sqlite = SqliteAddress{std::string(path)};
    } else if (address.starts_with(kMysql)) {
        parsed.mysql = ParseMysql(address, address.substr(kMysql.size()));
    } else {
        Bad(address, "it must start with sqlite: or mysql://");
    }
    return parsed;
}

std::string ShownAddress(std::string_view address) {
    if (!address.starts_with(kMysql)) return std::string(address);
    // A password may hold '/', '?' and '@': all up to the last '@' goes.
    std::string text(address);
    if (HoldsPassword(address.substr(kMysql.size()))) {
        const std::size_t colon = text.find(':', kMysql.size());
        text.erase(colon, text.rfind('@') - colon);
    }
    const std::size_t question = text.find('?');
    if (question == std::string::npos) return text;
    std::string shown = text.substr(0, question);
    std::string_view query = std::string_view(text).substr(question + 1);
    char joiner = '?';
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        const std::size_t eq = pair.find('=');
        (shown += joiner) += pair.substr(0, eq);
        // Values are hidden whatever the name, because a refused "password=" setting is shown
        // through here as well.
        if (eq != std::string_view::npos) shown += "=…";
        joiner = '&';
    }
    return shown;
}

}  // namespace qev::store
