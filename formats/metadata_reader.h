// Reads back the settings that the tool's PNG, SVG, PDF and Tiled map writers keep in a
// file.
#pragma once

#include <string>

#include "formats/format_table.h"
#include "formats/row_source.h"

namespace formats {

struct FileMetadata {
    enum class Outcome {
        // `metadata` holds the file's entries in the order they are stored.
        Found,
        // The file reads, but keeps nothing the writers keep.
        None,
        // The file cannot be opened or read; `failure` says why ("No such file or
        // directory").
        Unreadable,
    };
    Outcome outcome = Outcome::None;
    Format kind = Format::Png;
    Metadata metadata;
    std::string failure;
};

// Reads the file at `path`, telling its kind by its first bytes:
//  - PNG ("\x89PNG"): every tEXt, zTXt and iTXt chunk before the image data, with
//    libpng; the values as stored, byte for byte.
//  - PDF ("%PDF-"): the last Info Keywords string (a literal or hexadecimal PDF string)
//    that starts with kPdfSettingsMarker (formats/pdf_writer.h), unpacked
//    (formats/metadata_text.h). The PDF writer keeps the settings there because that dictionary is
//    never compressed, so no PDF parser is needed to find them.
//  - a Tiled map (a JSON object, or XML whose root is <map>): its map properties
//    (formats/tiled_metadata.h);
//  - anything else is taken for an SVG: the attributes of the first element that starts
//    with kSvgSettingsElement, except xmlns ones, percent-decoded.
// None when the kind's data is missing or malformed (a PNG without text chunks counts as
// found, with no entries: which keys it needs is the caller's business).
FileMetadata readFileMetadata(const std::string& path);

}  // namespace formats
