#include "formats/tiled_metadata.h"

#include <string>

#include "formats/metadata_text.h"

namespace formats {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::optional<std::uint32_t> hexNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 6)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::optional<Metadata> decodedEntries(Metadata entries) {
    if (entries.empty())
        return std::nullopt;
    for (auto& [name, value] : entries) {
        auto decodedName = percentDecoded(name);
        auto decodedValue = percentDecoded(value);
        if (!decodedName || !decodedValue)
            return std::nullopt;
        name = std::move(*decodedName);
        value = std::move(*decodedValue);
    }
    return entries;
}

// JSON ------------------------------------------------------------------------------

// The string whose opening quote is text[i]; `i` is left after its closing quote.
std::optional<std::string> jsonString(std::string_view text, std::size_t& i) {
    if (i >= text.size() || text[i] != '"')
        return std::nullopt;
    std::string out;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        static constexpr std::string_view kFrom = "\"\\/bfnrt";
        static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
        if (const auto at = kFrom.find(text[i]); at != std::string_view::npos) {
            out += kTo[at];
            continue;
        }
        if (text[i] != 'u' || i + 4 >= text.size())
            return std::nullopt;
        auto code = hexNumber(text.substr(i + 1, 4));
        if (!code)
            return std::nullopt;
        i += 4;
        // A surrogate pair stands for one code point past U+FFFF.
        if (*code >= 0xD800 && *code <= 0xDBFF && text.substr(i + 1, 2) == "\\u") {
            const auto low = hexNumber(text.substr(i + 3, 4));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                i += 6;
            }
        }
        appendUtf8(out, *code);
    }
    return std::nullopt;
}

// Moves `i` past the value that starts there: a string, an object or array (by counting
// brackets outside strings), or a number, true, false or null. Returns false when the
// text ends first.
bool skipJsonValue(std::string_view text, std::size_t& i) {
    if (i >= text.size())
        return false;
    if (text[i] == '"')
        return jsonString(text, i).has_value();
    if (text[i] == '{' || text[i] == '[') {
        std::size_t depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!jsonString(text, i))
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) {
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    }
    const std::size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           !isBlank(text[i]))
        ++i;
    return i > start;
}

// The members of the object at text[i], each given to `member` with `i` at its value,
// which `member` must move past. Returns false when the object is malformed.
template <class Member>
bool forEachMember(std::string_view text, std::size_t& i, Member member) {
    i = skipBlanks(text, i);
    if (i >= text.size() || text[i] != '{')
        return false;
    i = skipBlanks(text, i + 1);
    if (i < text.size() && text[i] == '}') {
        ++i;
        return true;
    }
    while (true) {
        auto key = jsonString(text, i);
        if (!key)
            return false;
        i = skipBlanks(text, i);
        if (i >= text.size() || text[i] != ':')
            return false;
        i = skipBlanks(text, i + 1);
        if (!member(*key))
            return false;
        i = skipBlanks(text, i);
        if (i >= text.size())
            return false;
        if (text[i] == '}') {
            ++i;
            return true;
        }
        if (text[i] != ',')
            return false;
        i = skipBlanks(text, i + 1);
    }
}

// A property's value: a string decoded, anything else as written.
std::optional<std::string> jsonScalar(std::string_view text, std::size_t& i) {
    if (i < text.size() && text[i] == '"')
        return jsonString(text, i);
    const std::size_t start = i;
    if (!skipJsonValue(text, i))
        return std::nullopt;
    return std::string(text.substr(start, i - start));
}

std::optional<Metadata> jsonProperties(std::string_view text) {
    std::size_t i = skipBlanks(text, 0);
    std::optional<Metadata> properties;
    const bool read = forEachMember(text, i, [&](const std::string& key) {
        if (key != "properties" || i >= text.size() || text[i] != '[')
            return skipJsonValue(text, i);
        Metadata entries;
        i = skipBlanks(text, i + 1);
        while (i < text.size() && text[i] != ']') {
            std::optional<std::string> name;
            std::optional<std::string> value;
            const bool object = forEachMember(text, i, [&](const std::string& member) {
                if (member == "name")
                    return (name = jsonString(text, i)).has_value();
                if (member == "value")
                    return (value = jsonScalar(text, i)).has_value();
                return skipJsonValue(text, i);
            });
            if (!object || !name || !value)
                return false;
            entries.emplace_back(std::move(*name), std::move(*value));
            i = skipBlanks(text, i);
            if (i < text.size() && text[i] == ',')
                i = skipBlanks(text, i + 1);
        }
        if (i >= text.size())
            return false;
        ++i;
        properties = std::move(entries);
        return true;
    });
    if (!read || !properties)
        return std::nullopt;
    return decodedEntries(std::move(*properties));
}

// The members of the top-level object "settings", as the graph writer keeps them.
std::optional<Metadata> jsonGraphSettings(std::string_view text) {
    std::size_t i = skipBlanks(text, 0);
    std::optional<Metadata> settings;
    const bool read = forEachMember(text, i, [&](const std::string& key) {
        if (key != "settings" || i >= text.size() || text[i] != '{')
            return skipJsonValue(text, i);
        Metadata entries;
        const bool object = forEachMember(text, i, [&](const std::string& name) {
            auto value = jsonScalar(text, i);
            if (!value)
                return false;
            entries.emplace_back(name, std::move(*value));
            return true;
        });
        if (object)
            settings = std::move(entries);
        return object;
    });
    if (!read || !settings)
        return std::nullopt;
    return decodedEntries(std::move(*settings));
}

// XML -------------------------------------------------------------------------------

