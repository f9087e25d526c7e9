/*
 * Fixes which texts StrToInt accepts, with a table of good ones and their values and a list of bad
 * ones that must throw EConvertError.
 */
#include "str_to_int.h"

#include <gtest/gtest.h>

#include "convert_error.h"
#include "string_list_error.h"

namespace qev {
namespace {

TEST(StrToInt, ReadsDecimalNumbers) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading blanks, one sign and leading zeros pass, and both ends of the 32-bit range can be
    // read.
    for (const Case& c : {Case{"0", 0}, Case{"60", 60}, Case{"  60", 60}, Case{"+5", 5}, Case{"-5", -5}, Case{"007", 7},
                          Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}})
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElse) {
    for (const char* text : {"", " ", "abc", "60 ", "6 0", "+", "-", "1e3", "2147483648", "-2147483649",
                             "99999999999999999999", "$1F", "0x1F", "\t5", "５"}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            // The message quotes the text unchanged: for "60 " the trailing blank stays inside the
            // quotes.
            EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace qev
