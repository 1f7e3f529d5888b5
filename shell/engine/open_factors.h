#pragma once
// The down-sampling factors of a dataset opened by name, from its first file's header and the
// recognised series.
#include <cstdint>

struct OpenFactorInput {
    int32_t width = 0;
    int32_t height = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    int32_t imageCount = 0;  // files of the recognised series
    int32_t step = 1;        // index step of the series
    bool alwaysDownsample = true;
    bool recognised = true;
    int32_t limitX = 1024;
    int32_t limitY = 1024;
    int32_t limitZ = 512;
};

struct AxisFactors {
    int x = 1;
    int y = 1;
    int z = 1;
};

// Pixel sizes in millimetres: 1000 / pixels per metre, 1.0 without a horizontal resolution; y
// from the vertical resolution, or x's when the header has none.
void OpenPixelSizes(const OpenFactorInput& input, float& px, float& py);

// 1, 1, 1 unless always-down-sample is on, the series was recognised and it exceeds the limit.
AxisFactors OpenDatasetFactors(const OpenFactorInput& input);
