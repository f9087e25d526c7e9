// The one error of the store layer: a code and words that name what failed
// (the address, the event's seq, the statement's purpose).
#pragma once

#include <stdexcept>
#include <string>

namespace qev::store {

class StoreError : public std::runtime_error {
public:
    enum class Code {
        BadAddress,   // the address names no store qevban can open
        NotBuilt,     // this build has no such store
        Unreachable,  // the database cannot be opened or reached
        Schema,       // the schema is newer than this qevban, or cannot be made
        Statement,    // a statement failed
    };
    StoreError(Code code, const std::string& what) : std::runtime_error(what), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace qev::store
