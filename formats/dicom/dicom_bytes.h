#pragma once
// Unaligned little-endian reads and byte swaps for the DICOM reader's headers and tables.
#include <cstdint>
#include <cstring>

inline uint16_t DicomLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t DicomLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint16_t DicomSwap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

inline uint32_t DicomSwap32(uint32_t v) { return __builtin_bswap32(v); }
