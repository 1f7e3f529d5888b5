#pragma once
// Small helpers of the image-file tests: whole files as bytes, pixel patterns, and little-endian
// fields inside crafted files.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tq::test {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

template <class T>
T FieldAt(const std::vector<uint8_t>& bytes, size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

template <class T>
void SetFieldAt(std::vector<uint8_t>& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// A pattern that differs in every row and column, so that flips and offsets show.
inline std::vector<uint8_t> Pattern(size_t bytes, unsigned seed = 1) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed * 13 + i / 251);
    return v;
}

// The folder of the fixture files made by tests/formats/image_fixtures/make_fixtures.py.
inline std::string Fixture(const std::string& name) {
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/image_fixtures/" + name;
}

// One extra directory entry of a crafted TIFF file; `value` is the value field as a number
// (a SHORT in its first two bytes, a FLOAT as its bits).
struct TiffTag {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

inline uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// An uncompressed one-channel TIFF file in either byte order: header, the top-down samples (given
// in the machine's order) in one strip at offset 8, then the directory with the baseline entries
// and `extra` ones.
inline std::vector<uint8_t> BuildTiff(bool bigEndian, uint32_t width, uint32_t height,
                                      int bytesPerPixel, const std::vector<uint8_t>& samples,
                                      std::vector<TiffTag> extra = {}) {
    std::vector<uint8_t> out;
    const auto put16 = [&](uint16_t v) {
        if (bigEndian) v = __builtin_bswap16(v);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    };
    const auto put32 = [&](uint32_t v) {
        if (bigEndian) v = __builtin_bswap32(v);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    out = {static_cast<uint8_t>(bigEndian ? 'M' : 'I'),
           static_cast<uint8_t>(bigEndian ? 'M' : 'I')};
    put16(42);
    put32(static_cast<uint32_t>(8 + samples.size()));
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(bytesPerPixel))
        for (int b = 0; b < bytesPerPixel; ++b)
            out.push_back(samples[i + (bigEndian ? bytesPerPixel - 1 - b : b)]);
    std::vector<TiffTag> tags = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, uint32_t(8 * bytesPerPixel)},
        {259, 3, 1, 1},     {262, 3, 1, 1},      {273, 4, 1, 8},
        {277, 3, 1, 1},     {278, 4, 1, height}, {279, 4, 1, uint32_t(samples.size())},
    };
    tags.insert(tags.end(), extra.begin(), extra.end());
    std::stable_sort(tags.begin(), tags.end(),
                     [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    put16(static_cast<uint16_t>(tags.size()));
    for (const TiffTag& t : tags) {
        put16(t.tag);
        put16(t.type);
        put32(t.count);
        if (t.type == 3) {
            put16(static_cast<uint16_t>(t.value));
            put16(0);
        } else {
            put32(t.value);
        }
    }
    put32(0);
    return out;
}

}  // namespace tq::test
