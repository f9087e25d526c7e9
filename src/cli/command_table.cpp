/*
 * Defines the static array of command records and the three read-only ways to reach it: the whole
 * list, one record by its name, and the general help text built from the records. A record ties
 * the syntax of a command (options, operand count) to its texts and to the function that runs it,
 * so looking up a name yields what is needed to parse, explain and execute that command.
 * GeneralHelp takes only the synopsis and summary of each record and sets them between two fixed
 * blocks of text. The array is filled during static initialisation and is const from then on, so
 * pointers and views into it stay valid while the program runs.
 */
#include "command_table.h"

#include "archive.h"
#include "commands.h"
#include "csv_options.h"
#include "store_options.h"
#include "table_edit.h"
#include "table_loading.h"
#include "time_options.h"

namespace qev::cli {
namespace {

// The options of the edits that remove rows (purge, unban).
std::vector<OptionSyntax> RemovingEditOptions() {
    // purge and unban each call this while kCommands is being initialised and get a vector of
    // their own with the same 14 entries, so an option added or dropped here changes both
    // commands. Their help texts are separate literals that share only the --store lines of
    // QEV_RECORD_HELP, so a new option has to be described in both. An entry with just a name,
    // such as {"--dry-run"}, keeps the default OptionValue::None and is a flag, while {"--output",
    // OptionValue::Path} is followed by a file name. ban spells out its own list, because it has
    // --for, --name and --ip but no --archive.
    return {kNowOption,          {"--dry-run"},  {"--output", OptionValue::Path},
            kArchiveOption,      kKindOption,    kWaitOption,
            kMaxBytesOption,     kAsOption,      kStoreOption,
            kStoreTimeoutOption, kVerboseOption, kServerOption,
            kAdminOption,        kReasonOption};
}

// What --store and its companions say in the help of ban, unban and purge.
#define QEV_RECORD_HELP(WHAT)                                                          \
    "  --store STORE   record " WHAT                                                   \
    " in the shared store (see 'qevban sync --help'),\n"                               \
    "                  with this server's name, the admin, the time and the reason;\n" \
    "                  committed only once FILE is saved\n"                            \
    "  --store-timeout SECONDS  give up on the store after this long (default 60)\n"   \
    "  -v              tell whether the store's session is encrypted and verified\n"   \
    "  --server NAME   this server's name in the store (default: the host name)\n"     \
    "  --admin NAME    who acted, for the store (default: the login name)\n"           \
    "  --reason TEXT   why, for the store\n"

// Adding a command: one entry here, its run function (commands.h) and its
// section of the manual page (doc/qevban.1). Dispatch, the help texts, the
// usage errors and the bash, zsh and fish completions all read this table.
const Command kCommands[] = {
    {.name = "show",
     .synopsis = "show [--json | --json-lines [--now SECONDS]] FILE",
     .summary = "print the table as TSV (or JSON)",
     .options = {{"--json"}, {"--json-lines"}, kNowOption, kKindOption, kMaxBytesOption, kAsOption},
     .operands = 1,
     .help = R"(Usage: qevban show [--json | --json-lines [--now SECONDS]] [--kind list|log]
                   FILE
Prints the table of FILE. As TSV: the column captions, then one line per row:
the row's caption and all of its sub-items, tab-separated; backslash, tab,
LF, CR and NUL are written as \\ \t \n \r \0, every other control byte
(0x01-0x1F, DEL) as \xHH, and so is 0x98, the one byte that Windows-1251
leaves undefined and that decodes to a C1 control (U+0098).
  --json   print {"kind": "list"|"log", "columns": [...], "rows": [[...], ...],
           "bans": [...]} with one row per line; "bans" holds one object per
           row, at the row's index:
           {"id": 1001, "ends": 1828594800, "ends_utc": "2027-12-12T07:00:00Z",
            "active": true}. id: the row's id as the writer reads it (the
           caption of a ban list row, the qev_id of a ban log row), modulo
           2^32; ends: when the ban ends, in seconds since 1970, by the rules
           of purge; active: false once it has ended. null where the row
           holds no id, or its end cannot be judged (a missing cell, a ban
           length that is no number)
  --json-lines   print one JSON object per row and line, as the file is
           read (memory stays flat, as for TSV):
           {"row": 1, "cells": ["1001      ", "12 Dec 2027 07:00:00"],
            "id": 1001, "ends": 1828594800, "ends_utc": "2027-12-12T07:00:00Z",
            "active": true}. row counts from 1; cells are the row's caption
           and sub-items in order; id, ends, ends_utc and active as in "bans"
  --now SECONDS   with --json or --json-lines, judge "active" at SECONDS
           since 1970-01-01 00:00 UTC instead of the current time
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)",
     .run = RunShow},
    {.name = "find",
     .synopsis = "find [--exact] [--column N] [--count] FILE TEXT",
     .summary = "print every cell that contains TEXT",
     .options = {{"--exact"}, {"--column", OptionValue::Text}, {"--count"}, kKindOption, kMaxBytesOption, kAsOption},
     .operands = 2,
     .help = R"(Usage: qevban find [--kind list|log] FILE TEXT
Prints every cell that contains TEXT, in the editor's Find and Next order, one
line each: ROW<TAB>COLUMN<TAB>CELL. ROW counts from 1; COLUMN counts from 1,
which is the row's caption (2 is its first sub-item). CELL is escaped as by
'show' (\\ \t \n \r \0, other control bytes and 0x98 as \xHH). ASCII
letters match without regard to case. Exit status 1 when nothing is found.
  --exact        a cell matches only when all of it equals TEXT
  --column N     search only column N (1: the caption; in a ban log 2 is
                 the qev_id); N past the table's columns (2 in a ban list,
                 7 in a ban log) is a usage error
  --count        print only the number of matching cells (0, with exit
                 status 1, when none matches)
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)",
     .run = RunFind},
    {.name = "purge",
     .synopsis = "purge FILE [--now SECONDS] [--dry-run] [--output OUT]\n"
                 "      [--archive ARCHIVE]",
     .summary = "delete superseded and expired bans",
     .options = RemovingEditOptions(),
     .operands = 1,
     .help = R"(Usage: qevban purge FILE [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
                    [--archive ARCHIVE]
Runs the editor's Delete old: removes every row that a later row with the same
id supersedes and every row whose ban has ended (in a ban log also every row
with a ban length of 0), then saves the table to FILE, replacing it at once,
and prints "removed R of N rows". On a row it cannot judge it stops with an
error naming the row and writes nothing: a missing cell, a ban length that is
no number, or in a ban log a date that names no time in a row it must judge
(the last of its id, with a ban length other than 0).
Purging in place, it holds a lock on FILE from the read to the replace, and
checks just before the purged file replaces FILE that FILE is still what it
read. When another program only appended to it, it reads the appended lines
and purges again (at most 50 more times, then it gives up with an error); any
other change is an error. Either way FILE is left as it is. FILE must be a
regular file.
  --now SECONDS   judge the bans at SECONDS since 1970-01-01 00:00 UTC
                  instead of the current time
  --dry-run       only print how many rows would go; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  count goes to standard error, even with --dry-run)
  --archive ARCHIVE  append the removed rows to ARCHIVE (created when
                  missing) in FILE's own kind, a ban log line or an 8-byte
                  ban list record each, synced before FILE is replaced; so
                  nothing purged is lost, and ARCHIVE can be grepped or shown
  --wait SECONDS  wait this long (default 10) for another qevban or the
                  editor to finish saving FILE before giving up
  --max-bytes N   refuse a FILE larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)" QEV_RECORD_HELP("one purge event per id whose rows went"),
     .run = RunPurge},
    {.name = "rewrite",
     .synopsis = "rewrite IN OUT",
     .summary = "load IN and write its table to OUT",
     .options = {kKindOption, kMaxBytesOption, kAsOption},
     .operands = 2,
     .help = R"(Usage: qevban rewrite [--kind list|log] IN OUT
Loads IN and writes its table to OUT with the writer the editor's Save would
choose: a ban list for a two-column table, a ban log for a seven-column one.
A row the writer refuses is an error naming the row and column; OUT is then
neither created nor changed. IN "-" reads standard input (with --kind); OUT
"-" writes standard output.
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)",
     .run = RunRewrite},
    {.name = "merge",
     .synopsis = "merge OUT IN...",
     .summary = "merge ban files of one kind into OUT",
     .options = {kKindOption, kMaxBytesOption, kAsOption},
     .operands = 2,
     .moreOperands = true,
     .help = R"help(Usage: qevban merge [--kind list|log] OUT IN...
Merges the ban files IN, all of one kind (by their names, or --kind), into
OUT, which may be one of them, and prints "merged N rows from K files
(D duplicates)": N rows written, D rows left out.
In ban lists: one record per id, at the place where the id was first seen,
with the latest end that any of them holds.
In ban logs: every line of every IN in their order, but a line that repeats
an earlier one byte for byte (the same row, cell for cell).
OUT is written as every command writes (the same guards, links followed,
mode kept, replaced at once). IN "-" reads standard input (with --kind);
OUT "-" writes standard output, and the line then goes to standard error.
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)help",
     .run = RunMerge},
    {.name = "export",
     .synopsis = "export FILE [--utc] [--delimiter D] [--bom] [--encoding E]\n"
                 "      [--output OUT]",
     .summary = "write the table as CSV",
     .options = {{"--utc"},
                 kDelimiterOption,
                 {"--bom"},
                 kEncodingOption,
                 {"--output", OptionValue::Path},
                 kKindOption,
                 kMaxBytesOption,
                 kAsOption},
     .operands = 1,
     .help = R"(Usage: qevban export [--kind list|log] FILE [--output OUT] [--utc]
                     [--delimiter ,|;|tab] [--bom] [--encoding utf-8|cp1251]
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
  --delimiter D  separate fields by D: "," (the default), ";" (what a
                 spreadsheet in a locale with a decimal comma, such as
                 Russian, expects) or tab
  --bom          start with the UTF-8 byte order mark, by which a
                 spreadsheet knows the text is UTF-8 (Cyrillic is garbled
                 without it)
  --encoding E   utf-8 (the default) or cp1251: the file's own Windows-1251
                 bytes, as a Russian-locale spreadsheet saves "CSV"
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)",
     .run = RunExport},
    {.name = "import",
     .synopsis = "import [--encoding E] CSV OUT",
     .summary = "write a ban file from a CSV table",
     .options = {kEncodingOption, kKindOption, kMaxBytesOption, kAsOption},
     .operands = 2,
     .help = R"(Usage: qevban import [--encoding utf-8|cp1251] [--kind list|log] CSV OUT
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
A ban list's id must be a plain decimal number from 0 to 4294967295, blanks
around it allowed: 7.6561198E+16 (a spreadsheet's form of a long number),
1e5, +5, 12abc or an empty cell is an error. A ban log's qev_id is free text
and imported as it stands, with one warning when one is no plain number.
Fields may be separated by "," ";" or tab: the first of them that splits the
header into 2 or 7 fields is taken, as a spreadsheet writes it in any locale.
  --encoding E   utf-8 (the default) or cp1251: the CSV is Windows-1251
                 text, as a Russian-locale spreadsheet saves "CSV"
  --max-bytes N   refuse an input larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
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
                 kKindOption,
                 kWaitOption,
                 kMaxBytesOption,
                 kAsOption,
                 kStoreOption,
                 kStoreTimeoutOption,
                 kVerboseOption,
                 kServerOption},
     .operands = 2,
     .help = R"(Usage: qevban ban FILE ID --for DURATION [--name TEXT] [--ip TEXT] [--reason TEXT]
                  [--admin TEXT] [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
Adds one ban for ID at the end of FILE, appending its line or record to the
file as it is (no rewrite; a ban list with a partial last record is saved
as purge saves), then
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
  --reason TEXT   the reason (ban log only, or with --store)
  --admin TEXT    who banned (ban log only, or with --store)
  --now SECONDS   ban at SECONDS since 1970-01-01 00:00 UTC instead of now
  --dry-run       only print the line; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  line goes to standard error, even with --dry-run)
  --wait SECONDS  wait this long (default 10) for another qevban or the
                  editor to finish saving FILE before giving up
  --max-bytes N   refuse a FILE larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
  --store STORE   record the ban in the shared store (see 'qevban sync
                  --help') with this server's name, the admin (--admin or
                  the login name), the time and the reason; committed only
                  once FILE is saved
  --store-timeout SECONDS  give up on the store after this long (default 60)
  -v              tell whether the store's session is encrypted and verified
  --server NAME   this server's name in the store (default: the host name)
)",
     .run = RunBan},
    {.name = "unban",
     .synopsis = "unban FILE ID [--now SECONDS] [--dry-run] [--output OUT]\n"
                 "      [--archive ARCHIVE]",
     .summary = "remove every row of ID",
     .options = RemovingEditOptions(),
     .operands = 2,
     .help = R"(Usage: qevban unban FILE ID [--now SECONDS] [--dry-run] [--output OUT] [--kind list|log]
                    [--archive ARCHIVE]
Removes every row of ID from FILE, saves it as purge saves and prints
"removed R of N rows". The id of a row is its caption in a ban list and its
qev_id in a ban log, both read as the writer reads an id ("%u": blanks and
padding skipped, modulo 2^32). ID itself is digits only (no blank, no sign),
taken modulo 2^32 as well; a ban list takes ids up to 4294967295. Exit
status 1 when no row has the id: FILE is left as it is (to standard output
the table still goes, unchanged).
  --now SECONDS   accepted as by purge; unban judges no ban
  --dry-run       only print how many rows would go; write nothing
  --output OUT    save to OUT instead of FILE ("-": standard output, and the
                  count goes to standard error, even with --dry-run)
  --archive ARCHIVE  append the removed rows to ARCHIVE, as purge does
  --wait SECONDS  wait this long (default 10) for another qevban or the
                  editor to finish saving FILE before giving up
  --max-bytes N   refuse a FILE larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)" QEV_RECORD_HELP("the unban (even when FILE holds no row of ID), so that\n                  'qevban sync' lifts the "
                   "ban on every server"),
     .run = RunUnban},
    {.name = "sync",
     .synopsis = "sync FILE... --store STORE [--server NAME] [--reseed | --pull-only] [--dry-run]",
     .summary = "share bans and unbans with the other servers",
     .options = {kStoreOption,
                 kStoreTimeoutOption,
                 kVerboseOption,
                 kServerOption,
                 {"--reseed"},
                 {"--pull-only"},
                 {"--dry-run"},
                 kKindOption,
                 kWaitOption,
                 kMaxBytesOption,
                 kAsOption},
     .operands = 1,
     .moreOperands = true,
     .help = R"help(Usage: qevban sync FILE... --store STORE [--server NAME] [--reseed | --pull-only] [--dry-run]
                   [--kind list|log]
Shares each ban FILE with a store that every server of a fleet syncs with,
for cron on each server. For each FILE, under its lock and in one store
transaction: pushes to the store the rows it lacks (a ban log line by its
exact bytes, a ban list record by id and end), pulls what the store got
since this server's last sync, applies the unbans recorded since, and saves
FILE once as purge does (lines a server appends meanwhile are kept). Then
prints on standard error "FILE: pushed N, pulled M, unbanned K", or
"FILE: nothing to do". A failure leaves FILE as it was and the store
without any of the push.
A ban log line travels to the ban logs, a ban list record to the ban
lists, an unban ('qevban unban --store') to both: it removes every row of
its id whose ban happened at or before it, whenever that ban arrives (a
log line's date is read in the zone of the server that pushed it). A ban
list keeps one record per id, the latest end. Rows removed by hand or by
purge are not pulled back, and do not travel; edits of a row travel as a
new row. A FILE that was emptied, or lost the last row it synced (replaced
or restored from an older copy), gets every ban of the store again; a
second file under one server name is refused.
STORE is sqlite:PATH (one machine) or mysql://USER@HOST[:PORT]/DB
(MariaDB or MySQL; an IPv6 HOST in brackets, %XX escapes decoded), with
settings after "?" joined by "&", each at most once: tls=required,
socket=PATH, option-file=PATH, ca=PATH. The password is read from the
[client] or [qevban] group of an option file (option-file=, else
/etc/mysql/my.cnf and ~/.my.cnf), never from the command line; an option
file, a CA file or a socket must be root's or the acting account's, in
folders only they can write. Only challenge-response authentication is
used. TLS is used when the server offers it; tls=required also verifies
the server's certificate (against ca=, else the system's) and its name
before anything is sent.
  --store STORE   the store (needed)
  --store-timeout SECONDS  give up on the store after this long in all
                  (default 60), leaving FILE as it was
  -v              tell whether the store's session is encrypted and verified
  --server NAME   this server's name in the store, which keeps where it
                  left off by it, one FILE of each kind per name (default:
                  HOST:FOLDER, the host name and FILE's folder's name)
  --reseed        pull every ban of the store again, and take the name's
                  place in the store from the file that had it
  --pull-only     only take the fleet's bans and unbans: push nothing and
                  keep no place in the store, so every sync reads all of it
                  (an account that may only SELECT can run it)
  --dry-run       print what it would push, pull and unban; change nothing
  --wait SECONDS  wait this long (default 10) for another qevban or the
                  editor to finish saving FILE before giving up
  --max-bytes N   refuse a FILE larger than N bytes (default 4294967296)
                  before reading any of it
  --as ACCOUNT    run as root, reach every file as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging the folders
)help",
     .run = RunSync},
    {.name = "history",
     .synopsis = "history ID --store STORE [--json-lines]",
     .summary = "list every event of ID in the store",
     .options = {kStoreOption, kStoreTimeoutOption, kVerboseOption, {"--json-lines"}, kKindOption, kAsOption},
     .operands = 1,
     .help = R"(Usage: qevban history ID --store STORE [--json-lines] [--kind list|log]
Lists every event of ID in the store, oldest first, as TSV: a header, then
when (ISO 8601 UTC), server, who, what ("ban until END", "unban", "purge",
or "invalid: why" for a row that is no valid ban) and reason. Text is escaped
as by 'show': \\ \t \n \r \0, every other control character (U+0001-U+001F,
U+007F-U+009F) and each byte that is no UTF-8 as \xHH. Exit status 1 when the
store holds no event of ID.
  --store STORE   the store, as for sync (needed)
  --store-timeout SECONDS  give up on the store after this long (default 60)
  -v              tell whether the store's session is encrypted and verified
  --kind list|log only the events that travel to ban lists (records) or to
                  ban logs (lines); unbans and purges go with both
  --json-lines    one JSON object per event instead: {"seq": 7, "at": ...,
                  "at_utc": "...", "server": "...", "admin": "...",
                  "what": "ban", "ends": ..., "ends_utc": "...",
                  "reason": "..."}; controls as \uXXXX, a byte that is no
                  UTF-8 as the four characters \xHH (JSON "\\xHH")
  --as ACCOUNT    run as root, reach the store as ACCOUNT (a name or uid
                  with a passwd entry) instead of judging its folders
)",
     .run = RunHistory},
};

