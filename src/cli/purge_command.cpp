// qevban purge FILE [--now SECONDS] [--dry-run] [--output OUT]
#include <charconv>
#include <ctime>

#include "ban_file.h"
#include "command_line.h"
#include "commands.h"
#include "cp1251.h"
#include "purge_old_entries.h"
#include "string_list_error.h"
#include "table_loading.h"

namespace qev::cli {
namespace {

std::optional<BanTime> ParseSeconds(std::string_view text) {
    BanTime seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return seconds;
}

}  // namespace

int RunPurge(std::span<const std::string> args, Console& console) {
    static const CommandSyntax kSyntax{"purge", {{"--now", true}, {"--dry-run", false}, {"--output", true}}, 1};
    CommandArguments parsed;
    if (auto status = ParseCommandArguments(kSyntax, args, parsed, console)) return *status;
    const std::string& path = parsed.operands[0];
    const std::string target = parsed.Value("--output").value_or(path);

    BanTime now = static_cast<BanTime>(std::time(nullptr));
    if (const auto text = parsed.Value("--now")) {
        const auto seconds = ParseSeconds(*text);
        if (!seconds) return ReportError(console, "purge: --now needs whole seconds since 1970, not '" + *text + "'");
        now = *seconds;
    }

    BanTable table;
    if (!LoadTableOrReport(path, table, console)) return kExitError;
    const int total = table.ItemsCount();
    int removed = 0;
    try {
        removed = PurgeOldEntries(table, now);
    } catch (const EStringListError& e) {
        return ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
    } catch (const EConvertError& e) {
        return ReportError(console, path + ": " + Cp1251ToUtf8(e.what()));
    }
    if (!parsed.Has("--dry-run")) {
        if (auto error = SaveBanFile(table, target)) return ReportError(console, *error);
    }
    console.out << "removed " << removed << " of " << total << " rows\n";
    return kExitSuccess;
}

}  // namespace qev::cli
