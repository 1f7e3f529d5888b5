#pragma once
// The 2048 x 2048 16-bit test image the image benchmarks share: uniform over the full range,
// the worst case for filters whose sums leave a float's exact integer range.
#include <random>

#include "core/CImg.h"

namespace bench {

constexpr int kImageSize = 2048;

inline const CImg<unsigned short, float>& RandomImage16() {
    static const CImg<unsigned short, float> source = [] {
        CImg<unsigned short, float> img(kImageSize, kImageSize, 4);
        std::mt19937 rng(2048);
        for (int y = 0; y < kImageSize; ++y)
            for (int x = 0; x < kImageSize; ++x)
                img.rows[y][x] = static_cast<unsigned short>(rng());
        return img;
    }();
    return source;
}

}  // namespace bench