// The text must end with the line break after "Commands:", because GeneralHelp appends the first
// entry directly to it and measures that entry from the last line break. Without it, "  show ..."
// would continue the heading's line and the heading would count towards its width. The literal
// starts right after the opening parenthesis, so the help begins with "Usage:" and no blank line.
// A closing parenthesis followed at once by a double quote would end this raw string early; text
// that needs that pair calls for a longer delimiter, as the help( )help of merge and sync.
constexpr std::string_view kHelpBeforeCommands =
    R"(Usage: qevban COMMAND [OPTIONS] ARGUMENTS
Inspect, purge, convert, ban and unban in QEV ban files: a ban list (binary,
qev_ban.dat) or a ban log (text, qev_ban.log). A path whose last character is "t" or "T" is
a ban list, any other a ban log; --kind list|log overrides that for every ban
file of the command, read or written. Cells are shown as UTF-8.

Commands:
)";

// The line break right after the opening parenthesis is part of the text: the last command entry
// already ends its own line, so this one makes the blank line between the list and the paragraphs
// below. The rules here hold across commands (kind, standard streams, time zone, saving, exit
// status), while the help strings in kCommands tell what is special to one command, so a change in
// shared behaviour may touch both places. Quotes inside parentheses, as in the hint about --kind
// list, are harmless, since only a parenthesis followed by a quote closes the literal.
constexpr std::string_view kHelpAfterCommands = R"(
Run 'qevban COMMAND --help' for the details of a command. Options may stand
before or after the operands; "--" ends them (for an operand such as "-x").

  --kind list|log   read and write every ban file as this kind
  --help            show this help
  --version         show the version

