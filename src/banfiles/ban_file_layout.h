// The two file layouts, written down once.
//
// Ban list (qev_ban.dat): records of 8 bytes back to back, no header, no
// count, no trailer; a trailing piece of 1 to 7 bytes is ignored.
//   offset 0, 4 bytes: Id, unsigned 32-bit little-endian (the banned id)
//   offset 4, 4 bytes: Minutes, signed 32-bit little-endian (end of the ban in
//                      minutes since 1970-01-01 00:00 UTC; 0 or less: none)
//
// Ban log (qev_ban.log): one line per ban, ended by LF (written as CR LF):
//   "_!ya" then each field as "_!za" <bytes> "_!zb", then "_!yb" CR LF.
//   The reader takes the bytes between each "_!za" and the next "_!zb";
//   everything outside such pairs is skipped. Fields 1..7: name, qev_id,
//   date, ban length in minutes, IP, reason, admin; a line may hold more.
#pragma once

#include <cstddef>
#include <string_view>

namespace qev::layout {

inline constexpr std::size_t kRecordSize = 8;
inline constexpr std::size_t kIdOffset = 0;
inline constexpr std::size_t kMinutesOffset = 4;

inline constexpr std::string_view kLineStart = "_!ya";
inline constexpr std::string_view kFieldStart = "_!za";
inline constexpr std::string_view kFieldEnd = "_!zb";
inline constexpr std::string_view kLineEnd = "_!yb";
inline constexpr std::string_view kLineBreak = "\r\n";
// The writer stores at least this many sub-items (fields 2..7) per line.
inline constexpr int kLogSubItems = 6;

inline constexpr int kBanListColumns = 2;
inline constexpr int kBanLogColumns = 7;

}  // namespace qev::layout
