#pragma once
// How secondary datasets are laid over the primary one: copied by value between the overlay
// dialog and the document.
#include <cstdint>

#include "platform/win_types.h"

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

    // The per-slice composition. Each call only reads the record and writes the caller's
    // buffers, so loader threads may compose their own slices at once. `packed` holds
    // primaryWidth x primaryHeight pixels of secondaryCount interleaved bytes (byte k of a pixel
    // is secondary k + 1); slices hold secondaryWidth x secondaryHeight samples.

    // Narrows a secondary's two bracketing slices to 8 bits in place when they are 16-bit
    // (through low ... high when both are given, else their high bytes) and resamples them into
    // channel `channel` of packed. 0 without a second slice or when the primary slice lies
    // outside the secondary's slices.
    int PackChannel(uint8_t* packed, uint8_t channel, uint16_t* slice, const uint16_t* low,
                    const uint16_t* high, uint16_t* nextSlice, uint16_t primarySlice) const;
    // Brings two 8-bit secondary slices into the primary's grid at channel `channel`, weighted
    // between the slices; pixels that fall outside the secondary keep their byte. 0, writing
    // nothing, when the primary slice lies outside the secondary's slices.
    int ResampleToPrimary(uint8_t* packed, int primarySlice, const uint8_t* slice,
                          const uint8_t* nextSlice, int channel) const;
    // Combines the primary's 8-bit slice (null: no primary) and the packed secondaries into
    // primaryWidth x primaryHeight blue-green-red pixels, by blendMode. Null colours: the
    // default colours; null primary colour: white; masks (secondaryCount planes of the
    // primary's size) are written in Regulate mode only. Returns 1.
    int Blend(uint8_t* rgb, const uint8_t* packed, const uint8_t* primary, const RGBQUAD* colors,
              const RGBQUAD* primaryColor, uint8_t* masks) const;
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
