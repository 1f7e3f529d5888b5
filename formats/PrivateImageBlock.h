#pragma once
// The 56-byte calibration record that the program's image files carry: what pixel value 0 and the
// largest pixel value stand for, and the pixel density. BMP and JPG files hold it byte for byte,
// so its layout is fixed here.
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct PrivateImageBlock {
    char tag[8];      // "Korvane" and a zero byte when the block is valid
    int32_t low;      // value that pixel 0 stands for
    int32_t high;     // value that the largest pixel value stands for
    int32_t density;  // pixels per metre
    uint8_t reserved[36];
};
#pragma pack(pop)
static_assert(sizeof(PrivateImageBlock) == 56);

// The brand tag with its terminating zero: all eight bytes count when a block is checked.
inline constexpr char kPrivateBlockTag[8] = {'K', 'o', 'r', 'v', 'a', 'n', 'e', '\0'};

inline bool HasPrivateBlockTag(const PrivateImageBlock& block) {
    return std::memcmp(block.tag, kPrivateBlockTag, sizeof block.tag) == 0;
}
