// Narrowing the secondaries to 8 bits and combining them with the primary into colour pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OverlaySetup.h"
#include "core/band_pool.h"
#include "core/overlay_colors.h"

namespace {

// Colours of the secondaries when the caller gives none: 5 to 8 are black and so invisible.
constexpr RGBQUAD kDefaultColors[8] = {
    {60, 200, 220, 0}, {10, 200, 20, 0}, {20, 20, 240, 0}, {240, 20, 20, 0},
    {0, 0, 0, 0},      {0, 0, 0, 0},     {0, 0, 0, 0},     {0, 0, 0, 0},
};
constexpr RGBQUAD kWhite = {255, 255, 255, 0};

// Byte b (0 blue, 1 green, 2 red) of a colour.
inline int Channel(const RGBQUAD& c, int b) {
    return b == 0 ? c.rgbBlue : b == 1 ? c.rgbGreen : c.rgbRed;
}

// The first count values of the buffer as bytes at its start, in place. Values are taken a
// chunk at a time into a local copy before the chunk's bytes are written: those bytes lie over
// values already taken, and the chunk's own copy lets the compiler work on it in vectors.
void NarrowInPlace(uint16_t* buffer, size_t count, const uint16_t* low, const uint16_t* high) {
    auto* bytes = reinterpret_cast<uint8_t*>(buffer);
    const bool windowed = low != nullptr && high != nullptr;
    const uint16_t lo = windowed ? *low : 0, hi = windowed ? *high : 0;
    const float span = float(hi) - float(lo);
    const float g = span <= 1e-6f ? 1.0f : 255.0f / span;
    constexpr size_t kChunk = 64;
    uint16_t in[kChunk];
    uint8_t out[kChunk];
    for (size_t k = 0; k < count; k += kChunk) {
        const size_t m = std::min(kChunk, count - k);
        std::memcpy(in, buffer + k, m * sizeof(uint16_t));
        if (windowed) {
            // Without branches, so that the chunk goes in vectors: below the window the
            // product is negative and clamps to 0, as the value itself would.
            for (size_t j = 0; j < m; ++j) {
                const float t = std::max(0.0f, (float(in[j]) - float(lo)) * g);
                out[j] = in[j] >= hi ? uint8_t(255) : static_cast<uint8_t>(int(t));
            }
        } else {
            for (size_t j = 0; j < m; ++j) out[j] = static_cast<uint8_t>(in[j] >> 8);
        }
        std::memcpy(bytes + k, out, m);
    }
}

inline uint8_t Saturate(float acc) {
    return static_cast<uint8_t>(std::min(255.0f, std::trunc(acc + 0.5f)));
}
inline uint8_t SaturateShift(int64_t acc) {
    return static_cast<uint8_t>(std::min<int64_t>(255, acc / 256));
}

}  // namespace

const RGBQUAD& DefaultOverlayColor(int k) { return kDefaultColors[k & 7]; }

int OverlaySetup::PackChannel(uint8_t* packed, uint8_t channel, uint16_t* slice,
                              const uint16_t* low, const uint16_t* high, uint16_t* nextSlice,
                              uint16_t primarySlice) const {
    if (slice == nullptr || nextSlice == nullptr) return 0;
    if (secondaryBytes == 2) {
        const size_t count = size_t(secondaryWidth) * size_t(secondaryHeight);
        NarrowInPlace(slice, count, low, high);
        if (nextSlice != slice) NarrowInPlace(nextSlice, count, low, high);
    }
    return ResampleToPrimary(packed, primarySlice, reinterpret_cast<const uint8_t*>(slice),
                             reinterpret_cast<const uint8_t*>(nextSlice), channel);
}

