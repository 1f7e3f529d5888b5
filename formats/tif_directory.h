#pragma once
// The first image file directory of a TIFF file as the program's own TIFF readers take it apart:
// the 16-byte header with its byte order, and every 12-byte entry with its value field left as
// it lies in the file, to be read by the entry's type.
#include <bit>
#include <cstdint>
#include <vector>

#include "platform/InputFile.h"

enum TifType : uint16_t {
    kTifByte = 1,
    kTifAscii = 2,
    kTifShort = 3,
    kTifLong = 4,
    kTifRational = 5,
    kTifSlong = 9,
    kTifFloat = 11,
};

struct TifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint8_t value[4];  // in the file's byte order
};

struct TifDirectory {
    bool bigEndian = false;
    std::vector<TifEntry> entries;

    uint16_t Swap16(uint16_t v) const { return bigEndian ? __builtin_bswap16(v) : v; }
    uint32_t Swap32(uint32_t v) const { return bigEndian ? __builtin_bswap32(v) : v; }

    // The value field's first two bytes, a SHORT.
    uint16_t Short(const TifEntry& e) const {
        uint16_t v;
        __builtin_memcpy(&v, e.value, 2);
        return Swap16(v);
    }
    // The whole 32-bit value field, whatever the entry's type.
    uint32_t Bits32(const TifEntry& e) const {
        uint32_t v;
        __builtin_memcpy(&v, e.value, 4);
        return Swap32(v);
    }
    // A number that may be stored as a BYTE, SHORT or LONG, read by its type.
    uint32_t Number(const TifEntry& e) const {
        if (e.type == kTifShort) return Short(e);
        if (e.type == kTifByte) return e.value[0];
        return Bits32(e);
    }
    float Float(const TifEntry& e) const { return std::bit_cast<float>(Bits32(e)); }
};

// Reads the header and the first directory. Returns 0, the cause code of a failed read, or -4
// for a header that is neither "II" nor "MM" with 42 or a directory that runs past the file.
int ReadTifDirectory(const InputFile& file, TifDirectory& directory);
