#pragma once
// A minimal DICOM writer for test datasets (the program only reads DICOM): explicit VR little
// endian, 16-bit unsigned MONOCHROME2 frames, pixel spacing and slice spacing.
#include <cstdint>
#include <string>

// Writes `frames` frames of width x height 16-bit pixels (bottom-up rows, frames one after
// another) to `path`. Returns false when the file cannot be written.
bool WriteDicomFixture(const std::string& path, const uint16_t* pixels, int width, int height,
                       int frames, float pixelSpacingMm, float sliceSpacingMm);
