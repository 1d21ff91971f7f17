// Reads back the settings that the Tiled map writers (formats/tiled_format.h) keep as map
// properties, from a map as written or as Tiled saved it again, and those a graph
// (formats/graph_format.h) keeps.
#pragma once

#include <optional>
#include <string_view>

#include "formats/format_table.h"
#include "formats/row_source.h"

namespace formats {

// Which kind of Tiled map `bytes` is by its content, after an optional UTF-8 byte order
// mark and blanks: Format::Tmj for a JSON object ('{'), Format::Tmx for XML whose root
// element is <map> (after the XML declaration, comments and a document type); nothing
// otherwise.
std::optional<Format> tiledMapKind(std::string_view bytes);

// The map's own properties (not those of its layers, tilesets or objects), in their
// order, as name and value, each percent-decoded (formats/metadata_text.h): in a .tmj
// the members "name" and "value" of each object of the top-level "properties" array (a
// value that is no string is taken as written: 7, true); in a .tmx the <property>
// elements of the <properties> element that is a child of <map>, each value from its
// value attribute or else its text, with XML's character references decoded.
// Returns nullopt when the map has no properties or they are malformed. Untrusted input:
// one pass over the bytes without recursion, memory at most the properties' size.
std::optional<Metadata> tiledMapProperties(std::string_view bytes, Format kind);

// The settings of a graph: the members of the top-level object's member "settings", an
// object, in their order, as name and value, each percent-decoded (a value that is no
// string taken as written, as above). Returns nullopt when there is no such object or
// the JSON around it is malformed. Untrusted input, bounded as tiledMapProperties.
std::optional<Metadata> graphSettings(std::string_view bytes);

}  // namespace formats
