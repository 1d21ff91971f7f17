#include "formats/png_format.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace formats {
namespace {

// What the callbacks need; libpng hands it back as its io pointer.
struct Encoding {
    ByteSink* sink;
    std::string failure;
};

// libpng reports errors by longjmp. The callbacks only set a reason and jump from a
// scope whose objects are all destroyed, so no destructor is skipped.
void writeBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    bool failed = false;
    {
        auto failure =
            encoding->sink->write(std::string_view(reinterpret_cast<const char*>(data), length));
        if (failure) {
            encoding->failure = std::move(*failure);
            failed = true;
        }
    }
    if (failed)
        png_error(png, "write failed");
}

void flushNothing(png_structp) {}

void onError(png_structp png, png_const_charp message) {
    auto* encoding = static_cast<Encoding*>(png_get_error_ptr(png));
    if (encoding->failure.empty())
        encoding->failure = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Sets pixels first .. first + count - 1 of a packed row to palette index `index`, at
// `bits` bits a pixel (1 or 2), the leftmost pixel in a byte's most significant bits.
void fillPixels(std::uint8_t* row, std::uint64_t first, std::uint64_t count, unsigned index,
                unsigned bits) {
    const unsigned perByte = 8 / bits;
    const auto pattern = static_cast<std::uint8_t>(index * (bits == 1 ? 0xFFu : 0x55u));
    std::uint64_t pixel = first;
    const std::uint64_t end = first + count;
    auto setOne = [&](std::uint64_t p) {
        const unsigned shift = 8 - bits * (static_cast<unsigned>(p % perByte) + 1);
        const unsigned mask = ((1u << bits) - 1u) << shift;
        std::uint8_t& byte = row[p / perByte];
        byte = static_cast<std::uint8_t>((byte & ~mask) | ((index << shift) & mask));
    };
    for (; pixel < end && pixel % perByte != 0; ++pixel)
        setOne(pixel);
    const std::uint64_t wholeBytes = (end - pixel) / perByte;
    std::memset(row + pixel / perByte, pattern, wholeBytes);
    pixel += wholeBytes * perByte;
    for (; pixel < end; ++pixel)
        setOne(pixel);
}

unsigned paletteIndex(char cell, bool transparentOutside) {
    switch (cell) {
        case kWallCell:
            return 0;
        case kPathCell:
            return 2;
        case maze::kOutsideCell:
            return transparentOutside ? 3 : 1;
        default:
            return 1;
    }
}

bool twoBits(const PngStyle& style) {
    return style.drawsPath || style.transparentOutside;
}

// The part that may be left by longjmp: only trivially destructible locals here, all
// buffers belong to the caller.
bool encode(png_structp png, png_infop info, const RowSource& maze, const PngStyle& style,
            const std::vector<png_text>& texts, std::vector<char>& cells,
            std::vector<std::uint8_t>& pixels, const RowProgress& progress) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const auto cellSize = static_cast<std::uint64_t>(style.cellSize);
    const auto width = static_cast<png_uint_32>(maze.columns() * cellSize);
    const auto height = static_cast<png_uint_32>(maze.rows() * cellSize);
    const int bits = twoBits(style) ? 2 : 1;
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    png_set_IHDR(png, info, width, height, bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto colour = [](maze::Rgb rgb) { return png_color{rgb.red, rgb.green, rgb.blue}; };
    const png_color palette[] = {colour(style.colours.wall), colour(style.colours.passage),
                                 colour(style.colours.path), colour(style.colours.passage)};
    png_set_PLTE(png, info, palette, style.transparentOutside ? 4 : style.drawsPath ? 3 : 2);
    if (style.transparentOutside) {
        const png_byte alpha[] = {255, 255, 255, 0};
        png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    // Indexed pictures of flat colour compress best unfiltered.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);

    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        std::uint32_t x = 0;
        while (x < maze.columns()) {
            // A run of equal cells is one fill.
            std::uint32_t end = x + 1;
            while (end < maze.columns() && cells[end] == cells[x])
                ++end;
            fillPixels(pixels.data(), x * cellSize, (end - x) * cellSize,
                       paletteIndex(cells[x], style.transparentOutside),
                       static_cast<unsigned>(bits));
            x = end;
        }
        for (std::uint64_t line = 0; line < cellSize; ++line)
            png_write_row(png, pixels.data());
        if (progress && (y % 64 == 63 || y + 1 == maze.rows()))
            progress(y + 1);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<std::string> writePng(const RowSource& maze, const PngStyle& style,
                                    const Metadata& metadata, ByteSink& sink,
                                    const RowProgress& progress) {
    Encoding encoding{&sink, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
    if (png == nullptr)
        return std::string("not enough memory for the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::string("not enough memory for the PNG encoder");
    }
    png_set_write_fn(png, &encoding, writeBytes, flushNothing);

    std::vector<png_text> texts;
    for (const auto& [key, value] : metadata) {
        png_text text{};
        // Plain Latin-1 text where it is ASCII; UTF-8 needs an international chunk.
        const bool ascii = std::all_of(value.begin(), value.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 128; });
        text.compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        text.text_length = ascii ? value.size() : 0;
        text.itxt_length = ascii ? 0 : value.size();
        texts.push_back(text);
    }
    std::vector<char> cells(maze.columns());
    const std::uint64_t width =
        std::uint64_t{maze.columns()} * static_cast<unsigned>(style.cellSize);
    std::vector<std::uint8_t> pixels((width * (twoBits(style) ? 2 : 1) + 7) / 8);

    const bool done = encode(png, info, maze, style, texts, cells, pixels, progress);
    png_destroy_write_struct(&png, &info);
    if (!done)
        return encoding.failure;
    return std::nullopt;
}

}  // namespace formats
