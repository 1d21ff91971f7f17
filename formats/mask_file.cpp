#include "formats/mask_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/metadata_text.h"

namespace formats {
namespace {

constexpr std::string_view kCellsPrefix = "cells:";

std::string maskName(const std::string& path) {
    return "mask " + quoted(path);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Counts the runs as a picture grows, against kMaxMaskRuns.
void checkRuns(const maze::MaskPicture& picture, const std::string& what) {
    if (picture.runs.size() > kMaxMaskRuns) {
        throw MaskError(what + " has more than " + std::to_string(kMaxMaskRuns) +
                        " runs of inside cells");
    }
}

void checkSize(std::uint64_t width, std::uint64_t height, const std::string& what) {
    if (width == 0 || height == 0)
        throw MaskError(what + " is empty");
    if (width > kMaxMaskSide || height > kMaxMaskSide || width * height > kMaxMaskPixels) {
        throw MaskError(what + " is " + std::to_string(width) + " x " + std::to_string(height) +
                        ", more than the " + std::to_string(kMaxMaskPixels) +
                        " pixels a mask may have");
    }
}

// The runs of `inside` over the pixels of one row.
template <class Inside>
void addRowOf(maze::MaskPicture& picture, std::uint32_t width, Inside inside,
              std::vector<maze::CellRun>& row) {
    row.clear();
    for (std::uint32_t x = 0; x < width;) {
        if (!inside(x)) {
            ++x;
            continue;
        }
        const std::uint32_t begin = x;
        while (x < width && inside(x))
            ++x;
        row.push_back({begin, x});
    }
    picture.addRow(row);
}

maze::MaskPicture readPng(const std::string& path) {
    const std::string what = maskName(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        throw MaskError("cannot read " + what + ": " + quoted(image.message));
    // The decoder is freed on every way out.
    std::unique_ptr<png_image, void (*)(png_image*)> owned(&image, png_image_free);
    checkSize(image.width, image.height, what);
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_GA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        throw MaskError("cannot read " + what + ": " + quoted(image.message));
    maze::MaskPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    std::vector<maze::CellRun> row;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const png_byte* line = pixels.data() + std::size_t{y} * image.width * 2;
        if (hasAlpha)
            addRowOf(
                picture, image.width, [line](std::uint32_t x) { return line[2 * x + 1] >= 128; },
                row);
        else
            addRowOf(
                picture, image.width, [line](std::uint32_t x) { return line[2 * x] < 128; }, row);
        checkRuns(picture, what);
    }
    return picture;
}

maze::MaskPicture readText(const std::string& path, File file) {
    const std::string what = maskName(path);
    // Every row takes at least its line's end, so this bounds the rows and the pixels.
    const std::size_t limit = kMaxMaskPixels + kMaxMaskSide * 2;
    // Read in pieces, so that memory follows the file, not the limit.
    std::string bytes;
    std::string piece(std::size_t{64} << 10, '\0');
    while (bytes.size() <= limit) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        bytes.append(piece, 0, got);
        if (got < piece.size())
            break;
    }
    if (std::ferror(file.get()))
        throw MaskError("cannot read " + what + ": " + std::strerror(errno));
    if (bytes.size() > limit)
        throw MaskError(what + " is longer than the " + std::to_string(limit) +
                        " bytes a text mask may have");
    std::vector<std::string_view> lines;
    std::size_t width = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line(bytes.data() + at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        width = std::max(width, line.size());
        at = end + 1;
        if (lines.size() > kMaxMaskSide)
            break;
    }
    checkSize(width, lines.size(), what);
    maze::MaskPicture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(lines.size());
    std::vector<maze::CellRun> row;
    for (const std::string_view line : lines) {
        addRowOf(
            picture, static_cast<std::uint32_t>(line.size()),
            [line](std::uint32_t x) { return line[x] == '#' || line[x] == 'X'; }, row);
        checkRuns(picture, what);
    }
    return picture;
}

// A decimal number of at most `max`, read from text[at ..); advances `at`.
std::optional<std::uint64_t> numberAt(std::string_view text, std::size_t& at, std::uint64_t max) {
    const std::size_t begin = at;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 12) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        ++at;
    }
    if (at == begin || value > max)
        return std::nullopt;
    return value;
}

}  // namespace

