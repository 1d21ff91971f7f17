#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "maze/active_cell_list.h"
#include "maze/reference_random.h"

namespace maze {
namespace {

// Random appends and removals across many blocks, checked entry by entry against a
// plain vector.
TEST(ActiveCellList, SelectsAndRemovesLikeAPlainOrderedList) {
    ActiveCellList list;
    list.reset(true, 200000);
    std::vector<std::uint32_t> plain;
    ReferenceRandom random(77);
    std::uint32_t next = 0;
    for (int step = 0; step < 150000; ++step) {
        const auto draw = random.percent();
        // The list grows by a tenth of an entry a step, to 15000 entries over four
        // groups of 4096.
        if (plain.empty() || draw < 55) {
            list.append(next);
            plain.push_back(next++);
        } else {
            // Often the last entry, so runs of gone entries at the end get dropped.
            const auto k = draw < 70 ? static_cast<std::uint32_t>(plain.size())
                                     : random.listIndex(static_cast<std::uint32_t>(plain.size()));
            ASSERT_EQ(list.select(k), plain[k - 1]) << "step " << step;
            list.removeSelected();
            plain.erase(plain.begin() + (k - 1));
        }
        ASSERT_EQ(list.size(), plain.size());
    }
    for (std::uint32_t k = 1; k <= plain.size(); k += 7)
        ASSERT_EQ(list.select(k), plain[k - 1]);
}

}  // namespace
}  // namespace maze
