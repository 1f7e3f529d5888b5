#include "platform/virtual_memory.h"

#include <algorithm>
#include <cstdint>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Under AddressSanitizer the header page before each block and the slack after it are poisoned,
// so that an overrun of an image's or a volume's rows is reported instead of landing in mapped
// memory unseen; a block that fills its pages gets one more page of slack for it.
#if __has_feature(address_sanitizer) || defined(__SANITIZE_ADDRESS__)
constexpr size_t kGuardPages = 1;
#else
constexpr size_t kGuardPages = 0;
#endif

// The page just before each block records the whole mapping, so a block is freed by address.
struct BlockHeader {
    size_t mappedBytes;
};

size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

size_t RoundUp(size_t value, size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

void* VirtualAllocBlock(size_t bytes) {
    const size_t page = PageSize();
    if (bytes == 0 || bytes > SIZE_MAX / 2 - 2 * kHugePageBytes) return nullptr;
    size_t body = RoundUp(bytes, page) + kGuardPages * page;
    const bool huge = body >= kHugePageBytes;
    // The last huge page of a huge block is mapped whole as well: a part of one is given in
    // 4 KiB pages, whose first touch costs more than zeroing the whole huge page.
    if (huge) body = RoundUp(body, kHugePageBytes);
    // A huge block maps one huge page more than it needs, so that its body can start on a
    // huge-page boundary; the slack on either side is unmapped again.
    const size_t request = page + body + (huge ? kHugePageBytes : 0);
    void* mapped =
        mmap(nullptr, request, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* base = static_cast<char*>(mapped);
    char* start = base + page;
    if (huge) {
        start =
            reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start), kHugePageBytes));
        char* header = start - page;
        if (header > base) munmap(base, static_cast<size_t>(header - base));
        char* end = start + body;
        char* mappedEnd = base + request;
        if (mappedEnd > end) munmap(end, static_cast<size_t>(mappedEnd - end));
        madvise(start, body, MADV_HUGEPAGE);
    }
    reinterpret_cast<BlockHeader*>(start - page)->mappedBytes = page + body;
    ASAN_POISON_MEMORY_REGION(start - page, page);
    ASAN_POISON_MEMORY_REGION(start + bytes, body - bytes);
    return start;
}

void VirtualFreeBlock(void* block) {
    if (block == nullptr) return;
    const size_t page = PageSize();
    char* header = static_cast<char*>(block) - page;
    ASAN_UNPOISON_MEMORY_REGION(header, page);
    const size_t mappedBytes = reinterpret_cast<BlockHeader*>(header)->mappedBytes;
    // The sanitizer keeps its marks past munmap: the next mapping at this address starts clean.
    // The slack of a huge block reaches back up to a huge page from its end, never past the
    // block's start.
    const size_t body = mappedBytes - page;
    const size_t slack =
        std::min(body, (1 + kGuardPages) * page + (body >= kHugePageBytes ? kHugePageBytes : 0));
    ASAN_UNPOISON_MEMORY_REGION(header + mappedBytes - slack, slack);
    munmap(header, mappedBytes);
}
