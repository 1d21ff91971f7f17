// Fuzzes the mask reader of --mask and of --like: an input that starts with "cells:" is
// read as the run-length text a file keeps its mask in (maskFromCellsText); any other
// input is written to a file in memory and read by name, as --mask reads it, a PNG by
// its signature and anything else as a text mask.
//
// Besides the sanitizers and libFuzzer's memory and time limits, the run stops when the
// result breaks the reader's contract: a mask beyond its bounds, a row whose runs are
// not increasing, separate and inside its width, a refusal without its reason, or a
// mask that does not come back the same from the text --like keeps it in.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/mask_file.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The file the reader is given: one file in memory, rewritten for each input.
int fileDescriptor() {
    static const int fd = [] {
        const int made = ::memfd_create("mask_fuzzer", MFD_CLOEXEC);
        check(made >= 0);
        return made;
    }();
    return fd;
}

std::string readByName(const std::string& bytes) {
    const int fd = fileDescriptor();
    check(::ftruncate(fd, 0) == 0);
    check(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    return "/proc/self/fd/" + std::to_string(fd);
}

void checkBounds(const maze::MaskPicture& picture) {
    check(picture.width >= 1 && picture.width <= formats::kMaxMaskSide);
    check(picture.height >= 1 && picture.height <= formats::kMaxMaskSide);
    check(std::uint64_t{picture.width} * picture.height <= formats::kMaxMaskPixels);
    check(picture.runs.size() <= formats::kMaxMaskRuns);
    check(picture.rowStart.size() == std::size_t{picture.height} + 1);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::uint32_t after = 0;
        bool first = true;
        for (const maze::CellRun& run : picture.row(y)) {
            check(run.begin < run.end && run.end <= picture.width);
            check(first ? run.begin >= after : run.begin > after);
            after = run.end;
            first = false;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    maze::MaskPicture picture;
    try {
        picture = formats::isMaskCellsText(input) ? formats::maskFromCellsText(input)
                                                  : formats::readMaskFile(readByName(input));
    } catch (const formats::MaskError& error) {
        check(std::string_view(error.what()).size() > 0);
        return 0;
    }
    checkBounds(picture);
    check(formats::maskFromCellsText(formats::maskCellsText(picture)) == picture);
    return 0;
}
