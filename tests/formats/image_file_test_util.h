#pragma once
// Small helpers of the image-file tests: whole files as bytes, pixel patterns, and little-endian
// fields inside crafted files.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tq::test {

inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
T FieldAt(const std::vector<uint8_t>& bytes, size_t at)
{
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

template <class T>
void SetFieldAt(std::vector<uint8_t>& bytes, size_t at, T v)
{
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// A pattern that differs in every row and column, so that flips and offsets show.
inline std::vector<uint8_t> Pattern(size_t bytes, unsigned seed = 1)
{
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + seed * 13 + i / 251);
    return v;
}

// The folder of the fixture files made by tests/formats/image_fixtures/make_fixtures.py.
inline std::string Fixture(const std::string& name)
{
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/image_fixtures/" + name;
}

}  // namespace tq::test
