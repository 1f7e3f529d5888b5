#pragma once
// The series as one raw data file "<prefix>.img" with its Interfile header "<prefix>.hdr" beside
// the dataset. Both are written under temporary names and renamed only when every image is in,
// so an older, longer data file keeps no tail and a failed export replaces nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "formats/interfile_header.h"

class ReplacingFile;

struct RawExportInputs {
    std::string prefix;  // the dataset prefix, without folder
    int width = 0;
    int height = 0;
    int bytesPerPixel = 1;
    int32_t pelsPerMetreX = 0;  // of the dataset's image header; 0 without resolution
    int32_t pelsPerMetreY = 0;
    float sizeX = 0;  // millimetres a pixel when known (a loaded volume's voxels), else 0
    float sizeY = 0;
    bool scaled = false;  // the attenuation scale exists
    float scale = 1.0f;
    float offset = 0.0f;
    int images = 0;
};

// The header record: cleared, then filled from the inputs; the pixel size is the given size,
// else 1000 / pixels per metre, else 1.000000 mm.
InterfileHeader MakeRawExportHeader(const RawExportInputs& inputs);

class RawExportWriter {
public:
    RawExportWriter();
    ~RawExportWriter();
    // Starts the data file of `header` in `folder` (with its trailing '/'); 0 or a file cause.
    int Open(const std::string& folder, const InterfileHeader& header);
    // Appends one image of width x height samples without padding.
    int Append(const void* image);
    // The header keys, then both files renamed into place; 0 or a file cause.
    int Commit();

private:
    std::string folder_;
    InterfileHeader header_{};
    size_t imageBytes_ = 0;
    std::unique_ptr<ReplacingFile> data_;
};