maze::MaskPicture readMaskFile(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw MaskError("cannot read " + maskName(path) + ": " + std::strerror(errno));
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got == sizeof head && png_sig_cmp(head, 0, sizeof head) == 0)
        return readPng(path);
    std::rewind(file.get());
    return readText(path, std::move(file));
}

std::string maskCellsText(const maze::MaskPicture& picture) {
    std::string text = std::string(kCellsPrefix) + std::to_string(picture.width) + "x" +
                       std::to_string(picture.height) + ":";
    std::string previous;
    std::uint32_t repeats = 0;
    auto flush = [&] {
        text += previous;
        if (repeats > 1) {
            text += '*';
            text += std::to_string(repeats);
        }
    };
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::string row;
        std::uint32_t at = 0;
        for (const maze::CellRun& run : picture.row(y)) {
            if (!row.empty())
                row += ',';
            row += std::to_string(run.begin - at) + "," + std::to_string(run.end - run.begin);
            at = run.end;
        }
        if (row.empty())
            row = std::to_string(picture.width);
        if (y > 0 && row == previous) {
            ++repeats;
            continue;
        }
        if (y > 0) {
            flush();
            text += ';';
        }
        previous = std::move(row);
        repeats = 1;
    }
    flush();
    return text;
}

bool isMaskCellsText(std::string_view text) {
    return text.starts_with(kCellsPrefix);
}

maze::MaskPicture maskFromCellsText(std::string_view text) {
    const std::string what =
        "the mask " + quoted(text.substr(0, 40)) + (text.size() > 40 ? "..." : "");
    auto wrong = [&what](std::string_view why) { return MaskError(what + " " + std::string(why)); };
    if (!isMaskCellsText(text))
        throw wrong("does not start with 'cells:'");
    std::size_t at = kCellsPrefix.size();
    const auto width = numberAt(text, at, kMaxMaskSide);
    if (!width || at >= text.size() || text[at++] != 'x')
        throw wrong("has no width such as 'cells:5x3:'");
    const auto height = numberAt(text, at, kMaxMaskSide);
    if (!height || at >= text.size() || text[at++] != ':')
        throw wrong("has no height such as 'cells:5x3:'");
    checkSize(*width, *height, what);
    maze::MaskPicture picture;
    picture.width = static_cast<std::uint32_t>(*width);
    picture.height = static_cast<std::uint32_t>(*height);
    std::vector<maze::CellRun> row;
    while (picture.rowStart.size() - 1 < picture.height) {
        row.clear();
        std::uint64_t x = 0;
        bool insideNext = false;
        for (;;) {
            const auto length = numberAt(text, at, kMaxMaskSide);
            if (!length || x + *length > picture.width)
                throw wrong("has a row that is not lengths adding up to at most its width");
            if (insideNext && *length > 0) {
                if (!row.empty() && row.back().end == x)
                    throw wrong("has two inside stretches with nothing between them");
                row.push_back(
                    {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x + *length)});
            }
            x += *length;
            insideNext = !insideNext;
            if (at >= text.size() || text[at] != ',')
                break;
            ++at;
        }
        std::uint64_t repeats = 1;
        if (at < text.size() && text[at] == '*') {
            ++at;
            const auto count = numberAt(text, at, kMaxMaskSide);
            if (!count || *count == 0)
                throw wrong("has a '*' without a count of rows");
            repeats = *count;
        }
        if (picture.rowStart.size() - 1 + repeats > picture.height)
            throw wrong("has more rows than its height");
        for (std::uint64_t i = 0; i < repeats; ++i) {
            picture.addRow(row);
            checkRuns(picture, what);
        }
        if (picture.rowStart.size() - 1 < picture.height) {
            if (at >= text.size() || text[at++] != ';')
                throw wrong("has fewer rows than its height");
        }
    }
    if (at != text.size())
        throw wrong("goes on after its last row");
    return picture;
}

}  // namespace formats
