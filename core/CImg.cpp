/*
 * Stores a two-dimensional pixel image as a table of row pointers, over either a block it owns or
 * a caller's buffer it only points into. Allocate builds the owned form and Attach the borrowed
 * one; both fill the same fields, and notOwned records which form holds. Free relies on that flag
 * to decide what to release, and returns the image to the empty state. Copying reads it too: an
 * owned image may be reallocated to fit its source, while an attached one keeps its geometry and
 * has pixels written through into the caller's memory.
 */
#include "core/CImg.h"

#include <limits>

#include "platform/checked_size.h"
#include "platform/virtual_memory.h"

namespace {

// A row's byte length, padded to the alignment only when the alignment is 2, 4 or 8.
size_t RoundedRowBytes(int32_t pixels, size_t pixelBytes, int alignment) {
    // For example, 5 pixels of 2 bytes make 10 bytes; with alignment 4 the rest is 2, so 2 more
    // are added and the row takes 12. With alignment 1 it stays 10.
    size_t bytes = static_cast<size_t>(pixels) * pixelBytes;
    if (alignment == 2 || alignment == 4 || alignment == 8) {
        const size_t rest = bytes % static_cast<size_t>(alignment);
        if (rest != 0) bytes += static_cast<size_t>(alignment) - rest;
    }
    return bytes;
}

// The stride field is an int32_t, so a longer row could not be recorded in it.
constexpr size_t kMaxStride = static_cast<size_t>(std::numeric_limits<int32_t>::max());

}  // namespace

template <class T, class U>
CImg<T, U>::CImg() : rows(nullptr), width(0), height(0), stride(0), notOwned(0), max{}, min{} {
    SetValueRange();
}

// A non-positive size or a failed allocation leaves the image empty, with rows null, which is how
// a caller can tell.
template <class T, class U>
CImg<T, U>::CImg(int newWidth, int newHeight, int alignment) : CImg() {
    if (newWidth <= 0 || newHeight <= 0) return;
    Allocate(newWidth, newHeight, RoundedRowBytes(newWidth, sizeof(T), alignment));
}

// Starting from the empty state sends the assignment down its allocating path, so the copy owns
// its pixels even when the source is attached.
template <class T, class U>
CImg<T, U>::CImg(const CImg& source) : CImg() {
    *this = source;
}

template <class T, class U>
CImg<T, U>::~CImg() {
    Free();
}

// Expects a positive height and an image already emptied, since it overwrites rows without
// releasing them. The fields are set only once both allocations have succeeded, so a failure
// leaves the image as it was.
template <class T, class U>
bool CImg<T, U>::Allocate(int32_t newWidth, int32_t newHeight, size_t newStride) {
    size_t tableBytes = 0, blockBytes = 0;
    if (newStride > kMaxStride ||
        !CheckedMultiply(static_cast<size_t>(newHeight), sizeof(T*), tableBytes) ||
        !CheckedMultiply(static_cast<size_t>(newHeight), newStride, blockBytes))
        return false;
    auto** table = static_cast<T**>(VirtualAllocBlock(tableBytes));
    if (table == nullptr) return false;
    auto* block = static_cast<unsigned char*>(VirtualAllocBlock(blockBytes));
    if (block == nullptr) {
        VirtualFreeBlock(table);
        return false;
    }
    // Row 0 must stay at the start of the block, because Free passes rows[0] to VirtualFreeBlock.
    for (int32_t i = 0; i < newHeight; ++i)
        table[i] = reinterpret_cast<T*>(block + static_cast<size_t>(i) * newStride);
    rows = table;
    width = newWidth;
    height = newHeight;
    stride = static_cast<int32_t>(newStride);
    notOwned = 0;
    return true;
}

template <class T, class U>
void CImg<T, U>::Free() {
    if (rows != nullptr) {
        // The table belongs to the image in both forms, but the pixels only when notOwned is 0.
        if (notOwned == 0 && height != 0) VirtualFreeBlock(rows[0]);
        VirtualFreeBlock(rows);
    }
    rows = nullptr;
    stride = notOwned = width = height = 0;
    SetValueRange();
}

