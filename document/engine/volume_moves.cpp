/*
 * Copies image rows between a page store and a volume in memory, one page for each slice, and sets
 * the volume's voxel scales. Both copies attach one view to page after page and stop at the
 * smaller of the two page counts and heights. A failure ends the copy at once, with the slices
 * before it already copied.
 */
#include "document/engine/volume_moves.h"

#include <cstring>

#include "core/MemPageView.h"

int CopyPagesToVolume(MemManager& store, VolumeBuffer& volume, size_t rowBytes,
                      const std::vector<uint8_t>* table, std::string& message) {
    MemPageView view;
    char error[512] = {};
    for (int32_t page = 0; page < store.pageCount && page < volume.slices; ++page) {
        if (!view.AttachPage(&store, page, 1, 0, 0, error)) {
            message += error;
            return 0;
        }
        const auto* base = static_cast<const uint8_t*>(view.viewBase);
        for (int32_t y = 0; y < store.height && y < volume.height; ++y) {
            const uint8_t* src = base + size_t(y) * store.stride;
            uint8_t* dst = volume.Row8(page, y);
            if (table == nullptr) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            // `rowBytes` counts source bytes, so a row of 2000 bytes gives 1000 output bytes. The
            // table needs 65536 entries, as each 16-bit value is used as an index unchecked.
            const auto* values = reinterpret_cast<const uint16_t*>(src);
            const uint8_t* map = table->data();
            for (size_t x = 0; x < rowBytes / 2; ++x) dst[x] = map[values[x]];
        }
    }
    view.Detach();
    return 1;
}

int CopyVolumeToPages(const VolumeBuffer& volume, size_t rowBytes, MemManager& store,
                      std::string& message) {
    MemPageView view;
    char error[512] = {};
    for (int32_t slice = 0; slice < volume.slices && slice < store.pageCount; ++slice) {
        if (!view.AttachPage(&store, slice, 0, 0, 0, error)) {
            message += error;
            return 0;
        }
        auto* base = static_cast<uint8_t*>(view.viewBase);
        for (int32_t y = 0; y < volume.height && y < store.height; ++y)
            std::memcpy(base + size_t(y) * store.stride, volume.Row8(slice, y), rowBytes);
    }
    // Detaching can fail as well, and the copy counts as done only after it succeeded.
    if (!view.Detach(error)) {
        message += error;
        return 0;
    }
    return 1;
}

void SetVoxelScales(VolumeBuffer& volume, int32_t resizeX, int32_t resizeY, int32_t resizeZ,
                    float pixelSizeX, float pixelSizeY, float pixelSizeZ) {
    // Divisor for y and z, so it must not be 0. Factors 2, 2, 4 at 5 micrometres give x = 10:
    // scaleX 0.01, scaleY 1, scaleZ 2.
    const float x = float(resizeX) * pixelSizeX;
    volume.scaleX = x / 1000;
    volume.scaleY = float(resizeY) * pixelSizeY / x;
    volume.scaleZ = float(resizeZ) * pixelSizeZ / x;
}
