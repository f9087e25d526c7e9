// What the document asks of the front end that shows it, and tells it: the
// questions of the commands, the messages, the busy state. Nothing else
// passes from the document to a window; the texts of each question and
// message are in editor_texts.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ban_file_error.h"

namespace qev {

enum class Question {
    SaveChanges,     // unsaved changes before another file or the end: Yes, No or Cancel
    ChangedOnDisk,   // another program changed the file since it was read: Yes or No, No the default
    DeleteOld,       // "are you sure" before Delete old: Ok or Cancel
    DropUnreadable,  // the lines that gave no row go with a save: Yes or No, No the default
};

// Ok answers Yes; the close box answers Cancel (No when there is no Cancel).
enum class Reply { Yes, No, Cancel };

// The button a front end's question box was closed with. Esc and the box's
// close button answer Cancel (No when there is no Cancel).
enum class Answer { Yes, No, Ok, Cancel };
inline Reply ReplyOf(Answer answer) {
    switch (answer) {
        case Answer::Yes:
        case Answer::Ok: return Reply::Yes;
        case Answer::No: return Reply::No;
        case Answer::Cancel: return Reply::Cancel;
    }
    return Reply::Cancel;
}

// The buttons a question box offers. YesNoDefaultNo: Yes and No with No the
// default, for a question whose Yes loses something.
enum class QuestionButtons { YesNoCancel, YesNo, OkCancel, YesNoDefaultNo };
QuestionButtons ButtonsOf(Question question);

struct Notice {
    enum class Kind {
        CantOpen,       // error: why the file could not be read
        CantSave,       // error: why it could not be saved; none: no file is open
        NotFound,       // Find or Next found nothing more
        RowGone,        // the row of the editor is no longer in the table
        Unreadable,     // count lines (or bytes of a ban list) gave no row at Open
        BadBanEnd,      // field holds no time, or (length) no number; the editor stays open
        NotInCodePage,  // field holds a character without a Windows-1251 byte; the editor stays open
        EarlierSave,    // field: what was done with the backup of a save that a crash cut short
    };
    Kind kind = Kind::NotFound;
    std::optional<BanFileError> error = std::nullopt;
    std::uint64_t count = 0;
    bool bytes = false;      // Unreadable: count is of bytes after the last whole record
    std::string field = {};  // BadBanEnd, NotInCodePage: the field's label; EarlierSave: the line (UTF-8)
    bool length = false;     // BadBanEnd: the field is a ban length
};

class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual Reply Ask(Question question) = 0;
    virtual void Tell(const Notice& notice) = 0;
    // Around work that grows with the file (Open, Save, Delete old, Hide expired).
    virtual void SetBusy(bool busy) = 0;
};

// Busy for as long as one lives.
class BusyScope {
public:
    explicit BusyScope(EditorHost& host) : host_(host) { host_.SetBusy(true); }
    ~BusyScope() { host_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    EditorHost& host_;
};

}  // namespace qev