// Points the rows into the caller's buffer without copying, so the buffer must outlive the
// attachment. Earlier contents are released first, and a return of 0 therefore leaves the image
// empty.
template <class T, class U>
int CImg<T, U>::Attach(T* buffer, SIZE size, int alignment, const RECT* subRect, int bottomUp) {
    Free();
    // A negative size or a rectangle starting before the buffer would lay rows outside it.
    if (size.cx <= 0 || size.cy <= 0 || buffer == nullptr) return 0;
    int32_t left = 0, top = 0, newWidth = size.cx, newHeight = size.cy;
    if (subRect != nullptr) {
        const RECT& r = *subRect;
        if (r.left >= r.right || r.left >= size.cx || r.top >= r.bottom || r.top >= size.cy)
            return 0;
        if (r.left < 0 || r.top < 0) return 0;
        left = r.left;
        top = r.top;
        // Clips the rectangle to the buffer: with size.cx 10, left 6 and right 12, the width
        // becomes 4.
        newWidth = std::min(r.right, size.cx) - left;
        newHeight = std::min(std::min(r.bottom, size.cy) - top, size.cy);
    }
    // The stride describes the rectangle's own width, while neighbouring rows lie a full buffer
    // pitch apart; reach rows through the table, not by adding stride.
    const size_t newStride = RoundedRowBytes(newWidth, sizeof(T), alignment);
    const size_t pitch = RoundedRowBytes(size.cx, sizeof(T), alignment);
    size_t tableBytes = 0;
    if (newStride > kMaxStride ||
        !CheckedMultiply(static_cast<size_t>(newHeight), sizeof(T*), tableBytes))
        return 0;
    auto** table = static_cast<T**>(VirtualAllocBlock(tableBytes));
    if (table == nullptr) return 0;
    unsigned char* first = reinterpret_cast<unsigned char*>(buffer) +
                           static_cast<size_t>(top) * pitch + static_cast<size_t>(left) * sizeof(T);
    // With bottomUp the first row in memory becomes the last in the table: of 4 rows, i = 0 fills
    // table[3].
    for (int32_t i = 0; i < newHeight; ++i)
        table[bottomUp ? newHeight - 1 - i : i] =
            reinterpret_cast<T*>(first + static_cast<size_t>(i) * pitch);
    rows = table;
    width = newWidth;
    height = newHeight;
    stride = static_cast<int32_t>(newStride);
    notOwned = 1;
    return 1;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::CopyFromBuffer(const T* buffer, SIZE size, int alignment) {
    if (size.cx <= 0 || size.cy <= 0 || buffer == nullptr) return *this;
    const size_t pitch = RoundedRowBytes(size.cx, sizeof(T), alignment);
    const auto* source = reinterpret_cast<const unsigned char*>(buffer);
    if (notOwned == 0) {
        // The old pixels go before the new ones are read, so the buffer must not lie inside this
        // image's own block.
        Free();
        if (!Allocate(size.cx, size.cy, pitch)) return *this;
        // The caller's rows follow one another without padding.
        const size_t rowBytes = static_cast<size_t>(size.cx) * sizeof(T);
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(rows[i], source + static_cast<size_t>(i) * rowBytes, rowBytes);
    } else if (rows != nullptr && width > 0 && height > 0) {
        // An attached image keeps its size, so only the overlap of the two sizes is written, into
        // the attached memory.
        const size_t rowBytes = static_cast<size_t>(std::min(width, size.cx)) * sizeof(T);
        const int32_t count = std::min(height, size.cy);
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(rows[i], source + static_cast<size_t>(i) * pitch, rowBytes);
    }
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::operator=(const CImg& source) {
    if (&source == this || source.width <= 0 || source.height <= 0 || source.rows == nullptr)
        return *this;
    // Here the existing rows are reused and max and min keep their values; the reallocating path
    // below takes them from the source.
    if (notOwned || (rows != nullptr && stride == source.stride && width == source.width &&
                     height == source.height)) {
        if (rows != nullptr && width > 0 && height > 0) {
            const size_t rowBytes = static_cast<size_t>(std::min(width, source.width)) * sizeof(T);
            const int32_t count = std::min(height, source.height);
            for (int32_t i = 0; i < count; ++i) std::memcpy(rows[i], source.rows[i], rowBytes);
        }
        return *this;
    }
    Free();
    if (!Allocate(source.width, source.height, static_cast<size_t>(source.stride))) return *this;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(T);
    for (int32_t i = 0; i < height; ++i) std::memcpy(rows[i], source.rows[i], rowBytes);
    max = source.max;
    min = source.min;
    return *this;
}

// A pixel type that is neither float nor integral leaves both bounds unchanged.
template <class T, class U>
void CImg<T, U>::SetValueRange() {
    if constexpr (std::is_same_v<T, float>) {
        // Not the largest float: files and callers rely on this exact bound.
        max = 3.4e38f;
        min = -3.4e38f;
    } else if constexpr (std::is_integral_v<T>) {
        max = std::numeric_limits<T>::max();
        min = std::numeric_limits<T>::min();
    }
}

int AttachRowPointers(CImg<unsigned short, float>& image, void* memory, SIZE size, int alignment,
                      const RECT* subRect, int bottomUp) {
    return image.Attach(static_cast<unsigned short*>(memory), size, alignment, subRect, bottomUp);
}

// The member definitions live in this source file, so a pair of types used elsewhere needs its
// instantiation here to link.
template class CImg<unsigned char, unsigned short>;
template class CImg<unsigned short, uint32_t>;
template class CImg<short, int>;
template class CImg<unsigned char, float>;
template class CImg<unsigned short, float>;
template class CImg<float, float>;
template class CImg<uint32_t, float>;
template class CImg<CRgb, CRgb>;
