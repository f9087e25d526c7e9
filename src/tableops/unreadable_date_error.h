// The error of a purge that may not take a ban log date it cannot read as the
// time -1: the row (from 1) and the date text, as the table holds them.
#pragma once

#include <string>

#include "row_error.h"

namespace qev {

// "Row 3: the date 'xyz' names no time"
class UnreadableDateError : public RowError {
public:
    UnreadableDateError(int row, const std::string& date)
        : RowError("Row " + std::to_string(row) + ": the date '" + date + "' names no time"), row_(row), date_(date) {}
    int Row() const { return row_; }
    const std::string& Date() const { return date_; }

private:
    int row_;
    std::string date_;
};

}  // namespace qev
