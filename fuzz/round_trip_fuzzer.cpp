// Read, write, read again: when the writer accepts the table, the second
// reading gives the same table. The first byte chooses a ban log or a ban
// list (read in UTC, where every minute has one text).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ban_list_file.h"
#include "ban_log_file.h"
#include "fuzz_zone.h"

namespace {

qev::BanRows Read(bool list, std::string_view bytes) {
    if (list) return qev::ParseBanList(bytes);
    qev::BanLogParser parser;
    parser.Feed(bytes);
    return parser.Finish();
}

// Equal columns (captions only) and equal rows.
bool SameContent(const qev::BanTable& a, const qev::BanTable& b) {
    if (a.ColumnsCount() != b.ColumnsCount()) return false;
    for (int i = 0; i < a.ColumnsCount(); ++i)
        if (a.Column(i).Caption != b.Column(i).Caption) return false;
    return a.Items() == b.Items();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    qev::fuzz::UseZone(0);
    const bool list = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    qev::BanTable table;
    table.Assign(list ? qev::BanListColumns() : qev::BanLogColumns(), Read(list, bytes));
    qev::StringSink written;
    const auto error = list ? qev::SaveBanList(table, written) : qev::SaveBanLog(table, written);
    if (error) {
        if (!written.text.empty()) __builtin_trap();  // a refused table writes nothing
        return 0;
    }
    qev::BanTable again;
    again.Assign(list ? qev::BanListColumns() : qev::BanLogColumns(), Read(list, written.text));
    if (list) {
        if (!SameContent(table, again)) __builtin_trap();
    } else {
        // Rows of fewer than seven cells come back padded with empty fields.
        if (again.ItemsCount() != table.ItemsCount()) __builtin_trap();
        for (int i = 0; i < table.ItemsCount(); ++i) {
            const qev::BanRow& a = table.Item(i);
            const qev::BanRow& b = again.Item(i);
            if (b.CellCount() != (a.CellCount() < 7 ? 7 : a.CellCount())) __builtin_trap();
            for (int k = 0; k < b.CellCount(); ++k)
                if (b.Cell(k) != (k < a.CellCount() ? a.Cell(k) : std::string_view())) __builtin_trap();
        }
    }
    return 0;
}
