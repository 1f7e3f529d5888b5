#pragma once
// One slice at a time of a volume in memory or in a page store, as a table of row pointers, and
// an image over such a table: how the planes are cut from either source by the same image
// functions.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CImg.h"
#include "core/MemManager.h"
#include "core/VolumeBuffer.h"

// Made once per run of slices: the page buffer and the row table are reused, never made per slice.
class SliceRows {
public:
    // `volume` when it is given, else `pages`; `height` rows a slice.
    SliceRows(const VolumeBuffer* volume, MemManager* pages, int32_t height)
        : volume_(volume), pages_(pages), table_(size_t(height)) {
        if (volume_ == nullptr) {
            // Left uncleared: every read fills the whole page.
            page_.reset(new uint8_t[pages_->pageSize]);
            for (int32_t r = 0; r < height; ++r)
                table_[size_t(r)] = page_.get() + size_t(r) * pages_->stride;
        }
    }

    // The row table of slice i; null when its page cannot be read.
    uint8_t** Load(int32_t i) {
        if (volume_ != nullptr) {
            // The volume's table holds untyped pointers; their bytes are the same pointers.
            std::memcpy(table_.data(), volume_->rows + int64_t(i) * volume_->height,
                        table_.size() * sizeof(void*));
        } else if (!pages_->TransferPage(i, 0, 0, page_.get(), 0, nullptr)) {
            return nullptr;
        }
        return table_.data();
    }

private:
    const VolumeBuffer* volume_;
    MemManager* pages_;
    std::vector<uint8_t*> table_;
    std::unique_ptr<uint8_t[]> page_;
};

// A CImg over a row table it does not own; the table is handed back before the image is freed.
template <class T>
class BorrowedImage {
public:
    BorrowedImage(uint8_t** rows, int32_t width, int32_t height) {
        image.rows = reinterpret_cast<T**>(rows);
        image.width = width;
        image.height = height;
        image.stride = int32_t(size_t(width) * sizeof(T));
        image.notOwned = 1;
    }
    ~BorrowedImage() { image.rows = nullptr; }
    BorrowedImage(const BorrowedImage&) = delete;
    BorrowedImage& operator=(const BorrowedImage&) = delete;

    CImg<T, float> image;
};