Standard streams: "-" as FILE, IN or CSV reads standard input (a ban file
from it needs --kind list or --kind log); "-" as OUT or after --output writes
standard output, and "removed R of N rows" or "banned ..." then goes to
standard error, whatever the outcome (--dry-run, no row of the id). Write
./- for a file named "-".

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
place, its old bytes kept in the saver's own state folder until the new ones
are safe). Every input and output other than "-" must be a regular file: a
FIFO, socket or device is refused. Run as root, a folder that anyone but
root may write is used as its owner only when that owner is provably the one
account that can write it; otherwise it is refused with the fix (or give
--as ACCOUNT).

Exit status: 0 success, 1 find found nothing or unban found no row of the
id, 2 any error. Errors are one line on standard error naming the file and,
where it applies, row and column.
)";

// Where a summary starts in the Commands list; a synopsis that reaches it
// puts its summary on a line of its own.
constexpr std::size_t kSummaryColumn = 33;

}  // namespace

// Hands out a view of the table, not a copy: the caller owns nothing, can't alter the records, and
// may keep the span as long as the program runs. The records come in the order they are written in
// kCommands, which is also the order of the general help. The table has vector members filled at
// run time during static initialisation, so this must not be called from the initialiser of a
// global in another source file. That could run first and see 11 records that are still all zero,
// with empty names and a null run.
std::span<const Command> Commands() {
    // The span takes its length from the array type, so a new entry in kCommands is counted by
    // itself and there is no separate number to keep in step. That works because kCommands is a
    // true array here; behind a plain pointer its length would be lost.
    return kCommands;
}

