#include "formats/png_format.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "formats/parallel_deflate.h"

namespace formats {
namespace {

// PNG's filter types: a line as it is, and a line as its difference from the line above.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterUp = 2;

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

// Packs a row of pixels of `bits` bits each (1 or 2) into bytes, the leftmost pixel in a
// byte's most significant bits, a cell's worth of equal pixels at a time. A maze row
// changes between wall and passage every cell or two, so the bits gather in a register
// and leave four bytes at a time, rather than filling a run of pixels at a time.
class PixelPacker {
  public:
    explicit PixelPacker(std::uint8_t* out) : out_(out) {}

    // Appends the low `count` bits of `value`, count <= 32.
    void put(std::uint32_t value, unsigned count) {
        held_ = (held_ << count) | value;
        used_ += count;
        if (used_ >= 32) {
            used_ -= 32;
            const auto word = static_cast<std::uint32_t>(held_ >> used_);
            out_[0] = static_cast<std::uint8_t>(word >> 24);
            out_[1] = static_cast<std::uint8_t>(word >> 16);
            out_[2] = static_cast<std::uint8_t>(word >> 8);
            out_[3] = static_cast<std::uint8_t>(word);
            out_ += 4;
        }
    }

    // Writes the bits still held, the rest of their last byte zero.
    void finish() {
        for (; used_ >= 8; ++out_) {
            used_ -= 8;
            *out_ = static_cast<std::uint8_t>(held_ >> used_);
        }
        if (used_ > 0)
            *out_ = static_cast<std::uint8_t>(held_ << (8 - used_));
        used_ = 0;
    }

  private:
    std::uint8_t* out_;
    std::uint64_t held_ = 0;
    unsigned used_ = 0;
};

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
            std::vector<std::uint8_t>& pixelRow, const std::vector<std::uint8_t>& repeatedRow,
            ParallelDeflate& deflater, const RowProgress& progress) {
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
    png_write_info(png, info);

    // The image data: one zlib stream made by the deflater, each piece's output one
    // IDAT chunk, written by libpng as the pieces come out in order.
    const auto takeOutput = [&](bool wait) {
        const std::span<const std::uint8_t> bytes = deflater.oldest(wait);
        if (deflater.failed())
            png_error(png, "not enough memory for the PNG encoder");
        if (bytes.empty())
            return false;
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), bytes.data(), bytes.size());
        deflater.dropOldest();
        return true;
    };
    const auto writeLine = [&](const std::vector<std::uint8_t>& line) {
        while (deflater.mustTake(line.size()))
            takeOutput(true);
        deflater.append(line.data(), line.size());
        while (takeOutput(false)) {
        }
    };

    const std::uint32_t columns = maze.columns();
    // A cell's pixels as bits, by the cell's character: its palette index repeated over
    // cellBits bits, or over 32 bits for wider cells, which take it in 32-bit pieces.
    const auto cellBits = static_cast<unsigned>(cellSize) * static_cast<unsigned>(bits);
    std::uint32_t cellPattern[256];
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint32_t ones = bits == 1 ? 0xFFFFFFFFu : 0x55555555u;
        const std::uint32_t all =
            paletteIndex(static_cast<char>(c), style.transparentOutside) * ones;
        cellPattern[c] = cellBits >= 32 ? all : all & ((1u << cellBits) - 1u);
    }
    for (std::uint32_t y = 0; y < maze.rows(); ++y) {
        maze.readRow(y, cells.data());
        PixelPacker packer(pixelRow.data() + 1);
        if (cellBits <= 32) {
            for (std::uint32_t x = 0; x < columns; ++x)
                packer.put(cellPattern[static_cast<unsigned char>(cells[x])], cellBits);
        } else {
            for (std::uint32_t x = 0; x < columns; ++x) {
                const std::uint32_t pattern = cellPattern[static_cast<unsigned char>(cells[x])];
                unsigned left = cellBits;
                for (; left > 32; left -= 32)
                    packer.put(pattern, 32);
                packer.put(pattern & (0xFFFFFFFFu >> (32 - left)), left);
            }
        }
        packer.finish();
        // A cell's first line of pixels unfiltered, the lines repeating it as filter Up:
        // all zeros, which the run-length strategy packs into a few bytes.
        writeLine(pixelRow);
        for (std::uint64_t line = 1; line < cellSize; ++line)
            writeLine(repeatedRow);
        if (progress && (y % 64 == 63 || y + 1 == maze.rows()))
            progress(y + 1);
    }
    deflater.finish();
    while (takeOutput(true)) {
    }
    // The chunks went past libpng's own compressor, so libpng would not end the file.
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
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
    // A line of pixels as the image data holds it: its filter type, then the pixels.
    const std::size_t lineBytes = (width * (twoBits(style) ? 2 : 1) + 7) / 8 + 1;
    std::vector<std::uint8_t> pixelRow(lineBytes, 0);
    pixelRow[0] = kFilterNone;
    std::vector<std::uint8_t> repeatedRow(lineBytes, 0);
    repeatedRow[0] = kFilterUp;
    ParallelDeflate::Settings settings;
    // Run-length matches find the zero lines and runs of equal bytes, which is all a maze
    // has to offer: smaller files than zlib's default, several times faster.
    settings.level = 1;
    settings.strategy = Z_RLE;
    // Deflating takes most of a picture's time once the maze is grown: other cores share
    // it, two threads being enough for the packing to keep up with.
    settings.threads = std::min(2u, std::thread::hardware_concurrency());
    if (settings.threads < 2)
        settings.threads = 0;
    settings.expectedBytes =
        lineBytes * std::uint64_t{maze.rows()} * static_cast<unsigned>(style.cellSize);
    std::optional<ParallelDeflate> deflater;
    try {
        deflater.emplace(lineBytes, settings);
    } catch (const std::bad_alloc&) {
        png_destroy_write_struct(&png, &info);
        return std::string("not enough memory for the PNG encoder");
    }

    const bool done =
        encode(png, info, maze, style, texts, cells, pixelRow, repeatedRow, *deflater, progress);
    png_destroy_write_struct(&png, &info);
    if (!done)
        return encoding.failure;
    return std::nullopt;
}

}  // namespace formats
