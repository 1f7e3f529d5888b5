#pragma once
// A run of bytes: either a view into a mapped file or a block of its own.
#include <cstdint>

struct DicomBuffer {
    uint8_t* data = nullptr;
    int32_t owned = 0;
    uint64_t length = 0;

    DicomBuffer() = default;
    DicomBuffer(const DicomBuffer&) = delete;
    DicomBuffer& operator=(const DicomBuffer&) = delete;
    ~DicomBuffer() { Release(); }

    // A zero-filled block of n bytes of its own; false (and empty) when it cannot be had.
    bool Allocate(uint64_t n);
    void Release();
};
