#pragma once
// Synthetic micro-CT datasets written to a folder through the program's own image writers, so
// that tests, benchmarks and new users have real datasets to open: numbered cross-sections or
// projections of the phantom (tools/phantom.h), a scan log and a reconstruction record where
// asked. Every function throws std::runtime_error naming the file it could not write.
#include <cstdint>
#include <string>
#include <vector>

enum class FixtureFormat : uint8_t { Bmp8, Bmp24, Tif8, Tif16, Png8, Jpg8, Dicom16 };

// The extension the format is written with ("bmp", "tif", "png", "jpg", "dcm").
const char* FixtureExtension(FixtureFormat format);

// Parses "bmp8", "bmp24", "tif8", "tif16", "png", "jpg" or "dcm"; false for anything else.
bool ParseFixtureFormat(const std::string& text, FixtureFormat* format);

struct DatasetFixture {
    std::string folder;           // created when missing
    std::string prefix = "scan";  // file-name prefix, stamps included
    FixtureFormat format = FixtureFormat::Bmp8;
    int width = 32;
    int height = 32;
    int count = 8;              // images 0 .. count - 1, unless `indices` is given
    std::vector<int> indices;   // the indices written, in place of 0 .. count - 1
    int indexLength = 4;        // digits of the index; 0 writes one unnumbered file
    bool projections = false;   // projections at index x rotationStep degrees
    float rotationStep = 1.0f;  // degrees per projection
    float pixelSizeUm = 10.0f;
    bool scanLog = false;         // "<prefix>.log" beside the images
    bool reconstruction = false;  // a [Reconstruction] record in that log
    int32_t rangeLow = 0;         // the calibration block, written when low != high
    int32_t rangeHigh = 0;
    int dicomFrames = 0;      // > 0: one DICOM file "<prefix>.dcm" of that many frames
    float sliceRatio = 1.0f;  // DICOM slice spacing over the pixel size
    // > 0: a listmode scan of `count` rotation steps with this many frames each, 16-bit TIFF
    // files "<prefix>~<frame>~<step>.tif" of the projections with a disc whose attenuation
    // changes from frame to frame (ListmodeDiscAttenuation), and the scan log "<prefix>.log".
    int listmodeFrames = 0;
    int frameDigits = 4;     // 4 or 8
    bool shiftTags = false;  // every frame carries kListmodeShift and kListmodeExtraShift
};

// The disc of a listmode fixture: centre column and row (rows from the picture's top) and
// radius, in pixels.
struct ListmodeDisc {
    float column, row, radius;
};
ListmodeDisc ListmodeDiscOf(int width, int height);

// The disc's attenuation per pixel of path at `frame` of `frames` of rotation step `step`: a
// breathing cycle over the frames, shifted a little from step to step.
float ListmodeDiscAttenuation(int step, int frame, int frames);

// The path of `frame` at rotation step `step` of a listmode fixture.
std::string ListmodeFramePath(const DatasetFixture& fixture, int step, int frame);

// The stored shift and extra shift pair that `shiftTags` writes.
inline constexpr int32_t kListmodeRowShift = 2;
inline constexpr int32_t kListmodeColumnShift = -1;
inline constexpr float kListmodeExtraRow = 0.5f;
inline constexpr float kListmodeExtraColumn = -0.25f;

// The path of image `index` of the fixture.
std::string FixtureImagePath(const DatasetFixture& fixture, int index);

// Writes one picture of 16-bit values (bottom-up rows) in the format: 8-bit formats keep the
// high byte, 24-bit BMP a tinted colour of it.
void WriteFixtureImage(const std::string& path, FixtureFormat format, const uint16_t* pixels,
                       int width, int height, float pixelSizeUm, int32_t rangeLow,
                       int32_t rangeHigh);

// Writes a scan log whose geometry passes the log check: 180 degrees of rotation in steps of
// `rotationStep`, and, with `reconstruction`, a [Reconstruction] record.
void WriteFixtureScanLog(const std::string& path, float rotationStep, float pixelSizeUm, int width,
                         int height, bool reconstruction);

// Writes the whole dataset; returns the image paths in index order (a listmode scan's step by
// step, the frames of each step in order).
std::vector<std::string> WriteDataset(const DatasetFixture& fixture);
