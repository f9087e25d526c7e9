#include "table_loading.h"

namespace qev::cli {
namespace {

std::string_view KindName(BanFileKind kind) {
    return kind == BanFileKind::List ? "list" : "log";
}

std::string KindWords(BanFileKind kind) {
    return kind == BanFileKind::List ? "a ban list" : "a ban log";
}

BanFileKind OtherKind(BanFileKind kind) {
    return kind == BanFileKind::List ? BanFileKind::Log : BanFileKind::List;
}

}  // namespace

std::optional<int> ParseKindOption(const CommandSyntax& syntax, const CommandArguments& parsed,
                                   std::optional<BanFileKind>& kind, Console& console) {
    kind.reset();
    const auto value = parsed.Value(kKindOption.name);
    if (!value) return std::nullopt;
    if (*value == "list") {
        kind = BanFileKind::List;
    } else if (*value == "log") {
        kind = BanFileKind::Log;
    } else {
        return ReportError(console, std::string(syntax.name) + ": --kind takes list or log, not '" + *value +
                                        "' (try 'qevban " + std::string(syntax.name) + " --help')");
    }
    return std::nullopt;
}

BanFileKind KindOfFile(const std::string& path, std::optional<BanFileKind> kind) {
    return kind ? *kind : BanFileKindOfPath(path);
}

bool LoadTableOrReport(const std::string& path, BanTable& table, Console& console, const LoadOptions& options,
                       LoadReport* report) {
    const BanFileKind kind = KindOfFile(path, options.kind);
    LoadReport seen;
    if (auto error = LoadBanFile(path, kind, kNoViewWidth, table, &seen, options.wantHash)) {
        if (error->path.empty()) error->path = path;
        ReportError(console, *error);
        return false;
    }
    // Read as the wrong kind, a file gives nothing a writer should store.
    if (table.ItemsCount() == 0 && seen.read.bytes > 0) {
        const BanFileKind other = OtherKind(kind);
        ReportError(console, path + ": no ban rows in " + std::to_string(seen.read.bytes) + " bytes; is it " +
                                 KindWords(other) + "? pass --kind " + std::string(KindName(other)));
        return false;
    }
    if (options.warn && seen.trailingBytes > 0)
        ReportWarning(console, path + ": " + std::to_string(seen.trailingBytes) +
                                   " bytes after the last whole 8-byte record were ignored");
    if (options.warn && seen.linesWithoutRow > 0)
        ReportWarning(console, path + ": " + std::to_string(seen.linesWithoutRow) +
                                   (seen.linesWithoutRow == 1 ? " line holds" : " lines hold") +
                                   " no complete field and gave no row");
    if (report != nullptr) *report = seen;
    return true;
}

std::optional<std::string> WrongKindToWrite(const std::string& target, const BanTable& table,
                                            std::optional<BanFileKind> kind) {
    const auto tableKind = BanFileKindOfTable(table);
    if (!tableKind) return std::nullopt;
    if (kind) {
        if (*kind == *tableKind) return std::nullopt;
        return target + ": --kind " + std::string(KindName(*kind)) + " was given but the table is " +
               KindWords(*tableKind);
    }
    const BanFileKind named = BanFileKindOfPath(target);
    if (named == *tableKind) return std::nullopt;
    return target + " is named as " + KindWords(named) + " but the table is " + KindWords(*tableKind) +
           "; pass --kind " + std::string(KindName(*tableKind)) + " to write it anyway";
}

}  // namespace qev::cli
