#pragma once
// The two images of the 2D registration panel and the common grid they are shown on. Plain
// records with the rules that need no window: pixel sizes from the files' densities, the grid,
// whether resampling is needed, the display defaults and the 256-bin histogram.
#include <cstdint>
#include <vector>

#include "platform/win_types.h"
#include "registration2d/engine/cRigidReg.h"

// One loaded image. Samples are packed rows in the order the reader delivers them.
struct RegImage2D {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t bytesPerPixel = 0;  // 1 grey, 2 grey 16-bit, 3 colour
    float centreX = 0;
    float centreY = 0;
    float pixelSizeX = 0;  // mm
    float pixelSizeY = 0;
    std::vector<uint8_t> samples;
    std::vector<float> histogram;  // 256 bins once loaded
    int32_t windowLow = 0;
    int32_t windowHigh = 0;
    int32_t lowerMarker = 0;
    int32_t upperMarker = 0;
    int32_t gamma = 0;
    int32_t colorScheme = 0;
    int32_t weight = 0;
    uint32_t channelColor = 0;      // blue in the low byte, then green, then red
    std::vector<RGBQUAD> palette;  // 256 grey entries (k, k, k, 0) for 8-bit images only

    // Frees the blocks and zeroes the geometry and the display settings.
    void Clear() { *this = RegImage2D{}; }
    // After the header: sizes, centre and an 8-bit image's grey palette; samples zeroed.
    void Shape(int w, int h, int bitsPerPixel);
    // After the samples: the full display window, markers 0..255, weight 100, the histogram.
    void SetLoadedDefaults();
    bool IsColour() const { return bytesPerPixel == 3; }
    // The image as the resampler sees it: pixel sizes as scales, colour as 3 samples.
    RegImageGeometry Geometry() const;
};

// The common display grid; the pose is counted on it.
struct RegGrid2D {
    int32_t width = 0;
    int32_t height = 0;
    float centreX = 0;
    float centreY = 0;
    float pixelSizeX = 0;  // mm
    float pixelSizeY = 0;

    RegImageGeometry Geometry(int samplesPerPixel) const;
};

// The pixel size in mm of a file's density in pixels per metre; below 1 pixel per metre 1 µm.
float PixelSizeFromDensity(double pixelsPerMetre);

// The grid of the reference's pixel size (the target's with `useTargetResolution`), large
// enough to hold both images.
RegGrid2D MakeRegGrid(const RegImage2D& target, const RegImage2D& reference,
                      bool useTargetResolution);

// Both images must be brought onto the grid unless they already share its size (the height
// counts too: a grid taller than two equal images would otherwise show them unscaled).
bool NeedsResampling(const RegImage2D& target, const RegImage2D& reference,
                     const RegGrid2D& grid);
