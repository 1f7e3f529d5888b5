#include "core/MemPageView.h"

#include <cstdio>
#include <sys/mman.h>

int MemPageView::AttachPage(MemManager* store, int32_t page, int readOnlyView, uint32_t firstRow,
                            uint32_t rowCount, char* errorText) {
    if (errorText) errorText[0] = '\0';
    Detach();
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
    readOnly = readOnlyView;

    size_t rowOffset = 0;
    if (firstRow == 0 && rowCount == 0) {
        viewBase = store->MapPage(page, readOnlyView, 0, 0, errorText);
        viewBytes = 0;
        mappedBytes_ = store->pageSize;
    } else {
        const uint64_t start = uint64_t(firstRow) * store->stride;
        const uint64_t end = start + uint64_t(rowCount) * store->stride;
        if (store->hMapping < 0 || end > store->pageSize || rowCount == 0) return 0;
        const uint64_t firstBlock = start / store->granularity;
        const uint64_t lastBlock = (end - 1) / store->granularity;
        if ((lastBlock + 1) * store->granularity > store->pageSize) return 0;
        const auto blocks = static_cast<uint32_t>(lastBlock - firstBlock + 1);
        viewBase = store->MapPage(page, readOnlyView, static_cast<uint32_t>(firstBlock), blocks,
                                  errorText);
        viewBytes = store->granularity * blocks;
        mappedBytes_ = viewBytes;
        rowOffset = static_cast<size_t>(start - firstBlock * store->granularity);
    }
    if (!viewBase) return 0;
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
        attached = planeFloat.Attach(reinterpret_cast<float*>(first), size, align, nullptr,
                                     0);
        break;
    default:
        break;
    }
    if (!attached && errorText)
        std::snprintf(errorText, 512,
                      "Failed attaching memory: %d bytes, aligned width: %d, size %d x %d.",
                      int(store->bytesPerPixel), int(store->alignment), store->width,
                      store->height);
    return attached;
}

void MemPageView::Detach() {
    plane8.Free();
    plane16.Free();
    planeFloat.Free();
    if (viewBase) {
        if (!readOnly) msync(viewBase, mappedBytes_, MS_ASYNC);
        munmap(viewBase, mappedBytes_);
    }
    owner = nullptr;
    viewBase = nullptr;
    mappedBytes_ = 0;
}
