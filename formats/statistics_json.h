#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/row_source.h"
#include "maze/maze_analysis.h"

namespace formats {

// A member of a JSON object whose value is JSON text already.
struct JsonMember {
    std::string_view name;
    std::string json;
};

// `value` as a JSON number.
std::string jsonNumber(std::uint64_t value);

// numerator / denominator as a JSON number with `places` decimals (1 to 6), rounded half
// up: jsonDecimal(16, 5, 3) is "3.200". "0" when denominator is 0. Preconditions:
// numerator and denominator below 2^40 (a count of cells is below 2^32).
std::string jsonDecimal(std::uint64_t numerator, std::uint64_t denominator, int places);

// A histogram as a JSON object, each length (a key) with its count, in the given order:
// {"2": 1, "5": 3}.
std::string jsonCounts(const std::vector<maze::LengthCount>& counts);

// Cells as a JSON array of [x, y] pairs: [[0, 1], [6, 5]].
std::string jsonCells(const std::vector<maze::Door>& cells);

// One JSON object on one line, then a newline: first `members` in their order, then
// `texts` as string members. Texts are written as valid UTF-8: control characters,
// quotes and backslashes are escaped, and a byte that is not part of valid UTF-8
// becomes U+FFFD.
std::string statisticsJson(const std::vector<JsonMember>& members, const Metadata& texts);

}  // namespace formats
