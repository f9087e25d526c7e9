#include "command_table.h"

#include <algorithm>
#include <stdexcept>

#include "commands.h"
#include "table_loading.h"
#include "time_options.h"

namespace qev::cli {
namespace {

// Adding a command: one entry here, its run function (commands.h) and its
// section of the manual page (doc/qevban.1). Dispatch, the help texts, the
// usage errors and the bash completion all read this table.
const Command kCommands[] = {
    {.name = "show",
     .synopsis = "show [--json [--now SECONDS]] FILE",
     .summary = "print the table as TSV (or JSON)",
     .options = {{"--json"}, kNowOption, kKindOption},
     .operands = 1,
     .help = R"(Usage: qevban show [--json] [--kind list|log] FILE
Prints the table of FILE. As TSV: the column captions, then one line per row:
the row's caption and all of its sub-items, tab-separated; backslash, tab,
LF, CR and NUL are written as \\ \t \n \r \0, every other control byte
(0x01-0x1F, DEL) as \xHH.
  --json   print {"kind": "list"|"log", "columns": [...], "rows": [[...], ...],
           "bans": [...]} with one row per line; "bans" holds one object per
           row, at the row's index:
           {"id": 1001, "ends": 1828173600, "ends_utc": "2027-12-12T07:00:00Z",
            "active": true}. id: the row's id as the writer reads it (the
           caption of a ban list row, the qev_id of a ban log row), modulo
           2^32; ends: when the ban ends, in seconds since 1970, by the rules
           of purge; active: false once it has ended. null where the row
           holds no id, or its end cannot be judged (a missing cell, a ban
           length that is no number)
  --now SECONDS   with --json, judge "active" at SECONDS since 1970-01-01
           00:00 UTC instead of the current time
)",
     .run = RunShow},
    {.name = "find",
     .synopsis = "find [--exact] [--column N] [--count] FILE TEXT",
     .summary = "print every cell that contains TEXT",
     .options = {{"--exact"}, {"--column", OptionValue::Text}, {"--count"}, kKindOption},
     .operands = 2,
     .help = R"(Usage: qevban find [--kind list|log] FILE TEXT
Prints every cell that contains TEXT, in the editor's Find and Next order, one
line each: ROW<TAB>COLUMN<TAB>CELL. ROW counts from 1; COLUMN counts from 1,
which is the row's caption (2 is its first sub-item). CELL is escaped as by
'show' (\\ \t \n \r \0, other control bytes as \xHH). ASCII letters match
without regard to case. Exit status 1 when nothing is found.
  --exact        a cell matches only when all of it equals TEXT
  --column N     search only column N (1: the caption; in a ban log 2 is
                 the qev_id)
  --count        print only the number of matching cells (0, with exit
                 status 1, when none matches)
)",
     .run = RunFind},
    {.name = "purge",
     .synopsis = "purge FILE [--now SECONDS] [--dry-run] [--output OUT]",
     .summary = "delete superseded and expired bans",
     .options = {kNowOption, {"--dry-run"}, {"--output", OptionValue::Path}, kKindOption},
     .operands = 1,
     .help = R"(Usage: qevban purge FILE [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
Runs the editor's Delete old: removes every row that a later row with the same
id supersedes and every row whose ban has ended (in a ban log also every row
with a ban length of 0), then saves the table to FILE, replacing it at once,
and prints "removed R of N rows". On a row it cannot judge it stops with an
error naming the row and writes nothing: a missing cell, a ban length that is
no number, or in a ban log a date that names no time in a row it must judge
(the last of its id, with a ban length other than 0).
Purging in place, it checks just before the purged file replaces FILE that
FILE is still what it read. When another program only appended to it, it
reads and purges again (at most 5 more times, then it gives up with an
error); any other change is an error. Either way FILE is left as it is.
  --now SECONDS   judge the bans at SECONDS since 1970-01-01 00:00 UTC
                  instead of the current time
  --dry-run       only print how many rows would go; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  count goes to standard error)
)",
     .run = RunPurge},
    {.name = "rewrite",
     .synopsis = "rewrite IN OUT",
     .summary = "load IN and write its table to OUT",
     .options = {kKindOption},
     .operands = 2,
     .help = R"(Usage: qevban rewrite [--kind list|log] IN OUT
Loads IN and writes its table to OUT with the writer the editor's Save would
choose: a ban list for a two-column table, a ban log for a seven-column one.
A row the writer refuses is an error naming the row and column; OUT is then
neither created nor changed. IN "-" reads standard input (with --kind); OUT
"-" writes standard output.
)",
     .run = RunRewrite},
    {.name = "export",
     .synopsis = "export FILE [--utc] [--output OUT]",
     .summary = "write the table as CSV",
     .options = {{"--utc"}, {"--output", OptionValue::Path}, kKindOption},
     .operands = 1,
     .help = R"(Usage: qevban export [--kind list|log] FILE [--output OUT]
Writes the table of FILE as CSV (RFC 4180, UTF-8, CR LF line ends): a header
record of the column captions, then one record per row: the row's caption
and all of its sub-items. A cell that starts with = + - @ TAB or CR, after
any apostrophes, gets one more apostrophe before it, so that a spreadsheet
shows it as text instead of running it as a formula.
  --output OUT   write to OUT instead of standard output ("-": standard output)
  --utc          write a ban list's ban ends as ISO 8601 UTC
                 (2027-12-12T07:00:00Z) instead of local ban time text, so
                 that 'import' gives back the same file in any zone; 0 stays
                 unbaned. A ban log's dates stay as they are
)",
     .run = RunExport},
    {.name = "import",
     .synopsis = "import CSV OUT",
     .summary = "write a ban file from a CSV table",
     .options = {kKindOption},
     .operands = 2,
     .help = R"(Usage: qevban import [--kind list|log] CSV OUT
Reads a CSV table as 'export' writes it (UTF-8, quoted fields with commas,
quotes and line breaks; a byte order mark and blank lines are skipped) and
writes OUT: a ban list when the header record has 2 fields, a ban log when it
has 7. Any other header, text with no Windows-1251 character, a ban list's
ban end that names no time (write it as 05 Mar 2021 14:30, or unbaned), or a
row the writer refuses is an error naming the record and field, and nothing
is written. A field of apostrophes followed by = + - @ TAB or CR loses its
first apostrophe, undoing what 'export' added. With --kind, OUT is written
only when the table is of that kind. A ban list's ban end may also be
ISO 8601 with Z or an offset, to the minute or second (2027-12-12T07:00Z,
2027-12-12T10:00:00+03:00); it names the same moment in any zone. Text that
starts like such a date (four digits and "-") is read only that way. CSV "-"
reads standard input; OUT "-" writes standard output.
)",
     .run = RunImport},
    {.name = "ban",
     .synopsis = "ban FILE ID --for DURATION [--name TEXT] [--ip TEXT] [--reason TEXT]\n"
                 "      [--admin TEXT] [--now SECONDS] [--dry-run] [--output OUT]",
     .summary = "add a ban for ID",
     .options = {{"--for", OptionValue::Text},
                 {"--name", OptionValue::Text},
                 {"--ip", OptionValue::Text},
                 {"--reason", OptionValue::Text},
                 {"--admin", OptionValue::Text},
                 kNowOption,
                 {"--dry-run"},
                 {"--output", OptionValue::Path},
                 kKindOption},
     .operands = 2,
     .help = R"(Usage: qevban ban FILE ID --for DURATION [--name TEXT] [--ip TEXT] [--reason TEXT]
                  [--admin TEXT] [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
Adds one ban for ID at the end of FILE and saves it, as purge saves, then
prints "banned ID until END" (END in ISO 8601 UTC, by the rules of purge).
In a ban list: the id (up to 4294967295) and the end, now + DURATION, to the
minute. In a ban log: a line with the name, ID, the date now as ban time
text, the length in minutes, the address, the reason and the admin; empty
where not given. ID is a decimal number.
  --for DURATION  the ban's length: minutes (90), or a whole number with m,
                  h, d, w or y (365 days): 90m, 12h, 7d, 2w, 1y. 0 is an
                  error
  --name TEXT     the player's name (ban log only)
  --ip TEXT       the address (ban log only)
  --reason TEXT   the reason (ban log only)
  --admin TEXT    who banned (ban log only)
  --now SECONDS   ban at SECONDS since 1970-01-01 00:00 UTC instead of now
  --dry-run       only print the line; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  line goes to standard error)
)",
     .run = RunBan},
    {.name = "unban",
     .synopsis = "unban FILE ID [--now SECONDS] [--dry-run] [--output OUT]",
     .summary = "remove every row of ID",
     .options = {kNowOption, {"--dry-run"}, {"--output", OptionValue::Path}, kKindOption},
     .operands = 2,
     .help = R"(Usage: qevban unban FILE ID [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
Removes every row of ID from FILE, saves it as purge saves and prints
"removed R of N rows". The id of a row is its caption in a ban list and its
qev_id in a ban log, both read as the writer reads an id ("%u": blanks and
padding skipped, modulo 2^32), and ID is read the same way. Exit status 1,
with nothing written, when no row has the id.
  --now SECONDS   accepted as by purge; unban judges no ban
  --dry-run       only print how many rows would go; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  count goes to standard error)
)",
     .run = RunUnban},
};