int OverlaySetup::Blend(uint8_t* rgb, const uint8_t* packed, const uint8_t* primary,
                        const RGBQUAD* colors, const RGBQUAD* primaryColor,
                        uint8_t* masks) const {
    const size_t pixels = size_t(primaryWidth) * size_t(primaryHeight);
    const int n = std::min<int>(secondaryCount, 8);
    const RGBQUAD* c = colors != nullptr ? colors : kDefaultColors;
    const RGBQUAD pc = primaryColor != nullptr ? *primaryColor : kWhite;
    std::memset(rgb, 0, pixels * 3);
    if (masks != nullptr) std::memset(masks, 0, pixels * size_t(n));
    if (n == 0) return 1;

    // Weighted sums need their factors once: q[0] for the primary, q[k] for secondary k.
    float q[9] = {};
    const int mode = primary == nullptr ? -1 : blendMode;
    if (mode == -1) {
        float t = 0;
        for (int k = 1; k <= n; ++k) t += weight[k];
        if (t > 0)
            for (int k = 1; k <= n; ++k) q[k] = (weight[k] / (t * 255.0f)) * t;
    } else if (mode == 0) {
        float t = weight[0];
        for (int k = 1; k <= n; ++k) t += weight[k];
        const float m = (t - weight[0]) / float(n);
        if (t > 0)
            for (int k = 0; k <= n; ++k) q[k] = (weight[k] / (t * 255.0f)) * m;
    }
    const float ratio =
        weight[0] != 0 && weight[1] != 0 ? float(weight[0]) / float(weight[1]) : 0.25f;
    const bool writeMasks = masks != nullptr && weight[0] != 0;

    const auto blendPixels = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const uint8_t* v = packed + i * size_t(n);
            const int p = primary != nullptr ? primary[i] : 0;
            uint8_t* out = rgb + i * 3;
            if (mode == -1 || mode == 0) {
                for (int b = 0; b < 3; ++b) {
                    float acc =
                        mode == 0 && p != 0 ? float(Channel(pc, b)) * float(p) * q[0] : 0.0f;
                    for (int k = 0; k < n; ++k)
                        if (v[k] != 0 && weight[k + 1] != 0)
                            acc += float(Channel(c[k], b)) * float(v[k]) * q[k + 1];
                    out[b] = Saturate(acc);
                }
            } else if (mode == 1) {
                for (int b = 0; b < 3; ++b) {
                    int64_t acc = int64_t(Channel(pc, b)) * p;
                    for (int k = 0; k < n; ++k) acc += int64_t(Channel(c[k], b)) * v[k];
                    out[b] = SaturateShift(acc);
                }
            } else if (mode == 2) {
                const float u = float(p) / 255.0f + 1.0f;
                for (int b = 0; b < 3; ++b) {
                    int64_t acc = int64_t(Channel(pc, b)) * p;
                    for (int k = 0; k < n; ++k)
                        acc = static_cast<int64_t>(float(Channel(c[k], b)) * float(v[k]) * u +
                                                   float(acc));
                    out[b] = SaturateShift(acc);
                }
            } else {
                const float g = float(p * p) / 4096.0f;
                for (int b = 0; b < 3; ++b) {
                    int64_t acc = static_cast<int64_t>(float(Channel(pc, b)) * float(p) * ratio);
                    for (int k = 0; k < n; ++k)
                        if (v[k] != 0)
                            acc = static_cast<int64_t>(float(Channel(c[k], b)) * float(v[k]) * g +
                                                       float(acc));
                    out[b] = SaturateShift(acc);
                }
                if (writeMasks && p != 0)
                    for (int k = 0; k < n; ++k)
                        if (v[k] != 0)
                            masks[size_t(k) * pixels + i] =
                                static_cast<uint8_t>(std::min(255.0f, std::trunc(float(v[k]) * g)));
            }
        }
    };
    // Small pictures on this thread; large ones in bands of rows on every core, each band
    // writing only its own pixels.
    const size_t width = primaryWidth;
    constexpr int kBandRows = 16;
    if (pixels < (size_t(1) << 18))
        blendPixels(0, pixels);
    else
        BandPool::Shared().Run(primaryHeight, kBandRows, [&](int r0, int r1) {
            blendPixels(size_t(r0) * width, size_t(r1) * width);
        });
    return 1;
}
