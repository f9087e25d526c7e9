// What the editor dialog shows of a row and where, the same in every front
// end: under each box the caption of its column, in the boxes the row's
// caption and first six sub-items. Boxes past the row's own sub-items do not
// belong to it: a front end disables them and leaves them their text.
#pragma once

#include <string>

#include "ban_table.h"
#include "editor_document.h"

namespace qev {

struct EditorFields {
    EditBoxes labels;  // Windows-1251 bytes; empty past the table's columns
    EditBoxes texts;   // Windows-1251 bytes, of the boxes that belong to the row
    int boxes = 1;     // how many boxes, from the first, belong to the row
};
EditorFields EditorFieldsOf(const BanTable& table, int row);

// The name of box `box` (0 .. 6) in a message: its label in UTF-8, or its
// number from 1 when it has none.
std::string FieldName(const BanTable& table, int box);

// Where a dialog `size` long, put at `at`, starts along one axis of an area
// from areaStart up to areaEnd (not included): moved as little as needed to
// lie inside the area.
int PlacedInside(int at, int size, int areaStart, int areaEnd);

}  // namespace qev