constexpr std::string_view kHelpBeforeCommands =
    R"(Usage: qevban COMMAND [OPTIONS] ARGUMENTS
Inspect, purge, convert, ban and unban in QEV ban files: a ban list (binary,
qev_ban.dat) or a ban log (text, qev_ban.log). A path whose last character is "t" or "T" is
a ban list, any other a ban log; --kind list|log overrides that for every ban
file of the command, read or written. Cells are shown as UTF-8.

Commands:
)";

constexpr std::string_view kHelpAfterCommands = R"(
Run 'qevban COMMAND --help' for the details of a command. Options may stand
before or after the operands; "--" ends them (for an operand such as "-x").

  --kind list|log   read and write every ban file as this kind
  --help            show this help
  --version         show the version

Standard streams: "-" as FILE, IN or CSV reads standard input (a ban file
from it needs --kind list or --kind log); "-" as OUT or after --output writes
standard output, and "removed R of N rows" or "banned ..." then goes to
standard error. Write ./- for a file named "-".

Time: ban times are local time; set TZ to choose the zone. A TZ the system
does not know gives one warning line, and UTC is used (on Windows, which
reads only rules such as MSK-3 from TZ, a zone name such as Europe/Moscow
gives the warning, and the zone set in Windows is used). A clock time that the
zone skips is read as the moment after the gap; one that it repeats as the
earlier of its two moments.

