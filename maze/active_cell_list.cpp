#include "maze/active_cell_list.h"

#include <algorithm>
#include <array>
#include <bit>

namespace maze {
namespace {

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

// The counting and the search below lean on popcount; where the processor has the
// instruction, a copy built for it is picked when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MAZE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define MAZE_POPCOUNT_CLONES
#endif

// kSelectInByte[byte][k]: the position (0..7) of the (k+1)-th set bit of `byte`.
constexpr auto kSelectInByte = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (byte >> bit & 1u)
                table[byte][k++] = static_cast<std::uint8_t>(bit);
        }
    }
    return table;
}();

// Position (0..63) of the r-th set bit of `word`, 1-based. Precondition:
// 1 <= r <= popcount(word). Counts the bits of all eight bytes at once, finds the byte
// that holds the r-th bit from the running counts, and looks the bit up in that byte.
inline unsigned selectInWord(std::uint64_t word, unsigned r) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::uint64_t counts = word - ((word >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // Byte i: the set bits of bytes 0..i, at most 64, so no byte overflows.
    const std::uint64_t running = counts * kOnes;
    // High bit of byte i set where running_i <= r - 1: the bytes wholly before the bit.
    const std::uint64_t before = (((r - 1u) * kOnes | kHighs) - running) & kHighs;
    const auto byte = static_cast<unsigned>(std::popcount(before));
    const auto bitsBefore = static_cast<unsigned>(((running << 8) >> (8 * byte)) & 0xFFu);
    const auto bits = static_cast<unsigned>((word >> (8 * byte)) & 0xFFu);
    return 8 * byte + kSelectInByte[bits][r - bitsBefore - 1];
}

// Which of the eight blocks of a group holds the r-th present entry of the group, and
// how many present entries come before that block. Branch-free, like the searches below.
struct BlockInGroup {
    std::size_t block;
    std::uint32_t before;
};
inline BlockInGroup findBlockInGroup(const std::uint16_t* counts, std::uint32_t r) {
    BlockInGroup found{0, 0};
    std::uint32_t counted = 0;
    for (std::size_t b = 0; b < 8; ++b) {
        counted += counts[b];
        const std::uint32_t past = counted < r ? 1u : 0u;
        found.block += past;
        found.before += counts[b] & (0u - past);
    }
    return found;
}

// Position of the r-th (1-based) set bit in the eight words of a block. Precondition:
// the block holds at least r set bits. Branch-free, since r falls in any of the words.
MAZE_POPCOUNT_CLONES
std::size_t selectInBlockWords(const std::uint64_t* words, std::uint32_t r) {
    std::uint32_t counted = 0;
    std::uint32_t before = 0;
    std::size_t word = 0;
    for (std::size_t w = 0; w < 8; ++w) {
        const auto inWord = static_cast<std::uint32_t>(std::popcount(words[w]));
        counted += inWord;
        // The counts only grow, so this holds for the words before the r-th bit's.
        const std::uint32_t past = counted < r ? 1u : 0u;
        word += past;
        before += inWord & (0u - past);
    }
    return word * 64 + selectInWord(words[word], r - before);
}

}  // namespace

void ActiveCellList::reset(bool indexed, std::size_t capacity) {
    indexed_ = indexed;
    count_ = 0;
    selected_ = 0;
    completeGroups_ = 0;
    entries_.reset(capacity);
    if (indexed) {
        present_.reset(capacity / kWordBits + 1);
        const std::size_t blocks = capacity / kBlockEntries + kGroupBlocks;
        blockCounts_.reset(blocks, blocks);
        const std::size_t nodes = std::bit_ceil(capacity / kGroupEntries + 2);
        tree_.reset(nodes, nodes);
        std::fill_n(tree_.data(), nodes, kNoNode);
    } else {
        present_ = {};
        blockCounts_ = {};
        tree_ = {};
    }
}

