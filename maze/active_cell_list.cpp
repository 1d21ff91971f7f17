#include "maze/active_cell_list.h"

#include <algorithm>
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

// Position (0..63) of the r-th set bit of `word`, 1-based. Precondition: r <= popcount.
inline unsigned selectInWord(std::uint64_t word, unsigned r) {
    unsigned base = 0;
    for (unsigned width = 32; width != 0; width >>= 1) {
        const std::uint64_t low = word & ((std::uint64_t{1} << width) - 1u);
        const auto lowCount = static_cast<unsigned>(std::popcount(low));
        // Arithmetic rather than a branch: either half is as likely.
        const unsigned above = r > lowCount ? 1u : 0u;
        const std::uint64_t keepHigh = std::uint64_t{0} - above;
        r -= lowCount & (0u - above);
        word = ((word >> width) & keepHigh) | (low & ~keepHigh);
        base += width & (0u - above);
    }
    return base;
}

MAZE_POPCOUNT_CLONES
std::uint32_t countBits(const std::uint64_t* words, std::size_t count) {
    std::uint32_t bits = 0;
    for (std::size_t w = 0; w < count; ++w)
        bits += static_cast<std::uint32_t>(std::popcount(words[w]));
    return bits;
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
    completeBlocks_ = 0;
    entries_.reset(capacity);
    if (indexed) {
        present_.reset(capacity / kWordBits + 1);
        const std::size_t nodes = std::bit_ceil(capacity / kBlockEntries + 2);
        tree_.reset(nodes, nodes);
        std::fill_n(tree_.data(), nodes, kNoNode);
    } else {
        present_ = {};
        tree_ = {};
    }
}

std::uint32_t ActiveCellList::blockCount(std::size_t block) const {
    return countBits(present_.data() + block * kBlockWords, kBlockWords);
}

std::size_t ActiveCellList::selectInBlock(std::size_t block, std::uint32_t r) const {
    static_assert(kBlockWords == 8);
    return block * kBlockEntries + selectInBlockWords(present_.data() + block * kBlockWords, r);
}

void ActiveCellList::pushBlock() {
    // Node i covers blocks (i - lowbit(i), i]: its own block plus the nodes below it.
    const std::size_t i = ++completeBlocks_;
    std::uint32_t sum = blockCount(i - 1);
    for (std::size_t j = i - 1; j > i - lowestBit(i); j -= lowestBit(j))
        sum += tree_[j];
    tree_[i] = sum;
}

void ActiveCellList::popBlock() {
    tree_[completeBlocks_--] = kNoNode;
}

void ActiveCellList::markAppended() {
    const std::size_t position = entries_.size() - 1;
    if (position % kWordBits == 0)
        present_.push_back(0);
    present_[position / kWordBits] |= std::uint64_t{1} << (position % kWordBits);
    if ((position + 1) % kBlockEntries == 0)
        pushBlock();
}

std::uint32_t ActiveCellList::selectInside(std::uint32_t k) {
    // Find how many complete blocks hold fewer than k entries: the k-th is in the
    // block after them, which may be the incomplete last one.
    std::size_t block = 0;
    std::uint32_t rest = k;
    // Branch-free: each step goes either way with even odds.
    for (std::size_t step = std::bit_floor(completeBlocks_); step != 0; step >>= 1) {
        const std::uint32_t below = tree_[block + step];
        const std::uint32_t take = 0u - static_cast<std::uint32_t>(below < rest);
        block += step & (std::size_t{0} - (take & 1u));
        rest -= below & take;
    }
    selected_ = selectInBlock(block, rest);
    return entries_[selected_];
}

void ActiveCellList::removeSelectedIndexed() {
    present_[selected_ / kWordBits] &= ~(std::uint64_t{1} << (selected_ % kWordBits));
    for (std::size_t i = selected_ / kBlockEntries + 1; i <= completeBlocks_; i += lowestBit(i)) {
        --tree_[i];
    }
    if (selected_ + 1 != entries_.size())
        return;

    // The last entry went: drop it and every gone entry before it, so the last entry
    // is present again.
    while (!entries_.empty() && !isPresent(entries_.size() - 1)) {
        const std::size_t last = entries_.size() - 1;
        if ((last + 1) % kBlockEntries == 0)
            popBlock();
        entries_.pop_back();
        if (last % kWordBits == 0)
            present_.pop_back();
    }
}

}  // namespace maze
