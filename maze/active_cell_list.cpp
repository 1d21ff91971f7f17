#include "maze/active_cell_list.h"

#include <bit>

namespace maze {
namespace {

std::size_t lowestBit(std::size_t i) {
    return i & (~i + 1);
}

// Position (0..63) of the r-th set bit of `word`, 1-based. Precondition: r <= popcount.
unsigned selectInWord(std::uint64_t word, unsigned r) {
    unsigned base = 0;
    for (unsigned width = 32; width != 0; width >>= 1) {
        const std::uint64_t low = word & ((std::uint64_t{1} << width) - 1u);
        const auto lowCount = static_cast<unsigned>(std::popcount(low));
        if (r > lowCount) {
            r -= lowCount;
            word >>= width;
            base += width;
        } else {
            word = low;
        }
    }
    return base;
}

}  // namespace

void ActiveCellList::reset(bool indexed, std::size_t capacity) {
    indexed_ = indexed;
    count_ = 0;
    selected_ = 0;
    entries_.clear();
    entries_.reserve(capacity);
    present_.clear();
    tree_.assign(1, 0u);  // node 0 is unused
    if (indexed) {
        present_.reserve(capacity / kBlockBits + 1);
        tree_.reserve(capacity / kBlockBits + 2);
    }
}

std::uint32_t ActiveCellList::blockCount(std::size_t block) const {
    return static_cast<std::uint32_t>(std::popcount(present_[block]));
}

void ActiveCellList::pushBlock() {
    // Node i covers blocks (i - lowbit(i), i]: its own block plus the nodes below it.
    const std::size_t i = tree_.size();
    std::uint32_t sum = blockCount(i - 1);
    for (std::size_t j = i - 1; j > i - lowestBit(i); j -= lowestBit(j))
        sum += tree_[j];
    tree_.push_back(sum);
}

void ActiveCellList::popBlock() {
    tree_.pop_back();
}

void ActiveCellList::append(std::uint32_t value) {
    const std::size_t position = entries_.size();
    entries_.push_back(value);
    ++count_;
    if (!indexed_)
        return;
    if (position % kBlockBits == 0)
        present_.push_back(0);
    present_[position / kBlockBits] |= std::uint64_t{1} << (position % kBlockBits);
    if ((position + 1) % kBlockBits == 0)
        pushBlock();
}

std::uint32_t ActiveCellList::select(std::uint32_t k) {
    if (k == count_) {
        selected_ = entries_.size() - 1;
        return entries_.back();
    }
    // Descend the tree over the complete blocks.
    const std::size_t nodes = tree_.size() - 1;
    std::size_t block = 0;
    std::uint32_t rest = k;
    for (std::size_t step = std::bit_floor(nodes | 1u); step != 0; step >>= 1) {
        const std::size_t next = block + step;
        if (next <= nodes && tree_[next] < rest) {
            block = next;
            rest -= tree_[next];
        }
    }
    // `block` complete blocks hold fewer than k entries; the k-th is in block `block`,
    // which may be the incomplete last one.
    selected_ = block * kBlockBits + selectInWord(present_[block], rest);
    return entries_[selected_];
}

void ActiveCellList::removeSelected() {
    --count_;
    if (!indexed_) {
        entries_.pop_back();
        return;
    }
    const std::size_t block = selected_ / kBlockBits;
    present_[block] &= ~(std::uint64_t{1} << (selected_ % kBlockBits));
    if (block + 1 < tree_.size()) {
        for (std::size_t i = block + 1; i < tree_.size(); i += lowestBit(i))
            --tree_[i];
    }
    if (selected_ + 1 != entries_.size())
        return;

    // The last entry went: drop it and every gone entry before it, so the last entry
    // is present again.
    while (!entries_.empty()) {
        const std::size_t last = entries_.size() - 1;
        if (present_[last / kBlockBits] >> (last % kBlockBits) & 1u)
            break;
        if ((last + 1) % kBlockBits == 0)
            popBlock();
        entries_.pop_back();
        if (last % kBlockBits == 0)
            present_.pop_back();
    }
}

}  // namespace maze
