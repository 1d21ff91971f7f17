// The deflater that makes a PNG's image data on several threads: whatever the pieces
// and threads, its output is one zlib stream that zlib inflates to the input; with a
// piece coder, as for a PDF's pages, one stream a piece.
#include "formats/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace cli::testing {
namespace {

using formats::ParallelDeflate;

// Deflates `input` appended `step` bytes at a time, taking output only when it must,
// and returns the outputs in order, one an entry. `inPlace` writes the bytes where room()
// says, asking for a whole step each time, and commits those there are.
std::vector<std::vector<std::uint8_t>> deflated(const std::vector<std::uint8_t>& input,
                                                std::size_t step,
                                                const ParallelDeflate::Settings& settings,
                                                bool inPlace = false) {
    ParallelDeflate deflater(step, settings);
    std::vector<std::vector<std::uint8_t>> outputs;
    const auto take = [&] {
        const auto bytes = deflater.oldest(true);
        EXPECT_FALSE(bytes.empty());
        outputs.emplace_back(bytes.begin(), bytes.end());
        deflater.dropOldest();
    };
    for (std::size_t at = 0; at < input.size(); at += step) {
        const std::size_t size = std::min(step, input.size() - at);
        while (deflater.mustTake(inPlace ? step : size))
            take();
        if (inPlace) {
            std::memcpy(deflater.room(step), input.data() + at, size);
            deflater.commit(size);
        } else {
            deflater.append(input.data() + at, size);
        }
    }
    deflater.finish();
    for (auto bytes = deflater.oldest(true); !bytes.empty(); bytes = deflater.oldest(true)) {
        outputs.emplace_back(bytes.begin(), bytes.end());
        deflater.dropOldest();
    }
    EXPECT_FALSE(deflater.failed());
    return outputs;
}

// Bytes like a picture's: runs of zeros and of a few patterns.
std::vector<std::uint8_t> pictureLike(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i / 700) % 3 == 0 ? 0 : static_cast<std::uint8_t>(0x0F << ((state >> 16) % 5));
    }
    return bytes;
}

TEST(ParallelDeflate, MakesOneZlibStreamOfTheInputInOrder) {
    const struct {
        std::size_t size;
        std::size_t step;
        std::size_t pieceBytes;
        unsigned threads;
        std::size_t pieces;
    } cases[] = {
        {0, 1, 1000, 0, 1},          // nothing: one empty piece ends the stream
        {0, 1, 1000, 2, 1},          //
        {999, 333, 1000, 2, 1},      // one piece: no thread
        {3000, 300, 1000, 0, 4},     // three steps a piece, here and on threads
        {3000, 300, 1000, 2, 4},     //
        {200000, 777, 4096, 1, 52},  // five steps a piece: more pieces than fit in memory
        {200000, 777, 4096, 2, 52},  //
        {5000, 5000, 1000, 2, 1},    // a step larger than a piece is one piece
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", step " + std::to_string(c.step) +
                     ", threads " + std::to_string(c.threads));
        const std::vector<std::uint8_t> input = pictureLike(c.size);
        ParallelDeflate::Settings settings;
        settings.level = 1;
        settings.strategy = Z_RLE;
        settings.pieceBytes = c.pieceBytes;
        settings.threads = c.threads;
        const auto outputs = deflated(input, c.step, settings);
        EXPECT_EQ(outputs.size(), c.pieces);
        EXPECT_EQ(deflated(input, c.step, settings, true), outputs);
        std::vector<std::uint8_t> stream;
        for (const auto& output : outputs)
            stream.insert(stream.end(), output.begin(), output.end());
        // uncompress checks the header and the whole's checksum.
        std::vector<std::uint8_t> inflated(c.size + 1);
        uLongf length = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(
            uncompress(inflated.data(), &length, stream.data(), static_cast<uLong>(stream.size())),
            Z_OK);
        inflated.resize(length);
        EXPECT_EQ(inflated, input);
    }
}

// A piece coder of zlib's own for the test: each piece deflated whole by compress2.
void* newCoder(int level) {
    return new int(level);
}

void deleteCoder(void* state) {
    delete static_cast<int*>(state);
}

std::size_t coderBound(std::size_t size) {
    return compressBound(static_cast<uLong>(size));
}

std::size_t compressWhole(void* state, const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                          std::size_t capacity) {
    auto length = static_cast<uLongf>(capacity);
    if (compress2(out, &length, in, static_cast<uLong>(size), *static_cast<int*>(state)) != Z_OK)
        return 0;
    return length;
}

// With a piece coder each output is a whole stream of one piece's input, in order, made
// here or on the threads alike.
TEST(ParallelDeflate, MakesAStreamAPieceWithAPieceCoder) {
    static constexpr ParallelDeflate::PieceCoder kCoder{newCoder, deleteCoder, coderBound,
                                                        compressWhole};
    const std::vector<std::uint8_t> input = pictureLike(20000);
    for (const unsigned threads : {0u, 2u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ParallelDeflate::Settings settings;
        settings.pieceBytes = 3000;
        settings.threads = threads;
        settings.pieceCoder = &kCoder;
        const auto outputs = deflated(input, 500, settings);
        ASSERT_EQ(outputs.size(), 7u);
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const std::size_t size = std::min<std::size_t>(3000, input.size() - i * 3000);
            std::vector<std::uint8_t> inflated(size + 1);
            uLongf length = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &length, outputs[i].data(),
                                 static_cast<uLong>(outputs[i].size())),
                      Z_OK);
            inflated.resize(length);
            const std::uint8_t* const piece = input.data() + i * 3000;
            EXPECT_EQ(inflated, std::vector<std::uint8_t>(piece, piece + size));
        }
    }
}

// An expected size that fits in one piece makes the piece that size and starts no thread:
// a small picture costs no more than it did.
TEST(ParallelDeflate, KnownSmallInputIsOnePieceOfItsSize) {
    const std::vector<std::uint8_t> input = pictureLike(5000);
    ParallelDeflate::Settings settings;
    settings.threads = 2;
    settings.expectedBytes = input.size();
    const auto outputs = deflated(input, 100, settings);
    ASSERT_EQ(outputs.size(), 1u);
    std::vector<std::uint8_t> inflated(input.size());
    uLongf length = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &length, outputs[0].data(),
                         static_cast<uLong>(outputs[0].size())),
              Z_OK);
    EXPECT_EQ(inflated, input);
}

}  // namespace
}  // namespace cli::testing
