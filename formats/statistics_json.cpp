#include "formats/statistics_json.h"

#include <cstdio>

#include "formats/metadata_text.h"

namespace formats {
namespace {

void appendString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += '"';
}

}  // namespace

std::string jsonNumber(std::uint64_t value) {
    return std::to_string(value);
}

std::string jsonDecimal(std::uint64_t numerator, std::uint64_t denominator, int places) {
    if (denominator == 0)
        return "0";
    std::uint64_t scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const std::uint64_t scaled = (numerator * scale * 2 + denominator) / (2 * denominator);
    const auto whole = static_cast<std::uint64_t>(scaled / scale);
    std::string fraction = std::to_string(static_cast<std::uint64_t>(scaled % scale));
    fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
    return std::to_string(whole) + "." + fraction;
}

std::string jsonCounts(const std::vector<maze::LengthCount>& counts) {
    std::string out = "{";
    for (const maze::LengthCount& entry : counts) {
        if (out.size() > 1)
            out += ", ";
        out += '"';
        out += std::to_string(entry.length);
        out += "\": ";
        out += std::to_string(entry.count);
    }
    return out + "}";
}

std::string jsonCells(const std::vector<maze::Door>& cells) {
    std::string out = "[";
    for (const maze::Door& cell : cells) {
        if (out.size() > 1)
            out += ", ";
        out += '[';
        out += std::to_string(cell.x);
        out += ", ";
        out += std::to_string(cell.y);
        out += ']';
    }
    return out + "]";
}

std::string statisticsJson(const std::vector<JsonMember>& members, const Metadata& texts) {
    std::string out = "{";
    bool first = true;
    auto key = [&](std::string_view name) {
        out += first ? "" : ", ";
        first = false;
        appendString(out, name);
        out += ": ";
    };
    for (const auto& [name, json] : members) {
        key(name);
        out += json;
    }
    for (const auto& [name, value] : texts) {
        key(name);
        appendString(out, value);
    }
    return out + "}\n";
}

}  // namespace formats
