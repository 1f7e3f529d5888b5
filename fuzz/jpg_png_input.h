/*
 * Runs one fuzz input through the JPG and PNG readers: the bytes go to a file, the header read
 * gives the picture size, and one buffer sized from it serves the pixel reads that follow.
 */
#pragma once
// The JPG and PNG front ends: header with the calibration item, then the pixels as the file
// holds them, as grey, and a crop.
#include <cstdint>
#include <vector>

#include "formats/jpg_png_file.h"
#include "fuzz/input_file.h"

inline int FuzzJpgPng(const char* name, const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write(name, data, size);
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    int error = 0, blockPresent = 0;
    if (!ReadJpgPngHeader(path.c_str(), &header, &error, &block, &blockPresent)) return 0;
    const int64_t width = header.biWidth, height = header.biHeight;
    if (!SmallPicture(width, height, 4)) return 0;
    // SmallPicture has kept the product positive and at most 4 MiB, so a 100 x 50 picture gets
    // 20,000 bytes plus 16.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4 + 16));
    ReadJpgPng(path.c_str(), pixels.data(), nullptr, nullptr, nullptr, &error, 0, 0);
    ReadJpgPng(path.c_str(), pixels.data(), nullptr, nullptr, nullptr, &error, -1, kJpgPngMirror);
    ReadJpgPng(path.c_str(), pixels.data(), nullptr, nullptr, nullptr, &error, 4,
               kJpgPngReverseRows);
    // The crop drops a one-pixel border, so a side of 3 leaves 1.
    if (width > 2 && height > 2) {
        const POINT origin{1, 1};
        const SIZE crop{static_cast<int32_t>(width - 2), static_cast<int32_t>(height - 2)};
        ReadJpgPng(path.c_str(), pixels.data(), nullptr, &origin, &crop, &error, 0, 0);
    }
    return 0;
}
