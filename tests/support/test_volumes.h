#pragma once
// Volumes whose every sample is a known function of its position, in memory and in a page store,
// for checking cut planes against the direct formula.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"

namespace tq::test {

inline uint8_t Value8(int x, int y, int z) { return static_cast<uint8_t>(x * 7 + y * 13 + z * 29); }
inline uint16_t Value16(int x, int y, int z) {
    return static_cast<uint16_t>(x * 3 + y * 101 + z * 1009);
}

// An 8-bit volume of Value8 (three samples a voxel: the value, plus 1, plus 2).
inline void FillVolume8(VolumeBuffer& volume, int width, int height, int slices,
                        uint8_t samples = 1) {
    AllocateVolume8(&volume, slices, width, height, 1, 0, 0, 0, 0, 0, 0, samples);
    for (int z = 0; z < slices; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < samples; ++k)
                    volume.Row8(z, y)[x * samples + k] = static_cast<uint8_t>(Value8(x, y, z) + k);
}

// A page store of `bytes`-byte samples: Value16, or Value8 for one byte, of slice z + zOffset.
inline bool FillPages(MemManager& pages, int width, int height, int slices, uint32_t bytes,
                      const std::string& folder, int zOffset = 0) {
    if (!pages.Create(slices, SIZE{width, height}, 4, bytes, folder.c_str())) return false;
    std::vector<uint8_t> page(pages.pageSize);
    for (int z = 0; z < slices; ++z) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = page.data() + size_t(y) * pages.stride;
            for (int x = 0; x < width; ++x) {
                if (bytes == 1) {
                    row[x] = Value8(x, y, z + zOffset);
                } else {
                    const uint16_t v = Value16(x, y, z + zOffset);
                    std::memcpy(row + 2 * x, &v, 2);
                }
            }
        }
        if (!pages.TransferPage(z, 0, 0, page.data(), 1, nullptr)) return false;
    }
    return true;
}

}  // namespace tq::test
