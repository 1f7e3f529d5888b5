#pragma once
// A page store of 1 MiB pages filled once per program, and the byte sum that passes over pages
// so that the compiler must read every byte.
#include <cstdint>
#include <cstring>

#include "core/MemManager.h"
#include "core/MemPageView.h"

inline constexpr size_t kMiBPage = size_t(1) << 20;

inline uint64_t SumBytes(const uint8_t* p, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

// The program's one store of `pages` pages of 1024 x 1024 bytes, every byte 1.
inline MemManager& FilledPageStore(int pages) {
    static MemManager store;
    if (store.hMapping < 0) {
        store.Create(pages, SIZE{1024, 1024}, 1, 1, nullptr);
        MemPageView view;
        for (int p = 0; p < pages; ++p) {
            view.AttachPage(&store, p, 0, 0, 0, nullptr);
            std::memset(view.plane8.rows[0], 1, kMiBPage);
        }
    }
    return store;
}
