#pragma once
// The EXIF user comment (tag 37510) in which JPG and PNG files carry the calibration block: a small
// TIFF structure whose first directory points to an EXIF directory holding that one entry. JPG
// files hold it in an APP1 segment after "Exif\0\0", PNG files in an eXIf chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kUserCommentTag = 37510;

// The item as the program reads and writes it: the entry's type and its value bytes.
struct PictureItem {
    uint16_t type = 0;
    std::vector<uint8_t> value;
};

// A little-endian TIFF structure holding `item` in the EXIF directory.
std::vector<uint8_t> BuildExifUserComment(const PictureItem& item);

// Finds tag 37510 in the first directory or its EXIF directory of a TIFF structure of either
// byte order. Every offset is checked against `bytes`; false when the tag is absent.
bool FindExifUserComment(const uint8_t* tiff, size_t bytes, PictureItem& item);
