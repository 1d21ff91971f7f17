#pragma once

#include <cstdint>
#include <string_view>

#include "maze/library_export.h"

namespace maze {

// The end of the message for a text that is not an integer: "'<text>' is not a valid
// integer value".
inline constexpr std::string_view kNotAnInteger = " is not a valid integer value";

// Converts a whole settings text to a signed 32-bit integer.
//
// Accepted: any number of leading space characters (not tabs), at most one sign
// ("+" or "-") directly before the number, then either decimal digits with a value
// from -2147483648 to 2147483647, or a hexadecimal prefix ("$", "x", "X", "0x",
// "0X") and one to eight significant hexadecimal digits of either case, read as a
// 32-bit pattern ("$FFFFFFFF" is -1) and negated by "-". Leading zeros are allowed in
// both forms and do not count towards the limits.
//
// Throws ConvertError with the message "'<text>' is not a valid integer value" for
// anything else: empty text, blanks only, a trailing blank, a blank after the sign, a
// decimal point, a value out of range or any other character.
MAZEGEN_INTERNAL std::int32_t parseInteger(std::string_view text);

}  // namespace maze
