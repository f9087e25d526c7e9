/*
 * Runs one prepared statement: values are bound by position, Execute sends them, and Fetch brings
 * the rows one at a time for IntAt and BytesAt to read. The library works through pointers into
 * this object's vectors, so these are sized before their addresses are taken and keep their size
 * while bound. Result columns come in two shapes, 64-bit integers or bytes. Failures become a
 * StoreError whose words come from FailureWords, so a passed deadline is named as such.
 */
#include "mysql_statement.h"

#include <cstring>

#include "mysql_session.h"
#include "store_error.h"

namespace qev::store {
namespace {

// Room for a column's bytes; a longer value is fetched again whole.
constexpr std::size_t kColumnRoom = 4096;

// Columns of these types are read as 64-bit integers, whatever their width; the rest are read as
// bytes.
bool IsInteger(enum_field_types type) {
    return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_LONG || type == MYSQL_TYPE_INT24 ||
           type == MYSQL_TYPE_LONGLONG;
}

}  // namespace

// The object keeps a reference to shown, not a copy, so that string must outlive the statement.
// sql is needed for the constructor alone.
MysqlStatement::MysqlStatement(MYSQL* db, std::string_view sql, const std::string& shown)
    : db_(db), stmt_(mysql_stmt_init(db)), shown_(shown) {
    if (stmt_ == nullptr) throw StoreError(StoreError::Code::Statement, shown + ": out of memory");
    if (mysql_stmt_prepare(stmt_, sql.data(), sql.size()) != 0) {
        // A constructor that throws runs no destructor: the handle goes here.
        const StoreError error(StoreError::Code::Statement,
                               shown + ": cannot prepare a statement: " + FailureWords(db_, mysql_stmt_error(stmt_)));
        // error already holds the library's words, which could not be read from the handle after
        // this.
        mysql_stmt_close(stmt_);
        throw error;
    }
    // One slot for each placeholder, fixed for the life of the statement: the binds point at
    // elements of these vectors, which must not move.
    const std::size_t count = mysql_stmt_param_count(stmt_);
    params_.assign(count, MYSQL_BIND{});
    ints_.assign(count, 0);
    lengths_.assign(count, 0);
    nulls_.assign(count, 0);
}

MysqlStatement::~MysqlStatement() {
    mysql_stmt_close(stmt_);
}

// index is not checked and must be below the number of placeholders. The value is copied, so the
// caller's may go away at once.
MysqlStatement& MysqlStatement::Int(std::size_t index, std::int64_t value) {
    ints_[index] = value;
    MYSQL_BIND& bind = params_[index];
    // Starts from an empty bind, so that nothing of an earlier Null or Bytes at this position,
    // such as its null flag, stays in force.
    bind = MYSQL_BIND{};
    bind.buffer_type = MYSQL_TYPE_LONGLONG;
    bind.buffer = &ints_[index];
    return *this;
}

MysqlStatement& MysqlStatement::Null(std::size_t index) {
    nulls_[index] = 1;
    MYSQL_BIND& bind = params_[index];
    bind = MYSQL_BIND{};
    bind.buffer_type = MYSQL_TYPE_NULL;
    bind.is_null = &nulls_[index];
    return *this;
}

MysqlStatement& MysqlStatement::Bytes(std::size_t index, std::string_view bytes) {
    // The bytes are not copied. They go out as a BLOB, so the server takes them as they are,
    // without a character set conversion, and zero bytes inside are kept.
    lengths_[index] = bytes.size();
    MYSQL_BIND& bind = params_[index];
    bind = MYSQL_BIND{};
    bind.buffer_type = MYSQL_TYPE_BLOB;
    // The library's struct is shared by input and output and has no const; for a parameter it just
    // reads the buffer.
    bind.buffer = const_cast<char*>(bytes.data());
    bind.buffer_length = bytes.size();
    bind.length = &lengths_[index];
    return *this;
}

void MysqlStatement::Execute() {
    // Bound anew on every run, so a statement can be executed again with other values. A statement
    // without placeholders skips this.
    if (!params_.empty() && mysql_stmt_bind_param(stmt_, params_.data()) != 0) Fail("cannot bind the values");
    if (mysql_stmt_execute(stmt_) != 0) Fail("a statement failed");
    // Statements that return no rows, such as an INSERT, have no columns and need no buffers. Rows
    // are not stored on the client here: Fetch takes them from the connection one by one.
    if (mysql_stmt_field_count(stmt_) > 0) BindResult();
}

std::uint64_t MysqlStatement::Affected() const {
    return mysql_stmt_affected_rows(stmt_);
}

void MysqlStatement::BindResult() {
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
    if (meta == nullptr) Fail("no result columns");
    const std::size_t count = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    columns_.assign(count, MYSQL_BIND{});
    columnInts_.assign(count, 0);
    // Resized, not assigned anew, so a second run can reuse the memory of the strings.
    columnBytes_.resize(count);
    columnLengths_.assign(count, 0);
    columnNulls_.assign(count, 0);
    columnErrors_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        MYSQL_BIND& bind = columns_[i];
        bind.is_null = &columnNulls_[i];
        bind.length = &columnLengths_[i];
        bind.error = &columnErrors_[i];
        if (IsInteger(fields[i].type)) {
            // The library widens the smaller integer types into this one.
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &columnInts_[i];
        } else {
            columnBytes_[i].resize(kColumnRoom);
            bind.buffer_type = MYSQL_TYPE_BLOB;
            bind.buffer = columnBytes_[i].data();
            bind.buffer_length = kColumnRoom;
        }
    }
    // fields belongs to meta, so it is freed after the loop has read the types.
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(stmt_, columns_.data()) != 0) Fail("cannot bind the result");
}

