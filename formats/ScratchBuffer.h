#pragma once
// A block of the page allocator, so that large ones come on huge pages, released with the object:
// the readers' temporary file rows and decoded pictures, the 2D registration's copies.
#include <cstddef>
#include <cstdint>

#include "platform/virtual_memory.h"

class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ~ScratchBuffer() { VirtualFreeBlock(data_); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // False when the memory cannot be had (the readers' error -2).
    bool Allocate(size_t bytes) {
        VirtualFreeBlock(data_);
        data_ = static_cast<uint8_t*>(VirtualAllocBlock(bytes));
        return data_ != nullptr;
    }
    void Release() {
        VirtualFreeBlock(data_);
        data_ = nullptr;
    }
    uint8_t* data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
};