// Compares name with each record in table order and returns the address of the first that is
// equal, so a second entry with a name already used could never be reached through here. The match
// is exact and minds case: "purge" yields the third record, while "Purge", "pur" and an empty name
// yield null. Options such as "--help" are no command names either and yield null as well. The
// result points into kCommands, so it must not be deleted and doesn't expire; two lookups of one
// name return the same address.
const Command* FindCommand(std::string_view name) {
    // The loop variable has to be a reference, because its address is what the function returns.
    // With a plain Command, each round would copy the record, its options vector included, and the
    // returned pointer would refer to a copy destroyed on leaving the loop. A linear search is
    // enough for 11 short names and lets the table stay in the order meant for the help, where a
    // binary search would force it to be sorted by name.
    for (const Command& command : kCommands)
        if (command.name == name) return &command;
    // Null is the ordinary answer for a word that names no command, not a failure inside the
    // lookup, and nothing is printed here. The caller must test for it before reading options or
    // calling run, and has to report the unknown word itself.
    return nullptr;
}

// Builds the text of 'qevban --help' afresh on each call and returns it without printing, which
// leaves the choice of stream to the caller. Each command gives one entry: its synopsis indented
// by two spaces, then its summary starting after kSummaryColumn (33) characters, either on the
// synopsis's last line or, when that line is too long, on a new one. So "rewrite IN OUT" has its
// summary beside it and "history ID --store STORE [--json-lines]" has it below. An entry's layout
// follows from its texts alone, so adding a command needs no change here.
std::string GeneralHelp() {
    // A std::string is made from a string_view only when asked for explicitly, hence the
    // parentheses instead of "=". The constant's text is copied, so appending below works on this
    // call's own buffer and the constant stays as it is for the next call.
    std::string help(kHelpBeforeCommands);
    // Entries appear as the table lists them, with no sorting, so moving a record in kCommands
    // moves its line in the help. Only synopsis and summary are read here; the long help string of
    // a record isn't part of this text.
    for (const Command& command : kCommands) {
        // These two spaces count towards the width measured below, since they come after the line
        // break that starts the line. They indent only the first line of an entry; a synopsis
        // broken by hand brings the 6 spaces of its further lines with it.
        help += "  ";
        // The synopsis is copied as it stands, and for purge, export, ban and unban it holds a
        // line break of its own. After this step the help may therefore have grown by two lines,
        // and only the last of them decides where the summary can go. No wrapping is done here, so
        // a synopsis that is too wide for a terminal has to be broken in the table.
        help += command.synopsis;
        // Finds the start of the line that the summary would join. For a synopsis of one line, the
        // last line break is the one that ended the previous entry or the "Commands:" heading; for
        // a broken synopsis it is the one inside it. Searching must come after the synopsis is
        // appended, or purge would be measured from its first line: that line alone is 55
        // characters long, and its summary would be pushed to a line of its own although the
        // second line has room.
        const std::size_t lineStart = help.rfind('\n') + 1;
        // The number of characters already on that line, indent included. For rewrite it is 2 + 14
        // = 16; for purge only "      [--archive ARCHIVE]" counts, 6 + 19 = 25; for show it is 2 +
        // 49 = 51. Bytes are counted, which equals screen columns only while synopses are plain
        // ASCII, as they all are now; a Cyrillic letter in UTF-8 would count twice and shift its
        // summary to the left.
        const std::size_t width = help.size() - lineStart;
        // Pads a short line up to 33 characters, or starts a new line with 33 spaces, so summaries
        // line up either way. import is 31 wide and gets 2 spaces, purge is 25 and gets 8, show is
        // 51 and takes the second branch. The comparison must stay strict: at exactly 33 the
        // padding would be empty and the summary would touch the synopsis, while 32 still leaves
        // one space. It also guards the subtraction, which is unsigned: for a width of 51 it would
        // wrap to a huge count and append would throw std::length_error.
        if (width < kSummaryColumn)
            help.append(kSummaryColumn - width, ' ');
        else
            help += '\n' + std::string(kSummaryColumn, ' ');
        // Whichever branch ran, the current line now holds exactly 33 characters, so no separator
        // is needed before the summary. A summary should be a single line: a line break within it
        // would not be indented, and its second line would start at the left edge.
        help += command.summary;
        // Ends the entry, and the next round depends on it: its search for the last line break has
        // to stop here. Otherwise a one-line synopsis would be joined to this summary and measured
        // together with it, giving a width past the column almost at once.
        help += '\n';
    }
    // Comes after the loop so that the list is complete, and needs no line break before it: the
    // last entry has ended its line and the constant opens with an empty one. If kCommands had no
    // entries, the heading would simply be followed by that blank line.
    help += kHelpAfterCommands;
    // The text ends with a line break, the one that closes kHelpAfterCommands, so it can be
    // written out as it is without adding another. The local string is moved or built in place for
    // the caller, so its several kilobytes aren't copied again.
    return help;
}

}  // namespace qev::cli