bool MysqlStatement::Fetch() {
    // Besides success, end and error there is a fourth result, a row with a value cut to its
    // buffer. It passes both tests below and is dealt with in the loop.
    const int rc = mysql_stmt_fetch(stmt_);
    if (rc == MYSQL_NO_DATA) return false;
    if (rc == 1) Fail("cannot read a row");
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        // The length is that of the whole value even when the buffer took less. A value of 10000
        // bytes arrives as its first 4096 with a length of 10000, which sends it on to the second
        // fetch.
        if (columns_[i].buffer_type != MYSQL_TYPE_BLOB || columnLengths_[i] <= kColumnRoom || columnNulls_[i]) continue;
        // Longer than the room: fetch it again whole, into a bind of its own.
        std::string& room = columnBytes_[i];
        // This may move the string's memory, so the old bind would point at freed bytes; hence the
        // new bind before the next row. The buffer does not fall below kColumnRoom here, so values
        // up to that size still fit.
        room.resize(columnLengths_[i]);
        MYSQL_BIND whole{};
        whole.buffer_type = MYSQL_TYPE_BLOB;
        whole.buffer = room.data();
        whole.buffer_length = room.size();
        if (mysql_stmt_fetch_column(stmt_, &whole, static_cast<unsigned>(i), 0) != 0) Fail("cannot read a column");
        columns_[i].buffer = room.data();  // rebound below for the next row
        columns_[i].buffer_length = room.size();
        if (mysql_stmt_bind_result(stmt_, columns_.data()) != 0) Fail("cannot bind the result");
    }
    return true;
}

std::optional<std::int64_t> MysqlStatement::IntAt(std::size_t column) const {
    // A NULL and a column that is not an integer give the same answer. Valid after a Fetch that
    // returned true, until the next one.
    if (columnNulls_[column] || columns_[column].buffer_type != MYSQL_TYPE_LONGLONG) return std::nullopt;
    return columnInts_[column];
}

void MysqlStatement::BytesAt(std::size_t column, std::string& out) const {
    // A NULL, an integer column and an empty value all leave out empty, so a caller cannot tell
    // them apart here.
    if (columnNulls_[column] || columns_[column].buffer_type != MYSQL_TYPE_BLOB) {
        out.clear();
        return;
    }
    // Takes the length from the row, not from the string: a 5-byte value sits in a 4096-byte
    // buffer whose tail may hold an earlier row.
    out.assign(columnBytes_[column].data(), columnLengths_[column]);
}

void MysqlStatement::Fail(const std::string& what) const {
    throw StoreError(StoreError::Code::Statement,
                     shown_ + ": " + what + ": " + FailureWords(db_, mysql_stmt_error(stmt_)));
}

}  // namespace qev::store
