#pragma once
// The channels of one dataset that an image window composes: up to eight images of one data type
// and size, each with its data window, display window, colour scheme, gamma and blending weight.
#include <cstdint>
#include <memory>

#include "core/CImg.h"
#include "platform/win_types.h"

constexpr int kMaxChannels = 8;

// Data types of a channel set.
constexpr int32_t kChannel8Bit = 1;
constexpr int32_t kChannel16Bit = 2;
constexpr int32_t kChannelColour = 3;

struct ChannelWindow {
    int32_t iDataLow;  // data window, at most 65535
    int32_t iDataHigh;
    int32_t iDispLow;  // display window, at most 255
    int32_t iDispHigh;
    int32_t iScheme;  // ColorScheme code
    int32_t iGamma;   // percent, 50 = linear
    int32_t iExtra;   // custom colour of scheme 18
};

class ChannelSet {
public:
    CImg<unsigned short, float> img16[kMaxChannels];
    CImg<unsigned char, float> img8[kMaxChannels];  // 8-bit, or three bytes a pixel for colour
    ChannelWindow win[kMaxChannels]{};
    std::unique_ptr<RGBQUAD[]> palette[kMaxChannels];  // 256 entries, kept for the caller
    int32_t iWeight[kMaxChannels]{};
    float fPixelSizeX = 0;
    float fPixelSizeY = 0;
    float fPixelSizeZ = 0;
    int32_t iSizeTag = 0;
    int32_t nChannels = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t iDataType = kChannel8Bit;

    // 0 for an empty or inconsistent set, else 2 when the first 16-bit image has rows, else the
    // data type when the first 8-bit image has rows, else 0.
    int Kind() const;
    // Channels present, sizes not negative, a known type and a first image of that type.
    bool IsValid() const;
    void Clear(bool keepPalettes);
    // Fills the set from count buffers of height rows of width pixels without padding (three
    // bytes a pixel for colour), transposed when asked. More channels than the set has slots are
    // refused.
    bool Load(int count, int width, int height, int type, const void* const* buffers,
              const RGBQUAD* const* palettes, bool transpose);
    // Channel 1..nChannels, or 0 for all of them.
    bool SetScheme(int scheme, const RGBQUAD* table, int channel);
    bool SetWindow(int dataLow, int dataHigh, int dispLow, int dispHigh, int gamma, int channel,
                   const int32_t* extra);
};
