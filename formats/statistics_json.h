#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/row_source.h"

namespace formats {

// One JSON object on one line, then a newline: first `numbers` as integer members in
// their order, then `texts` as string members. Texts are written as valid UTF-8: control
// characters, quotes and backslashes are escaped, and a byte that is not part of valid
// UTF-8 becomes U+FFFD.
std::string statisticsJson(const std::vector<std::pair<std::string_view, std::uint64_t>>& numbers,
                           const Metadata& texts);

}  // namespace formats
