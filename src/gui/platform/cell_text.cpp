#include "cell_text.h"

#include "cp1251.h"

namespace qev {

QString CellText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned char byte : bytes) *out++ = QChar(static_cast<char16_t>(Cp1251ToUnicode(byte)));
    return text;
}

std::optional<std::string> CellBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        // A surrogate half is never in the code page, so it fails here too.
        const auto byte = UnicodeToCp1251(c.unicode());
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

}  // namespace qev
