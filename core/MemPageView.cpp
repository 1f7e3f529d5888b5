/*
 * Presents one page of a disk-backed store as an image plane. AttachPage first gives back the page
 * held before, then works out which blocks it needs, takes a share of the page's buffer from the
 * store and points the plane matching the pixel size at it. Detach frees the planes and returns
 * the share, which may write changed rows to the file.
 */
#include "core/MemPageView.h"

#include <cstdio>

MemPageView::~MemPageView() { Detach(); }

int MemPageView::AttachPage(MemManager* store, int32_t page, int readOnlyView, uint32_t firstRow,
                            uint32_t rowCount, char* errorText) {
    if (errorText) errorText[0] = '\0';
    if (!Detach(errorText)) return 0;
    if (!store) {
        if (errorText) std::snprintf(errorText, 512, "Null pointer to MemManager.");
        return 0;
    }
    if (page < 0 || page >= store->pageCount) {
        if (errorText)
            std::snprintf(errorText, 512, "Invalid range. Page %d required out of %d.", page,
                          store->pageCount);
        return 0;
    }
    // Set only now, because the Detach above needs the previous page's flag to return that share
    // in the mode it was taken.
    readOnly = readOnlyView;

    size_t rowOffset = 0;
    uint32_t firstBlock = 0, blocks = store->pageSize / store->granularity;
    uint32_t rows = uint32_t(store->height);
    if (firstRow != 0 || rowCount != 0) {
        // The rows are widened to whole blocks. With a stride of 1000 and blocks of 65536 bytes,
        // rows 100 to 149 cover bytes 100000 to 149999, so blocks 1 and 2 are read and row 100
        // starts 34464 bytes into block 1.
        const uint64_t start = uint64_t(firstRow) * store->stride;
        const uint64_t end = start + uint64_t(rowCount) * store->stride;
        if (store->hMapping < 0 || end > store->pageSize || rowCount == 0) return 0;
        const uint64_t first = start / store->granularity;
        const uint64_t last = (end - 1) / store->granularity;
        if ((last + 1) * store->granularity > store->pageSize) return 0;
        firstBlock = static_cast<uint32_t>(first);
        blocks = static_cast<uint32_t>(last - first + 1);
        rowOffset = static_cast<size_t>(start - first * store->granularity);
        rows = rowCount;
    }
    shared_ =
        store->AcquirePage(page, firstBlock, blocks, firstRow, rows, readOnly == 0, errorText);
    if (!shared_) return 0;
    viewBase = shared_->bytes + size_t(firstBlock) * store->granularity;
    viewBytes = firstRow != 0 || rowCount != 0 ? store->granularity * blocks : 0;
    owner = store;

    auto* first = static_cast<unsigned char*>(viewBase) + rowOffset;
    const int align = static_cast<int>(store->alignment);
    const SIZE size{store->width, store->height};
    int attached = 0;
    switch (store->bytesPerPixel) {
    case 1:
        attached = plane8.Attach(first, size, align, nullptr, 0);
        break;
    case 2:
        attached = AttachRowPointers(plane16, first, size, align, nullptr, 0);
        break;
    case 4:
        attached = planeFloat.Attach(reinterpret_cast<float*>(first), size, align, nullptr, 0);
        break;
    default:
        break;
    }
    // A failure here leaves the share held until the next Detach, which AttachPage and the
    // destructor also run.
    if (!attached && errorText)
        std::snprintf(
            errorText, 512, "Failed attaching memory: %d bytes, aligned width: %d, size %d x %d.",
            int(store->bytesPerPixel), int(store->alignment), store->width, store->height);
    return attached;
}

int MemPageView::Detach(char* errorText) {
    // The planes point into the shared buffer, so they let go before it is released.
    plane8.Free();
    plane16.Free();
    planeFloat.Free();
    int written = 1;
    if (shared_) written = owner->ReleasePage(shared_, readOnly == 0, errorText);
    shared_ = nullptr;
    owner = nullptr;
    viewBase = nullptr;
    return written;
}