// `text` with XML's character references replaced by what they stand for.
std::optional<std::string> xmlDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.starts_with("#x")) {
            const auto code = hexNumber(name.substr(2));
            if (!code || *code > 0x10FFFF)
                return std::nullopt;
            appendUtf8(out, *code);
        } else if (name.starts_with('#') && name.size() > 1 && name.size() <= 8 &&
                   name.find_first_not_of("0123456789", 1) == std::string_view::npos) {
            const auto code = static_cast<std::uint32_t>(std::stoul(std::string(name.substr(1))));
            if (code > 0x10FFFF)
                return std::nullopt;
            appendUtf8(out, code);
        } else {
            return std::nullopt;
        }
        i = end;
    }
    return out;
}

// One tag: <name attributes>, </name> or <name attributes/>.
struct Tag {
    std::string_view name;
    std::string_view attributes;
    bool closing = false;
    bool empty = false;
    // Just after the tag's '>'.
    std::size_t end = 0;
};

// The next tag at or after text[i], past comments, declarations and processing
// instructions; nothing when there is none or it does not end.
std::optional<Tag> nextTag(std::string_view text, std::size_t i) {
    while (true) {
        i = text.find('<', i);
        if (i == std::string_view::npos)
            return std::nullopt;
        const std::string_view rest = text.substr(i);
        std::string_view skipTo;
        if (rest.starts_with("<!--"))
            skipTo = "-->";
        else if (rest.starts_with("<![CDATA["))
            skipTo = "]]>";
        else if (rest.starts_with("<?"))
            skipTo = "?>";
        else if (rest.starts_with("<!"))
            skipTo = ">";
        if (!skipTo.empty()) {
            const std::size_t end = text.find(skipTo, i + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            i = end + skipTo.size();
            continue;
        }
        Tag tag;
        std::size_t at = i + 1;
        tag.closing = at < text.size() && text[at] == '/';
        if (tag.closing)
            ++at;
        const std::size_t nameStart = at;
        while (at < text.size() && !isBlank(text[at]) && text[at] != '>' && text[at] != '/')
            ++at;
        tag.name = text.substr(nameStart, at - nameStart);
        // The tag ends at the first '>' outside quotes.
        const std::size_t attributesStart = at;
        char quote = 0;
        for (; at < text.size(); ++at) {
            const char c = text[at];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (at >= text.size())
            return std::nullopt;
        tag.empty = at > attributesStart && text[at - 1] == '/';
        tag.attributes = text.substr(attributesStart, at - attributesStart - (tag.empty ? 1 : 0));
        tag.end = at + 1;
        return tag;
    }
}

// The value of attribute `name` in a tag's attributes, undecoded.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
    std::size_t i = 0;
    while (true) {
        i = skipBlanks(attributes, i);
        const std::size_t equals = attributes.find('=', i);
        if (equals == std::string_view::npos)
            return std::nullopt;
        std::string_view key = attributes.substr(i, equals - i);
        while (!key.empty() && isBlank(key.back()))
            key.remove_suffix(1);
        const std::size_t open = skipBlanks(attributes, equals + 1);
        if (open >= attributes.size() || (attributes[open] != '"' && attributes[open] != '\''))
            return std::nullopt;
        const std::size_t close = attributes.find(attributes[open], open + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (key == name)
            return attributes.substr(open + 1, close - open - 1);
        i = close + 1;
    }
}

std::optional<Metadata> xmlProperties(std::string_view text) {
    std::optional<Tag> tag = nextTag(text, 0);
    if (!tag || tag->name != "map" || tag->closing || tag->empty)
        return std::nullopt;
    // Depth 1: a child of <map>.
    std::size_t depth = 0;
    bool inMapProperties = false;
    Metadata entries;
    for (tag = nextTag(text, tag->end); tag; tag = nextTag(text, tag->end)) {
        if (tag->closing) {
            if (depth == 0)
                break;
            if (inMapProperties && depth == 1 && tag->name == "properties")
                return decodedEntries(std::move(entries));
            --depth;
            continue;
        }
        if (depth == 0 && tag->name == "properties" && !tag->empty)
            inMapProperties = true;
        if (inMapProperties && depth == 1 && tag->name == "property") {
            const auto name = attribute(tag->attributes, "name");
            auto value = attribute(tag->attributes, "value");
            if (!value && !tag->empty) {
                const std::size_t end = text.find('<', tag->end);
                if (end == std::string_view::npos)
                    return std::nullopt;
                value = text.substr(tag->end, end - tag->end);
            }
            if (!name || !value)
                return std::nullopt;
            auto decodedName = xmlDecoded(*name);
            auto decodedValue = xmlDecoded(*value);
            if (!decodedName || !decodedValue)
                return std::nullopt;
            entries.emplace_back(std::move(*decodedName), std::move(*decodedValue));
        }
        if (!tag->empty)
            ++depth;
    }
    return std::nullopt;
}

std::string_view withoutPrelude(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return bytes.substr(std::min(bytes.size(), skipBlanks(bytes, 0)));
}

}  // namespace

std::optional<Format> tiledMapKind(std::string_view bytes) {
    const std::string_view text = withoutPrelude(bytes);
    if (text.starts_with('{'))
        return Format::Tmj;
    if (!text.starts_with('<'))
        return std::nullopt;
    const std::optional<Tag> root = nextTag(text, 0);
    if (root && root->name == "map" && !root->closing)
        return Format::Tmx;
    return std::nullopt;
}

std::optional<Metadata> tiledMapProperties(std::string_view bytes, Format kind) {
    const std::string_view text = withoutPrelude(bytes);
    return kind == Format::Tmj ? jsonProperties(text) : xmlProperties(text);
}

std::optional<Metadata> graphSettings(std::string_view bytes) {
    return jsonGraphSettings(withoutPrelude(bytes));
}

}  // namespace formats
