#pragma once
// How secondary datasets are laid over the primary one: copied by value between the overlay
// dialog and the document.
#include <cstdint>

struct OverlaySetup {
    uint8_t weight[9] = {};    // 0 the primary, 1..8 the secondaries
    uint8_t primaryBytes = 0;  // bytes per pixel of the primary; 0 when none is loaded
    uint8_t blendMode = 0;
    uint8_t secondaryCount = 0;
    uint8_t secondaryBytes = 0;
    uint16_t primaryWidth = 0;
    uint16_t primaryHeight = 0;
    uint16_t secondaryWidth = 0;
    uint16_t secondaryHeight = 0;
    uint16_t secondarySliceCount = 0;
    uint16_t secondaryFirstIndex = 0;
    uint16_t low[9] = {};  // data ranges; low >= high means none is set
    uint16_t high[9] = {};
    float primaryCentreX = 0;
    float primaryCentreY = 0;
    float secondaryCentreX = 0;
    float secondaryCentreY = 0;
    float pixelSizeX = 0;  // micrometres
    float pixelSizeY = 0;
    float pixelSizeZ = 0;
    float zoomX = 1;  // secondary pixel size / primary pixel size
    float zoomY = 1;
    float zoomZ = 1;
    float shiftX = 0;  // pixels
    float shiftY = 0;
    float shiftZ = 0;    // slices
    float rotation = 0;  // degrees, within the slice
};

// Resamples one slice of a secondary dataset into the primary's pixel grid. out receives
// primaryWidth x primaryHeight samples; lower and upper are consecutive secondary slices of
// secondaryWidth x secondaryHeight samples (the same slice twice when there is no second one).
// primarySlice is negative for a single image. Returns 0, leaving out untouched, when the
// primary slice lies outside the secondary's slices.
int ResampleOverlaySlice8(const OverlaySetup& setup, uint8_t* out, int primarySlice,
                          const uint8_t* lower, const uint8_t* upper);
int ResampleOverlaySlice16(const OverlaySetup& setup, uint16_t* out, int primarySlice,
                           const uint16_t* lower, const uint16_t* upper);
