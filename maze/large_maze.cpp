#include "maze/large_maze.h"

#include <array>
#include <cstring>

#include "maze/grow.h"
#include "maze/reference_random.h"

namespace maze {
namespace {

// Tells the progress callback about every 2^20 carved cells; the count check is all
// the hot path pays.
class CarveCounter {
  public:
    explicit CarveCounter(const LargeMaze::ProgressCallback& callback) : callback_(callback) {}

    void onWallsFilled(std::uint32_t, std::uint32_t) {}
    void onPassage(int, int) {
        if (++carved_ == nextReport_) {
            nextReport_ += kInterval;
            if (callback_)
                callback_(carved_);
        }
    }

  private:
    static constexpr std::uint64_t kInterval = std::uint64_t{1} << 20;
    const LargeMaze::ProgressCallback& callback_;
    std::uint64_t carved_ = 0;
    std::uint64_t nextReport_ = kInterval;
};

std::uint64_t loadBits(const std::uint64_t* words, std::size_t bit) {
    // An unaligned 8-byte load from the byte that holds `bit`; the grid's last word is
    // padding, so the load stays inside it.
    std::uint64_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(words) + bit / 8, sizeof value);
    return value >> (bit % 8);
}

// The eight characters of eight cells, for every byte of the grid.
const std::array<std::array<char, 8>, 256>& byteText() {
    static const auto table = [] {
        std::array<std::array<char, 8>, 256> t{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (unsigned bit = 0; bit < 8; ++bit)
                t[byte][bit] = (byte >> bit & 1u) ? '#' : '.';
        }
        return t;
    }();
    return table;
}

}  // namespace

void LargeMaze::fillArea(std::uint32_t lastColumn, std::uint32_t lastRow) {
    lastColumn_ = lastColumn;
    lastRow_ = lastRow;
    strideBits_ = (columns() + 2 * kMargin + 63) / 64 * 64;
    const std::size_t words = (rows() + 2 * kMargin) * strideBits_ / 64 + 1;
    grid_.reset(words, words);
    for (std::uint32_t y = 0; y < rows(); ++y) {
        const std::size_t first = bitIndex(0, y);
        const std::size_t end = first + columns();
        std::size_t bit = first;
        while (bit < end && bit % 64 != 0) {
            grid_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            ++bit;
        }
        while (bit + 64 <= end) {
            grid_[bit / 64] = ~std::uint64_t{0};
            bit += 64;
        }
        while (bit < end) {
            grid_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            ++bit;
        }
    }
}

void LargeMaze::clearList() {
    list_.reset(indexedList_, std::size_t{columns()} * rows() + 1);
}

void LargeMaze::rowText(std::uint32_t y, char* out) const {
    const auto& table = byteText();
    std::size_t bit = bitIndex(0, y);
    std::uint32_t x = 0;
    for (; x + 56 <= columns(); x += 56, bit += 56) {
        std::uint64_t bits = loadBits(grid_.data(), bit);
        for (int byte = 0; byte < 7; ++byte, bits >>= 8) {
            std::memcpy(out + x + 8 * byte, table[bits & 0xFFu].data(), 8);
        }
    }
    for (; x < columns(); ++x, ++bit)
        out[x] = (grid_[bit / 64] >> (bit % 64) & 1u) ? '#' : '.';
}

RunState LargeMaze::generate(const GrowSettings& settings, std::uint32_t seed, RunState start,
                             const ProgressCallback& progress) {
    ReferenceRandom random(seed);
    indexedList_ = settings.randomCurrentMode;
    CarveCounter counter(progress);
    return growMaze(*this, settings, random, counter, start);
}

}  // namespace maze
