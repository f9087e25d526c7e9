#include "escape.h"

#include "cp1251.h"

namespace qev::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The one loop behind the TSV and the error-message escapes.
void AppendEscaped(std::string& out, std::string_view text, bool escapeBackslash) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!IsControl(byte) && !(c == '\\' && escapeBackslash)) {
            out += c;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
        }
    }
}

}  // namespace

void AppendControlEscaped(std::string& out, std::string_view text) {
    AppendEscaped(out, text, false);
}

void AppendTsvEscaped(std::string& out, std::string_view utf8) {
    AppendEscaped(out, utf8, true);
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (IsControl(byte)) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendTsvCell(std::string& out, std::string_view cp1251) {
    AppendTsvEscaped(out, Cp1251ToUtf8(cp1251));
}

}  // namespace qev::cli
