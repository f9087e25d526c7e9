// An Event from a result row of the columns sql::kEventColumns names, in
// their order, into the event's buffers; for either store's row type (one
// with IntAt(column) and BytesAt(column, out)).
#pragma once

#include "store.h"

namespace qev::store {

template <typename Row>
void ReadEventColumns(const Row& row, Event& event) {
    event.seq = row.IntAt(0).value_or(0);
    event.kind = static_cast<int>(row.IntAt(1).value_or(0));
    event.id = row.IntAt(2);
    event.ends = row.IntAt(3);
    row.BytesAt(4, event.line);
    row.BytesAt(5, event.server);
    row.BytesAt(6, event.admin);
    row.BytesAt(7, event.reason);
    event.at = row.IntAt(8).value_or(0);
    event.happened = row.IntAt(9);
}

}  // namespace qev::store
