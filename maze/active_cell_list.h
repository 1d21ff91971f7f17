#pragma once

#include <cstddef>
#include <cstdint>

#include "maze/reserved_array.h"

namespace maze {

// The list of active cells of a large maze, with the window model's semantics: cells are
// appended at the end, the k-th entry is counted in append order among the entries still
// there, and removing an entry keeps the order of the others. Instead of moving every
// later entry down, a removed entry is only marked gone, and the k-th remaining one is
// found in O(log n) in three steps: a Fenwick tree over groups of 4096 entries (small
// enough to stay in the processor's cache even for the largest mazes), the counts of the
// eight blocks of a group, and the presence bits of a block (one cache line). Entries
// gone at the end are dropped, so the last entry is found in O(1). Once more entries are
// gone than present (in random mode the list holds about 1 % of the cells ever appended),
// the present ones are moved to the front, so the list stays about as small as its count
// and far more of it stays in the processor's cache; each move is paid for by an earlier
// removal.
//
// Unindexed (the "last" mode, which only ever takes the last entry) it is a plain stack.
class ActiveCellList {
  public:
    // Empties the list. `indexed` allows select() of any entry; `capacity` is the most
    // entries the list will ever hold, reserved up front so the list never copies.
    void reset(bool indexed, std::size_t capacity);

    std::uint32_t size() const { return count_; }

    void append(std::uint32_t value) {
        entries_.push_back(value);
        ++count_;
        if (indexed_)
            markAppended();
    }

    // The k-th remaining entry, 1-based, in append order, remembered for
    // removeSelected(). Preconditions: 1 <= k <= size(); k == size() unless indexed.
    std::uint32_t select(std::uint32_t k) {
        if (k == count_) {
            selected_ = entries_.size() - 1;
            return entries_.back();
        }
        return selectInside(k);
    }

    // Removes the entry of the last select().
    void removeSelected() {
        --count_;
        if (indexed_) {
            removeSelectedIndexed();
        } else {
            entries_.pop_back();
        }
    }

  private:
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::size_t kBlockWords = 8;
    static constexpr std::size_t kBlockEntries = kWordBits * kBlockWords;
    static constexpr std::size_t kGroupBlocks = 8;
    static constexpr std::size_t kGroupEntries = kBlockEntries * kGroupBlocks;
    // Tree nodes past the complete groups hold this, so a descent never enters them.
    static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

    bool isPresent(std::size_t entry) const {
        return present_[entry / kWordBits] >> (entry % kWordBits) & 1u;
    }
    void markAppended();
    std::uint32_t selectInside(std::uint32_t k);
    void removeSelectedIndexed();
    void pushGroup();
    void popGroup();
    // Moves the present entries to the front, in order, and rebuilds the counts.
    void compact();

    bool indexed_ = false;
    std::uint32_t count_ = 0;
    std::size_t selected_ = 0;
    // Every entry ever appended and not yet dropped; the last one is always present.
    ReservedArray<std::uint32_t> entries_;
    // Indexed only: one bit per entry of entries_, set while the entry is present.
    ReservedArray<std::uint64_t> present_;
    // Indexed only: the present entries of each block of 512; blocks past the end hold 0.
    ReservedArray<std::uint16_t> blockCounts_;
    // Indexed only: 1-based Fenwick tree of present counts over the complete groups;
    // the last, incomplete group is counted from its blocks. Its size is a power of two
    // large enough for every group, so a descent needs no bounds test.
    ReservedArray<std::uint32_t> tree_;
    std::size_t completeGroups_ = 0;
};

}  // namespace maze
