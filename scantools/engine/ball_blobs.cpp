/*
 * Finds the blob around a seed pixel, measures its centroid and pixel count, and erases what it
 * counted from the caller's image. The window is fitted to the image first, then two independent
 * walks over the row and column profiles give the box, and one pass over the box both sums and
 * clears. The size and shape tests come last, so a refused blob is gone from the image as well.
 */
#include "scantools/engine/ball_blobs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Whether row y holds only zeros between columns x0 and x0 + w - 1: the row profile below 1.
bool RowEmpty(const BallImage& image, int y, int x0, int w) {
    const uint8_t* row = image.rows[y] + x0;
    for (int x = 0; x < w; ++x)
        if (row[x] != 0) return false;
    return true;
}

// The test spans the window's full height, so another object in the same columns keeps the box
// growing.
bool ColumnEmpty(const BallImage& image, int x, int y0, int h) {
    for (int y = y0; y < y0 + h; ++y)
        if (image.rows[y][x] != 0) return false;
    return true;
}

// The extent along one axis from the seed: the first empty line below (with an empty line
// after it) and above (with an empty line after it), as a profile walk would find them. Lines
// are judged lazily, so only the lines the walk reaches are read.
template <class Empty>
void WalkExtent(int seed, int start, int length, Empty empty, int& low, int& high) {
    low = start;
    for (int v = seed; v > start; --v)
        if (empty(v) && empty(v - 1)) {
            low = v;
            break;
        }
    int v = seed;
    for (; v + 1 < start + length; ++v)
        if (empty(v) && empty(v + 1)) break;
    high = std::min(v, start + length - 1);
}

}  // namespace

int FindBallBlob(BallImage& image, float& x, float& y, POINT seed, int minimum, int maximum,
                 const POINT* origin, const SIZE* size, int minAspectPercent, int* rejected,
                 bool checkCount, bool weighted) {
    if (rejected != nullptr) *rejected = -1;
    const int W = image.width, H = image.height;
    if (image.rows == nullptr || W < 1 || H < 1) return -1;
    if (maximum <= minimum) maximum = 3 * minimum;

    int x0 = origin != nullptr ? origin->x : 0, y0 = origin != nullptr ? origin->y : 0;
    int w = size != nullptr ? size->cx : W, h = size != nullptr ? size->cy : H;
    w = std::max(w, 0);
    h = std::max(h, 0);
    x0 = std::clamp(x0, 0, W - 1);
    y0 = std::clamp(y0, 0, H - 1);
    // Summed in 64 bits because origin plus size can overflow an int. With W = 100, x0 = 90 and w
    // = 20 the window becomes 9 wide, columns 90 to 98.
    if (int64_t{x0} + w > W) w = W - x0 - 1;
    if (int64_t{y0} + h > H) h = H - y0 - 1;
    const int sx = seed.x, sy = seed.y;
    if (sx < x0 || sx > x0 + w - 1 || sy < y0 || sy > y0 + h - 1 || image.rows[sy][sx] == 0)
        return -1;

    int yb, yt, xl, xr;
    WalkExtent(
        sy, y0, h, [&](int v) { return RowEmpty(image, v, x0, w); }, yb, yt);
    WalkExtent(
        sx, x0, w, [&](int v) { return ColumnEmpty(image, v, y0, h); }, xl, xr);
    // A window one pixel wide or high leaves no box to measure. The seed is still cleared, so that
    // a scan does not meet it again.
    if (xr <= xl || yt <= yb) {
        image.rows[sy][sx] = 0;
        return 0;
    }

    const int bw = xr - xl + 1, bh = yt - yb + 1;
    int64_t count = 0, sumX = 0, sumY = 0, weight = 0;
    try {
        if (weighted) {
            for (int row = yb; row <= yt; ++row) {
                uint8_t* p = image.rows[row];
                for (int col = xl; col <= xr; ++col) {
                    const int v = p[col];
                    if (v == 0) continue;
                    ++count;
                    weight += v;
                    sumX += int64_t{v} * col;
                    sumY += int64_t{v} * row;
                    p[col] = 0;
                }
            }
        } else {
            // The neighbour image: the box as it was, in which a counted hole takes the mean of
            // its set neighbours so that the pixels after it see it as set.
            std::vector<uint8_t> near(static_cast<size_t>(bw) * bh);
            // The pass below clears pixels as it goes, so in the image itself the upper and left
            // neighbours of a hole would already read 0. The copy is allocated before the first
            // erasure, so failed memory leaves the image unchanged.
            for (int row = yb; row <= yt; ++row)
                std::copy(image.rows[row] + xl, image.rows[row] + xr + 1,
                          near.begin() + static_cast<ptrdiff_t>(row - yb) * bw);
            for (int row = yb; row <= yt; ++row) {
                uint8_t* p = image.rows[row];
                uint8_t* n = near.data() + static_cast<ptrdiff_t>(row - yb) * bw;
                const bool innerRow = row > yb && row < yt;
                for (int col = xl; col <= xr; ++col) {
                    if (p[col] > 0) {
                        ++count;
                        sumX += col;
                        sumY += row;
                        p[col] = 0;
                        continue;
                    }
                    if (!innerRow || col == xl || col == xr) continue;
                    const int i = col - xl;
                    const int around[4] = {n[i + bw], n[i - bw], n[i - 1], n[i + 1]};
                    int set = 0, sum = 0;
                    for (int v : around)
                        if (v > 0) {
                            ++set;
                            sum += v;
                        }
                    if (set < 3) continue;
                    ++count;
                    sumX += col;
                    sumY += row;
                    // Neighbours 200, 190, 0 and 210 give 600 / 3 = 200. A mean of positive values
                    // is at least 1, so the hole stays set for later pixels.
                    n[i] = static_cast<uint8_t>(sum / set);
                }
            }
            weight = count;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }

    bool accepted;
    if (checkCount) {
        accepted = minimum < count && count < maximum;
        if (!accepted) {
            if (rejected != nullptr) *rejected = static_cast<int>(count);
        } else if (minAspectPercent >= 1 && minAspectPercent <= 100) {
            // A box of 20 by 7 gives 35 percent. A refusal here leaves rejected at -1, unlike one
            // by count.
            const int aspect = std::min(bw, bh) * 100 / std::max(bw, bh);
            if (aspect < minAspectPercent) accepted = false;
        }
    } else {
        accepted = count >= 1;
        if (rejected != nullptr) *rejected = static_cast<int>(count);
    }
    if (!accepted) {
        x = y = 0;
        return 0;
    }
    x = static_cast<float>(static_cast<double>(sumX) / static_cast<double>(weight));
    y = static_cast<float>(static_cast<double>(sumY) / static_cast<double>(weight));
    return static_cast<int>(count);
}