Guards against the wrong kind: a file that gives no row although it is not
empty is an error ("is it a ban list? pass --kind list"), and so is a write
to a name that implies the other kind than the table (pass --kind to write it
anyway). A ban list whose size is not a multiple of 8, or a ban log with lines
that give no row, gives one warning line; the command still succeeds.

Saving: links are followed, so a link stays a link and the real file is
replaced; the file keeps its mode, owner and group (when the saver cannot
give them to a new file, or the file has other hard links, it is written in
place, its old bytes kept until the new ones are safe). A device, FIFO or
socket is written to as a stream. A device cannot be read; a FIFO is read to
its end.

Exit status: 0 success, 1 find found nothing or unban found no row of the
id, 2 any error. Errors are one line on standard error naming the file and,
where it applies, row and column.
)";

// Where a summary starts in the Commands list; a synopsis that reaches it
// puts its summary on a line of its own.
constexpr std::size_t kSummaryColumn = 33;

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

std::string GeneralHelp() {
    std::string help(kHelpBeforeCommands);
    for (const Command& command : kCommands) {
        help += "  ";
        help += command.synopsis;
        const std::size_t lineStart = help.rfind('\n') + 1;
        const std::size_t width = help.size() - lineStart;
        if (width < kSummaryColumn)
            help.append(kSummaryColumn - width, ' ');
        else
            help += '\n' + std::string(kSummaryColumn, ' ');
        help += command.summary;
        help += '\n';
    }
    help += kHelpAfterCommands;
    return help;
}

namespace {

// Where the placeholder stands in script; a placeholder the script lacks is
// a fault of the build, not of a user.
std::size_t Find(const std::string& script, std::string_view placeholder) {
    const std::size_t at = script.find(placeholder);
    if (at == std::string::npos) throw std::runtime_error("the completion script has no " + std::string(placeholder));
    return at;
}

void Fill(std::string& script, std::string_view placeholder, const std::string& text) {
    script.replace(Find(script, placeholder), placeholder.size(), text);
}

// The options of every command whose value is of this sort, once each, as a
// bash case pattern: "--now | --column".
std::string OptionPattern(OptionValue value) {
    std::vector<std::string_view> names;
    for (const Command& command : kCommands)
        for (const OptionSyntax& option : command.options)
            if (option.value == value && std::find(names.begin(), names.end(), option.name) == names.end())
                names.push_back(option.name);
    std::string pattern;
    for (std::string_view name : names) pattern += (pattern.empty() ? "" : " | ") + std::string(name);
    return pattern;
}

}  // namespace

std::string BashCompletion(std::string_view script) {
    std::string filled(script);
    std::string names;
    std::string cases;
    // The case lines stand one under the other, indented as the placeholder is.
    const std::size_t placeholder = Find(filled, "@COMMAND_OPTIONS@");
    const std::size_t lineStart = filled.rfind('\n', placeholder) + 1;
    const std::string indent = filled.substr(lineStart, placeholder - lineStart);
    for (const Command& command : kCommands) {
        names += (names.empty() ? "" : " ") + std::string(command.name);
        std::string options;
        for (const OptionSyntax& option : command.options)
            options += (options.empty() ? "" : " ") + std::string(option.name);
        cases += (cases.empty() ? "" : "\n" + indent) + std::string(command.name) + ") options=\"" + options + "\" ;;";
    }
    Fill(filled, "@COMMANDS@", names);
    Fill(filled, "@COMMAND_OPTIONS@", cases);
    Fill(filled, "@TEXT_OPTIONS@", OptionPattern(OptionValue::Text));
    Fill(filled, "@PATH_OPTIONS@", OptionPattern(OptionValue::Path));
    return filled;
}

}  // namespace qev::cli
