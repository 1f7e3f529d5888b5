#pragma once
// Copies a picture with rows and columns swapped: output row j, column k takes input row k,
// column j. Tiles keep both sides in cache, so a large slice goes through at memory speed.
#include <algorithm>
#include <cstddef>
#include <cstring>

// `samples` elements a pixel; pitches count elements. Writes rows x columns output pixels, so the
// input must hold `columns` rows of at least `rows` pixels.
template <class T>
void CopyTransposed(const T* source, size_t sourcePitch, T* target, size_t targetPitch, int rows,
                    int columns, int samples) {
    constexpr int kTile = 16;
    const size_t s = static_cast<size_t>(samples);
    for (int j0 = 0; j0 < rows; j0 += kTile) {
        const int j1 = std::min(rows, j0 + kTile);
        for (int k0 = 0; k0 < columns; k0 += kTile) {
            const int k1 = std::min(columns, k0 + kTile);
            for (int j = j0; j < j1; ++j) {
                T* out = target + static_cast<size_t>(j) * targetPitch + static_cast<size_t>(k0) * s;
                const T* in = source + static_cast<size_t>(k0) * sourcePitch + static_cast<size_t>(j) * s;
                if (samples == 1) {
                    for (int k = k0; k < k1; ++k, in += sourcePitch) *out++ = *in;
                } else {
                    for (int k = k0; k < k1; ++k, in += sourcePitch, out += s) std::memcpy(out, in, s * sizeof(T));
                }
            }
        }
    }
}
