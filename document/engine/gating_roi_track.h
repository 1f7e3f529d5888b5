#pragma once
// The image-based gating region over a listmode scan: placed on benchmark rotation steps and
// interpolated between them. A record only: its operations come with the scan tools.
#include <cstdint>

struct GatingRoiTrack {
    int32_t nBenchmarks;     // 0: no track
    int32_t iIntervalLevel;  // 0..4: 15, 30, 45, 60, 75 degrees between benchmarks
    int32_t iRoiShape;       // 0 rectangle, 1 ellipse
    float fScanStepDeg;
    float fPixelSizeMm;
    int32_t nSteps;
    int32_t nFramesPerStep;
    int32_t nProjWidth, nProjHeight;
    int32_t nRoiWidth, nRoiHeight;
    int32_t* pRoiX;  // nBenchmarks entries each, allocated together with new[], owned
    int32_t* pRoiY;  // rows from the top of the projection
    int32_t* pBenchmarkStep;
};
