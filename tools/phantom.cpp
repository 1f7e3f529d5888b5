/*
 * Draws one list of shapes in two ways that must agree on geometry. Cross-sections paint grey
 * values, where the later shape wins, while projections add up attenuation along the beam, where
 * overlapping shapes all count. Both sample at pixel centres, half a voxel in from the index, and
 * overwrite the caller's buffer of width x height values.
 */
#include "tools/phantom.h"

#include <algorithm>
#include <cmath>

// The order matters, because the spheres must be painted after the cylinders that hold them. The
// min with a share of h keeps the spheres inside the inner cylinder when the volume is flat. For
// 32x32x32, r and h are both 16 and the outer cylinder has radius 14.4.
std::vector<PhantomShape> DefaultPhantom(int width, int height, int depth) {
    const float cx = width / 2.0f, cy = height / 2.0f, cz = depth / 2.0f;
    const float r = std::min(width, height) / 2.0f;
    const float h = depth / 2.0f;
    return {
        {true, cx, cy, cz, 0.9f * r, 0.9f * h, 12000, 0.002f},
        {true, cx, cy, cz, 0.6f * r, 0.7f * h, 24000, 0.004f},
        {false, cx - 0.3f * r, cy, cz, std::min(0.25f * r, 0.5f * h), 0, 40000, 0.008f},
        {false, cx + 0.3f * r, cy + 0.1f * r, cz, std::min(0.15f * r, 0.4f * h), 0, 60000, 0.016f},
    };
}

void RenderCrossSection(const std::vector<PhantomShape>& shapes, int width, int height, float z,
                        uint16_t* pixels) {
    std::fill(pixels, pixels + static_cast<size_t>(width) * height, uint16_t{0});
    const float zc = z + 0.5f;
    for (const PhantomShape& s : shapes) {
        float r2 = s.radius * s.radius;
        if (s.cylinder) {
            if (std::fabs(zc - s.z) > s.halfLength) continue;
        } else {
            // A plane cuts a sphere in a smaller circle, whose squared radius is left in r2; zero
            // or less means the plane misses it.
            r2 -= (zc - s.z) * (zc - s.z);
            if (r2 <= 0) continue;
        }
        // Each row's run inside the circle, filled at once.
        for (int y = 0; y < height; ++y) {
            const float dy = y + 0.5f - s.y;
            const float half2 = r2 - dy * dy;
            if (half2 <= 0) continue;
            const float half = std::sqrt(half2);
            // The run takes the pixels whose centres lie within half of s.x, clipped to the
            // picture. With s.x 16 and half 3.2 it is 13 to 18. It can be empty when the circle is
            // narrow or off the picture, hence the test before the fill.
            const int x0 = std::max(0, static_cast<int>(std::ceil(s.x - half - 0.5f)));
            const int x1 = std::min(width - 1, static_cast<int>(std::floor(s.x + half - 0.5f)));
            uint16_t* row = pixels + static_cast<size_t>(y) * width;
            if (x0 <= x1) std::fill(row + x0, row + x1 + 1, s.grey);
        }
    }
}

void RenderProjection(const std::vector<PhantomShape>& shapes, int width, int height, float degrees,
                      uint16_t* pixels) {
    const double a = degrees * 3.14159265358979 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    std::vector<float> sum(static_cast<size_t>(width) * height, 0.0f);
    // The axis is at width / 2 in both x and y, since height here counts detector rows, not the
    // volume's y extent. At 0 degrees u equals p.x, at 90 degrees p.y.
    for (const PhantomShape& p : shapes) {
        // The shape's centre seen on the detector: across the beam, and the height.
        const float u = (p.x - width / 2.0f) * c + (p.y - width / 2.0f) * s + width / 2.0f;
        for (int v = 0; v < height; ++v) {
            const float dv = v + 0.5f - p.z;
            float r2 = p.radius * p.radius;
            if (p.cylinder) {
                if (std::fabs(dv) > p.halfLength) continue;
            } else {
                r2 -= dv * dv;
            }
            if (r2 <= 0) continue;
            float* row = sum.data() + static_cast<size_t>(v) * width;
            for (int x = 0; x < width; ++x) {
                const float du = x + 0.5f - u;
                const float chord2 = r2 - du * du;
                // The beam's path through the circle is the full chord, twice the half chord.
                if (chord2 > 0) row[x] += p.attenuation * 2.0f * std::sqrt(chord2);
            }
        }
    }
    // Adding 0.5 rounds to nearest. An empty path gives 65535.5, which truncates to 65535 and does
    // not overflow.
    for (size_t i = 0; i < sum.size(); ++i)
        pixels[i] = static_cast<uint16_t>(65535.0f * std::exp(-sum[i]) + 0.5f);
}
