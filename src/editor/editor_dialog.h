// What the editor dialog shows of a row and where, the same in every front
// end: under each box the caption of its column, in the boxes the row's
// caption and first six sub-items. Boxes past the row's own sub-items do not
// belong to it: a front end shows them empty and disabled.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ban_table.h"
#include "editor_document.h"

namespace qev {

struct EditorFields {
    EditBoxes labels;  // Windows-1251 bytes; empty past the table's columns
    EditBoxes texts;   // Windows-1251 bytes; empty past the boxes that belong to the row
    int boxes = 1;     // how many boxes, from the first, belong to the row
};
EditorFields EditorFieldsOf(const BanTable& table, int row);

// What OK in the editor dialog comes to, the same in every front end.
struct EditorOkOutcome {
    bool confirmed = false;  // the row was written (Add new keeps its row)
    bool close = false;      // the dialog closes
    int focusBox = -1;       // the box to correct, when one was refused
    // An error ended OK: the exception box's text (empty for an error that
    // has none); the dialog stays open.
    std::optional<std::string> exception;
};
// OK: the enabled boxes as typed go into the row the editor was opened on.
// boxText(k): box k's text as cell bytes, nothing when it holds a character
// with no Windows-1251 byte; enabled(k): whether box k belongs to the row
// (the others are not read). Nothing escapes: OK runs inside the dialog's
// own loop.
EditorOkOutcome EditorOk(EditorDocument& document, const std::function<std::optional<std::string>(int)>& boxText,
                         const std::function<bool(int)>& enabled);

// The name of box `box` (0 .. 6) in a message: its label in UTF-8, or its
// number from 1 when it has none.
std::string FieldName(const BanTable& table, int box);

// Where a dialog `size` long, put at `at`, starts along one axis of an area
// from areaStart up to areaEnd (not included): moved as little as needed to
// lie inside the area.
int PlacedInside(int at, int size, int areaStart, int areaEnd);

}  // namespace qev