void ActiveCellList::pushGroup() {
    // Node i covers groups (i - lowbit(i), i]: its own group plus the nodes below it.
    const std::size_t i = ++completeGroups_;
    std::uint32_t sum = 0;
    for (std::size_t b = (i - 1) * kGroupBlocks; b < i * kGroupBlocks; ++b)
        sum += blockCounts_[b];
    for (std::size_t j = i - 1; j > i - lowestBit(i); j -= lowestBit(j))
        sum += tree_[j];
    tree_[i] = sum;
}

void ActiveCellList::popGroup() {
    tree_[completeGroups_--] = kNoNode;
}

void ActiveCellList::markAppended() {
    const std::size_t position = entries_.size() - 1;
    if (position % kWordBits == 0)
        present_.push_back(0);
    present_[position / kWordBits] |= std::uint64_t{1} << (position % kWordBits);
    ++blockCounts_[position / kBlockEntries];
    if ((position + 1) % kGroupEntries == 0)
        pushGroup();
}

std::uint32_t ActiveCellList::selectInside(std::uint32_t k) {
    // Find how many complete groups hold fewer than k entries: the k-th is in the
    // group after them, which may be the incomplete last one.
    std::size_t group = 0;
    std::uint32_t rest = k;
    // Branch-free: each step goes either way with even odds.
    for (std::size_t step = std::bit_floor(completeGroups_); step != 0; step >>= 1) {
        const std::uint32_t below = tree_[group + step];
        const std::size_t take = std::size_t{0} - static_cast<std::size_t>(below < rest);
        group += step & take;
        rest -= below & static_cast<std::uint32_t>(take);
    }
    static_assert(kGroupBlocks == 8 && kBlockWords == 8);
    const BlockInGroup found = findBlockInGroup(&blockCounts_[group * kGroupBlocks], rest);
    const std::size_t block = group * kGroupBlocks + found.block;
    selected_ = block * kBlockEntries +
                selectInBlockWords(present_.data() + block * kBlockWords, rest - found.before);
    return entries_[selected_];
}

void ActiveCellList::removeSelectedIndexed() {
    present_[selected_ / kWordBits] &= ~(std::uint64_t{1} << (selected_ % kWordBits));
    --blockCounts_[selected_ / kBlockEntries];
    for (std::size_t i = selected_ / kGroupEntries + 1; i <= completeGroups_; i += lowestBit(i)) {
        --tree_[i];
    }
    if (selected_ + 1 != entries_.size()) {
        if (entries_.size() - count_ > count_ + kGroupEntries)
            compact();
        return;
    }

    // The last entry went: drop it and every gone entry before it, so the last entry
    // is present again. Gone entries are counted nowhere, so only the structure shrinks.
    while (!entries_.empty() && !isPresent(entries_.size() - 1)) {
        const std::size_t last = entries_.size() - 1;
        if ((last + 1) % kGroupEntries == 0)
            popGroup();
        entries_.pop_back();
        if (last % kWordBits == 0)
            present_.pop_back();
    }
}

void ActiveCellList::compact() {
    // Present entries move down in order; the write position never passes the read one.
    std::size_t kept = 0;
    const std::size_t words = present_.size();
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = present_[w]; bits != 0; bits &= bits - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
            entries_[kept++] = entries_[w * kWordBits + bit];
        }
    }
    const std::size_t oldSize = entries_.size();
    while (entries_.size() > kept)
        entries_.pop_back();
    while (!present_.empty())
        present_.pop_back();
    for (std::size_t first = 0; first < kept; first += kWordBits) {
        const std::size_t inWord = std::min(kWordBits, kept - first);
        present_.push_back(inWord == kWordBits ? ~std::uint64_t{0}
                                               : (std::uint64_t{1} << inWord) - 1);
    }
    for (std::size_t first = 0; first < oldSize; first += kBlockEntries) {
        blockCounts_[first / kBlockEntries] =
            static_cast<std::uint16_t>(first >= kept ? 0 : std::min(kBlockEntries, kept - first));
    }
    while (completeGroups_ > 0)
        popGroup();
    while ((completeGroups_ + 1) * kGroupEntries <= kept)
        pushGroup();
}

}  // namespace maze
