#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "maze/convert_error.h"
#include "maze/integer_parser.h"

namespace maze {
namespace {

struct Accepted {
    const char* text;
    std::int32_t value;
};

constexpr Accepted kAccepted[] = {
    {"0", 0},
    {"128", 128},
    {"   64", 64},
    {"+3", 3},
    {"-1", -1},
    {"-0", 0},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"000000000002147483647", 2147483647},
    {"$20", 32},
    {"x1E", 30},
    {"X1e", 30},
    {"0x10", 16},
    {"0Xff", 255},
    {" -$10", -16},
    {"+0x7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"-$80000000", INT32_MIN},
    {"-$FFFFFFFF", 1},
    {"$000000000FFFFFFFF", -1},
    {"$0", 0},
};

TEST(IntegerParser, AcceptsEveryFormOfTheSyntax) {
    for (const auto& c : kAccepted) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInteger(c.text), c.value);
    }
}

constexpr const char* kRejected[] = {
    "",             // empty
    "   ",          // blanks only
    "12 ",          // trailing blank
    "\t12",         // tabs are not skipped
    "- 1",          // blank after the sign
    "+-1",          // two signs
    "--1",          //
    "+",            // sign alone
    "1.0",          // decimal point
    "1e3",          // exponent
    "2147483648",   // decimal above the range
    "-2147483649",  // decimal below the range
    "99999999999999999999",
    "$",           // prefix without digits
    "0x",          //
    "x",           //
    "$100000000",  // nine significant hexadecimal digits
    "$1G",         // not a hexadecimal digit
    "0x-1",        // sign after the prefix
    "$ 1",         //
    "1$",          //
    "12abc",       //
    "١٢",          // digits of another script
    "12\n",        //
};

TEST(IntegerParser, RejectsAnythingElseWithTheWholeTextInTheMessage) {
    for (const char* text : kRejected) {
        SCOPED_TRACE(text);
        try {
            parseInteger(text);
            ADD_FAILURE() << "accepted";
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace maze
