#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "maze/reserved_array.h"

namespace maze {
namespace {

// Pushes `count` elements into an array of `limit`, pops one, then resizes it to
// `resized`: the array holds what was pushed, and what the resize adds reads as zero.
void fillAndCheck(std::size_t limit, std::size_t count, std::size_t resized) {
    ReservedArray<std::uint32_t> array;
    array.reset(limit);
    std::vector<std::uint32_t> plain;
    for (std::uint32_t i = 0; i < count; ++i) {
        array.push_back(i * 2654435761u);
        plain.push_back(i * 2654435761u);
    }
    array.pop_back();
    plain.pop_back();
    ASSERT_EQ(array.size(), plain.size());
    ASSERT_EQ(std::memcmp(array.data(), plain.data(), plain.size() * 4), 0);
    array.resize(resized);
    EXPECT_EQ(array.back(), 0u);
    EXPECT_EQ(array[count], 0u);
    EXPECT_EQ(array[count - 2], plain.back());
}

// Small arrays grow in heap memory; a large one is reserved whole and never grows.
TEST(ReservedArray, KeepsItsElementsAndAddsZeros) {
    for (const std::size_t limit : {std::size_t{10}, std::size_t{5000}, std::size_t{600000}}) {
        SCOPED_TRACE(limit);
        fillAndCheck(limit, limit / 2, limit);
    }
}

#ifndef MAZEGEN_SANITIZED
// Where the address space cannot hold the whole limit (here 16 GiB under a limit of the
// process's size plus 256 MiB), the array grows as it fills, from heap memory to mapped
// pages and on by remapping them, and still keeps its elements. Ends the process: 0 when
// every check held.
[[noreturn]] void growUnderAnAddressSpaceLimit() {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t bytes = pages * 4096 + (rlim_t{256} << 20);
    const rlimit limit{bytes, bytes};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(125);
    fillAndCheck(std::size_t{1} << 32, 600000, 1200000);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}
#endif

TEST(ReservedArray, GrowsAsItFillsWhereTheWholeLimitDoesNotFit) {
#ifdef MAZEGEN_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs far more address space";
#else
    EXPECT_EXIT(growUnderAnAddressSpaceLimit(), ::testing::ExitedWithCode(0), "");
#endif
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
