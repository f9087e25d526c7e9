// Every text the editor's windows show of their own, bilingual (Russian,
// then English) and in UTF-8, so that each front end shows the same words:
// the questions and messages of the document (editor_host.h), the notes of
// the status bar, the tooltips of the ban time cells and the About text.
#pragma once

#include <cstdint>
#include <string>

#include "ban_time.h"
#include "editor_host.h"
#include "error_reason_text.h"  // RussianCounted

namespace qev {

inline constexpr const char* kApplicationTitle = "QEV Ban List Editor";

std::string QuestionText(Question question);
std::string QuestionCaption(Question question);
std::string NoticeText(const Notice& notice);

// The About message for the program's version.
std::string AboutText(const std::string& version);
// The editor dialog's caption and its Cancel button.
inline constexpr const char* kEditorCaption = "Правка/Editor";
inline constexpr const char* kCancelCaption = "Отмена/Cancel";
// A field holds a character with no Windows-1251 byte; field is its label.
std::string FieldNotInCodePageText(const std::string& field);

// The status bar's notes: Delete old's result, the hidden rows.
std::string RemovedNote(int removed, int of);
std::string HiddenNote(int hidden);
// Lines (or trailing bytes of a ban list) that gave no row at Open.
std::string UnreadableNote(std::uint64_t count, bool bytes);
// Rows a server appended, taken in at a save.
std::string FromServerNote(int rows);
// A ban end typed in another shape: field is its label, written what the
// list shows and the file will hold.
std::string WrittenDateNote(const std::string& field, const std::string& written);
// A ban list id typed as a 64-bit Steam id: the account id that is written.
std::string AccountIdNote(const std::string& typed, std::uint32_t id);

// The tooltip of a ban time cell of a row whose end is known: the end and
// the time left, or how long ago it ended, at now.
struct BanEndFacts {
    BanTime end = 0;
    bool noLength = false;    // a ban log row of length 0
    bool unreadable = false;  // its date names no time
};
std::string BanEndTip(const BanEndFacts& facts, BanTime now);

}  // namespace qev
