#pragma once
// The registration benchmarks' pair, written by their peer script into $TARVEL_REG_PAIR.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The named file's bytes; empty when the script wrote none or the file has another size.
inline std::vector<uint8_t> ReadPairFile(const char* name, size_t bytes) {
    const char* folder = std::getenv("TARVEL_REG_PAIR");
    std::vector<uint8_t> data;
    if (folder == nullptr) return data;
    std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data.size() != bytes) data.clear();
    return data;
}
