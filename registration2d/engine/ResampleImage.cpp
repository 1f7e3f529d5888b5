/*
 * Fills a destination grid by looking up, for each of its pixels, the matching place in the
 * source. Resample does the work for both sample sizes, and the two public functions only pick the
 * type. Pixels that fall outside the source are skipped, so the caller must fill the destination
 * beforehand with what should show there.
 */
#include "registration2d/engine/ResampleImage.h"

#include <vector>

namespace {

template <typename T>
void Resample(const T* source, T* destination, const RegImageGeometry& from,
              const RegImageGeometry& to) {
    const int spp = from.samplesPerPixel;
    const int sw = from.width, sh = from.height;
    // Source pixels per destination pixel: a 0.5 mm grid over a 0.25 mm source steps by 2.
    const float stepX = to.scaleX / from.scaleX, stepY = to.scaleY / from.scaleY;
    // The source column of every destination column is the same for all rows.
    std::vector<float> xs(size_t(to.width > 0 ? to.width : 0));
    for (int j = 0; j < to.width; ++j) xs[size_t(j)] = from.centreX + (float(j) - to.centreX) * stepX;
    // Row lengths are in samples and leave no room for padding; the geometries' stride is not
    // read. The destination must have the source's samples per pixel.
    const size_t srcRow = size_t(sw) * size_t(spp), dstRow = size_t(to.width) * size_t(spp);
    for (int i = 0; i < to.height; ++i) {
        const float y = from.centreY + (float(i) - to.centreY) * stepY;
        // Positions left of or above the first pixel lie outside: truncation would fold them
        // onto it.
        if (!(y >= 0.0f)) continue;
        const int r = static_cast<int>(y);
        if (r > sh - 1) continue;
        T* out = destination + size_t(i) * dstRow;
        const T* row0 = source + size_t(r) * srcRow;
        // The last row has no row below to blend with, so its pixels are copied from the nearest
        // column.
        if (r == sh - 1) {
            for (int j = 0; j < to.width; ++j) {
                const float x = xs[size_t(j)];
                if (!(x >= -0.5f)) continue;
                const int c = static_cast<int>(x + 0.5f);
                if (c > sw - 2) continue;
                for (int q = 0; q < spp; ++q) out[size_t(j) * spp + q] = row0[size_t(c) * spp + q];
            }
            continue;
        }
        const T* row1 = row0 + srcRow;
        const float fy = y - float(r);
        for (int j = 0; j < to.width; ++j) {
            const float x = xs[size_t(j)];
            if (!(x >= 0.0f)) continue;
            const int c = static_cast<int>(x);
            if (c > sw - 1) continue;
            T* o = out + size_t(j) * spp;
            const T* p0 = row0 + size_t(c) * spp;
            // Reading the right neighbour here would run past the end of the row.
            if (c == sw - 1) {
                for (int q = 0; q < spp; ++q) o[q] = p0[q];
                continue;
            }
            const T* p1 = row1 + size_t(c) * spp;
            const float fx = x - float(c);
            // The four weights add up to 1. At fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375
            // and 0.125.
            const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy,
                        w11 = fx * fy;
            // The added half makes the cast round to the nearest instead of cutting the fraction
            // off.
            for (int q = 0; q < spp; ++q)
                o[q] = static_cast<T>(w00 * float(p0[q]) + w10 * float(p0[q + spp]) +
                                      w01 * float(p1[q]) + w11 * float(p1[q + spp]) + 0.5f);
        }
    }
}

}  // namespace

bool ResampleImage8(const uint8_t* source, uint8_t* destination, const RegImageGeometry& from,
                    const RegImageGeometry& to) {
    Resample(source, destination, from, to);
    return true;
}

bool ResampleImage16(const uint16_t* source, uint16_t* destination, const RegImageGeometry& from,
                     const RegImageGeometry& to) {
    Resample(source, destination, from, to);
    return true;
}
