/*
 * Exercises the block allocator that works on whole pages and the size products that are checked
 * for overflow. Blocks are obtained by byte count, probed for alignment, zero fill and the real
 * extent of their mapping, and then given back by address alone. MappingEnd supplies that extent
 * from the process's own map. Two further tests exist only in AddressSanitizer builds, where they
 * ask the sanitizer which bytes around a block are poisoned.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/checked_size.h"
#include "platform/virtual_memory.h"

TEST(VirtualMemory, BlocksArePageAlignedZeroFilledAndWritable) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages the middle sizes are 4095, 4096 and 4097, so the last byte falls just
    // before, on and just after a page end. The last two lie above 2 MiB.
    for (size_t bytes :
         {size_t{1}, page - 1, page, page + 1, size_t{3} << 20, (size_t{5} << 20) + 7}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<unsigned char*>(VirtualAllocBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
        // 997 is odd, so on pages whose size is a power of two the probes drift to other offsets
        // in each page. The last byte is checked on its own because the stride need not land on
        // it.
        for (size_t i = 0; i < bytes; i += 997) ASSERT_EQ(block[i], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        std::memset(block, 0xAB, bytes);
        VirtualFreeBlock(block);
    }
}

TEST(VirtualMemory, LargeBlocksStartOnHugePageBoundary) {
    void* block = VirtualAllocBlock(size_t{4} << 20);
    ASSERT_NE(block, nullptr);
    // mmap by itself promises page alignment only, so a 2 MiB boundary has to be arranged by the
    // allocator.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u);
    VirtualFreeBlock(block);
}

// The end of the mapping that holds `address`, from the process's map.
static uintptr_t MappingEnd(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0, end = 0;
        // Each line of the map opens with "start-end" in hexadecimal, and the end is the first
        // address past the mapping, hence the strict comparison.
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2 && start <= at &&
            at < end)
            return end;
    }
    return 0;
}

// A huge block whose size is not a whole number of huge pages: its last one is not left to
// 4 KiB pages, whose every first touch is a fault of its own.
TEST(VirtualMemory, HugeBlocksEndOnHugePageBoundary) {
    // With huge pages of 2 MiB, 121 MiB is 60.5 of them; the extra 300000 bytes stay within the
    // 61st, so the mapping has to run on to its end.
    for (const size_t bytes : {kHugePageBytes + 1, (size_t{121} << 20) + 300000}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<char*>(VirtualAllocBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(MappingEnd(block + bytes - 1) % kHugePageBytes, 0u);
        VirtualFreeBlock(block);
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Sizes from half a huge page up to a whole one are filled to the whole; a smaller size, or
    // one just past a huge page, comes back unchanged.
    for (const auto& [bytes, filled] : {std::pair{page, page},
                                        {kHugePageBytes / 2 - 1, kHugePageBytes / 2 - 1},
                                        {kHugePageBytes / 2, kHugePageBytes},
                                        {kHugePageBytes - 1, kHugePageBytes},
                                        {kHugePageBytes + 1, kHugePageBytes + 1}})
        EXPECT_EQ(FilledToHugePage(bytes), filled) << bytes;
}

TEST(VirtualMemory, ZeroOrImpossibleSizesGiveNullAndNullFreesNothing) {
    EXPECT_EQ(VirtualAllocBlock(0), nullptr);
    // Rounding SIZE_MAX up to a page would wrap round to a tiny size, while 1 << 62 survives
    // rounding but exceeds the address space. Both must end in null.
    EXPECT_EQ(VirtualAllocBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(VirtualAllocBlock(size_t{1} << 62), nullptr);
    VirtualFreeBlock(nullptr);
}

TEST(VirtualMemory, ManyBlocksFreedByAddressInAnyOrder) {
    void* blocks[64];
    for (size_t i = 0; i < 64; ++i) {
        // The sizes run from 100 to 4410100 bytes, so blocks below a page and blocks above 4 MiB
        // are alive together.
        blocks[i] = VirtualAllocBlock(100 + i * 70000);
        ASSERT_NE(blocks[i], nullptr);
    }
    for (size_t i = 0; i < 64; i += 2) VirtualFreeBlock(blocks[i]);
    for (size_t i = 1; i < 64; i += 2) VirtualFreeBlock(blocks[i]);
}

#if __has_feature(address_sanitizer) || defined(__SANITIZE_ADDRESS__)
// The fuzzers and the corruption tests rely on overruns of pixel blocks being reported.
TEST(VirtualMemory, SanitizerSeesOverrunsOfABlock) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The first two sizes leave unused bytes in their last page, the other two end exactly on a
    // page, so the byte past the end is tested in both situations.
    for (size_t bytes : {size_t{100}, page - 3, page, size_t{3} << 20}) {
        SCOPED_TRACE(bytes);
        auto* block = static_cast<char*>(VirtualAllocBlock(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(block, bytes), nullptr);
        EXPECT_TRUE(__asan_address_is_poisoned(block - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(block - page));
        EXPECT_TRUE(__asan_address_is_poisoned(block + bytes));
        EXPECT_TRUE(__asan_address_is_poisoned(block + bytes + page - 1));
        VirtualFreeBlock(block);
    }
    // Row 9, column 500 of a 10 x 10 image of 8-bit pixels: in the slack of its page.
    auto* image = static_cast<volatile char*>(VirtualAllocBlock(100));
    // The offset is 590: past the 100 bytes but inside the page, where the hardware would not
    // fault. The store runs in the death test's child process, so the block is still there to be
    // freed below.
    EXPECT_DEATH(image[9 * 10 + 500] = 1, "use-after-poison");
    VirtualFreeBlock(const_cast<char*>(image));
}

TEST(VirtualMemory, FreedBlocksLeaveNoMarksOnTheNextMapping) {
    for (int round = 0; round < 50; ++round) {
        auto* block = static_cast<char*>(VirtualAllocBlock(5000 + round));
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(__asan_region_is_poisoned(block, 5000 + round), nullptr);
        VirtualFreeBlock(block);
        // An ordinary mapping may now take the freed addresses.
        const size_t length = 3 * static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* plain =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(plain, MAP_FAILED);
        // Poison left behind by VirtualFreeBlock would show up here as false reports on memory
        // that has a new owner.
        EXPECT_EQ(__asan_region_is_poisoned(plain, length), nullptr);
        munmap(plain, length);
    }
}
#endif

TEST(CheckedSize, ProductsThatDoNotFitAreRefused) {
    size_t out = 0;
    EXPECT_TRUE(CheckedMultiply(size_t{1} << 31, size_t{1} << 31, out));
    EXPECT_EQ(out, size_t{1} << 62);
    EXPECT_FALSE(CheckedMultiply(size_t{1} << 32, size_t{1} << 32, out));
    EXPECT_TRUE(CheckedMultiply(2048, 2048, 2, out));
    EXPECT_EQ(out, size_t{2048} * 2048 * 2);
    // 2^31 * 2^31 * 4 is 2^64, one more than a 64-bit size_t holds, though no two of the factors
    // overflow by themselves. Both orders are tried, so checking just the first product is not
    // enough.
    EXPECT_FALSE(CheckedMultiply(size_t{1} << 31, size_t{1} << 31, 4, out));
    EXPECT_FALSE(CheckedMultiply(4, size_t{1} << 31, size_t{1} << 31, out));
}
