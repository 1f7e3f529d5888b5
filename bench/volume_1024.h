#pragma once
// The 1024^3 8-bit volume of the navigation benchmarks, made once per run: each slice a
// different pattern.
#include <cstring>

#include "core/VolumeBuffer.h"

constexpr int kBig = 1024;

inline VolumeBuffer& Volume() {
    static VolumeBuffer volume;
    static const bool made = [] {
        if (!AllocateVolume8(&volume, kBig, kBig, kBig, 1, 0, 0, 0, 0, 0, 0, 1)) return false;
        for (int z = 0; z < kBig; ++z)
            for (int y = 0; y < kBig; ++y) std::memset(volume.Row8(z, y), (z * 3 + y) & 255, kBig);
        return true;
    }();
    (void)made;
    return volume;
}
