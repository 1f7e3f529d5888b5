#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/pixel_transpose.h"

namespace {

// Every output pixel against its input pixel, for sizes with whole tiles (the vector road), a
// ragged edge, and pixels of three samples; input and output rows padded.
template <class T>
void ExpectTransposed() {
    const struct {
        int rows, columns, samples;
    } cases[] = {{64, 96, 1}, {70, 45, 1}, {8, 8, 1}, {33, 40, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << sizeof(T) << " bytes, " << c.rows << " x " << c.columns
                                          << " x " << c.samples);
        const size_t s = size_t(c.samples);
        const size_t inPitch = size_t(c.rows) * s + 5, outPitch = size_t(c.columns) * s + 3;
        std::vector<T> in(size_t(c.columns) * inPitch), out(size_t(c.rows) * outPitch, T(0));
        for (size_t i = 0; i < in.size(); ++i) in[i] = T(i * 2654435761u >> 7);
        CopyTransposed(in.data(), inPitch, out.data(), outPitch, c.rows, c.columns, c.samples);
        for (int j = 0; j < c.rows; ++j)
            for (int k = 0; k < c.columns; ++k)
                for (size_t e = 0; e < s; ++e)
                    ASSERT_EQ(out[size_t(j) * outPitch + size_t(k) * s + e],
                              in[size_t(k) * inPitch + size_t(j) * s + e])
                        << j << "," << k << "," << e;
    }
}

}  // namespace

TEST(PixelTranspose, EightAndSixteenBitPicturesTurnOverPixelForPixel) {
    ExpectTransposed<uint8_t>();
    ExpectTransposed<uint16_t>();
}
