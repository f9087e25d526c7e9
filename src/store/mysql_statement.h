// A prepared statement of the MariaDB client library with its values bound
// by position and its result read column by column, into buffers kept from
// row to row.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::store {

class MysqlStatement {
public:
    MysqlStatement(MYSQL* db, std::string_view sql, const std::string& shown);
    ~MysqlStatement();
    MysqlStatement(const MysqlStatement&) = delete;
    MysqlStatement& operator=(const MysqlStatement&) = delete;

    // Values, by position from 0; views must live until Execute.
    MysqlStatement& Int(std::size_t index, std::int64_t value);
    MysqlStatement& Null(std::size_t index);
    MysqlStatement& Bytes(std::size_t index, std::string_view bytes);
    MysqlStatement& Maybe(std::size_t index, const std::optional<std::int64_t>& value) {
        return value ? Int(index, *value) : Null(index);
    }

    void Execute();
    std::uint64_t Affected() const;
    // The next row of the result; false at its end. No other statement of
    // the connection may run until this gives false.
    bool Fetch();
    std::optional<std::int64_t> IntAt(std::size_t column) const;
    void BytesAt(std::size_t column, std::string& out) const;

private:
    [[noreturn]] void Fail(const std::string& what) const;
    void BindResult();

    MYSQL* db_;
    MYSQL_STMT* stmt_;
    const std::string& shown_;
    std::vector<MYSQL_BIND> params_;
    std::vector<long long> ints_;
    std::vector<unsigned long> lengths_;
    std::vector<my_bool> nulls_;
    // The result's columns: integers or bytes.
    std::vector<MYSQL_BIND> columns_;
    std::vector<long long> columnInts_;
    std::vector<std::string> columnBytes_;
    std::vector<unsigned long> columnLengths_;
    std::vector<my_bool> columnNulls_;
    std::vector<my_bool> columnErrors_;
};

}  // namespace qev::store
