#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "maze/reserved_array.h"

namespace maze {
namespace {

// Filled a push at a time past every step of its growth, from heap memory to mapped
// pages, the array holds what was pushed, and what a resize adds reads as zero.
TEST(ReservedArray, KeepsItsElementsAsItGrowsAndAddsZeros) {
    for (const std::size_t limit : {std::size_t{10}, std::size_t{5000}, std::size_t{600000}}) {
        SCOPED_TRACE(limit);
        ReservedArray<std::uint32_t> array;
        array.reset(limit);
        std::vector<std::uint32_t> plain;
        for (std::uint32_t i = 0; i < limit / 2; ++i) {
            array.push_back(i * 2654435761u);
            plain.push_back(i * 2654435761u);
        }
        array.pop_back();
        plain.pop_back();
        ASSERT_EQ(array.size(), plain.size());
        ASSERT_EQ(std::memcmp(array.data(), plain.data(), plain.size() * 4), 0);
        array.resize(limit);
        EXPECT_EQ(array.back(), 0u);
        EXPECT_EQ(array[limit / 2], 0u);
        EXPECT_EQ(array[limit / 2 - 2], plain.back());
    }
}

// Mapped memory that grows by remapping keeps its bytes and adds zero pages, whether or
// not the pages move.
TEST(ReservedArray, MappedMemoryGrowsByRemappingWithItsBytes) {
    bool mapped = false;
    void* memory = detail::zeroedMemory(std::size_t{3} << 20, 8, mapped);
    ASSERT_TRUE(mapped);
    std::memset(memory, 0xAB, std::size_t{3} << 20);
    memory = detail::grownMemory(memory, std::size_t{3} << 20, std::size_t{9} << 20, 8, mapped);
    ASSERT_TRUE(mapped);
    const auto* bytes = static_cast<const unsigned char*>(memory);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[(std::size_t{3} << 20) - 1], 0xAB);
    EXPECT_EQ(bytes[std::size_t{3} << 20], 0);
    EXPECT_EQ(bytes[(std::size_t{9} << 20) - 1], 0);
    detail::freeMemory(memory, std::size_t{9} << 20, mapped);
}

// Cache-line elements stay on cache lines wherever the array keeps them, small or large.
TEST(ReservedArray, KeepsTheAlignmentItsElementsAskFor) {
    struct alignas(64) Line {
        unsigned char bytes[64];
    };
    for (const std::size_t limit : {std::size_t{3}, std::size_t{200}, std::size_t{40000}}) {
        ReservedArray<Line> array;
        array.reset(limit);
        for (std::size_t i = 0; i < limit; ++i) {
            array.push_back(Line{});
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(array.data()) % 64, 0u) << i;
        }
    }
}

}  // namespace
}  // namespace maze
