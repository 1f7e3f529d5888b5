#include "navigation/engine/texture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <future>
#include <memory>
#include <vector>

namespace {

constexpr int kWeightBits = 16;
constexpr uint32_t kWeightOne = 1u << kWeightBits;

struct Tap {
    int index;
    uint32_t weight;  // of kWeightOne
};

// The source pixels under output pixel i along one axis and their shares: a box centred at
// (i + 0.5) * conv, conv wide when shrinking and 1 wide when growing, wrapped at the ends, as
// the library walks it.
void AxisTaps(int in, int out, bool boxIsConv, std::vector<int>& first, std::vector<Tap>& taps) {
    const float conv = static_cast<float>(in) / static_cast<float>(out);
    const float half = boxIsConv ? conv / 2 : 0.5f;
    first.assign(static_cast<size_t>(out) + 1, 0);
    taps.clear();
    std::vector<float> shares;
    for (int i = 0; i < out; ++i) {
        const float centre = conv * (static_cast<float>(i) + 0.5f);
        const float low = centre - half, high = centre + half;
        shares.clear();
        const size_t start = taps.size();
        float total = 0.0f;
        float x = low;
        int xint = static_cast<int>(std::floor(x));
        while (x < high) {
            const float share = std::min(high, static_cast<float>(xint + 1)) - x;
            taps.push_back({((xint % in) + in) % in, 0});
            shares.push_back(share);
            total += share;
            ++xint;
            x = static_cast<float>(xint);
        }
        // Fixed-point shares that add up to exactly one.
        uint32_t given = 0;
        for (size_t k = 0; k < shares.size(); ++k) {
            const uint32_t w = static_cast<uint32_t>(shares[k] / total * kWeightOne + 0.5f);
            taps[start + k].weight = w;
            given += w;
        }
        if (!shares.empty()) taps[start].weight += kWeightOne - given;
        first[static_cast<size_t>(i) + 1] = static_cast<int>(taps.size());
    }
}

// One source row to the new width; Taps is the tap count when fixed, else 0 and `taps` counts.
template <size_t Taps>
void ScaleRow(const uint8_t* row, uint16_t* out, const uint32_t* offset, const uint32_t* share,
              int newWidth, size_t taps) {
    const size_t count = Taps != 0 ? Taps : taps;
    if constexpr (Taps == 2) {
        // Two shares add up to one: a single product per channel.
        for (int j = 0; j < newWidth; ++j, offset += 2, share += 2, out += 3) {
            const uint8_t* p = row + offset[0];
            const uint8_t* q = row + offset[1];
            const int32_t w = static_cast<int32_t>(share[0]);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint16_t>(
                    (static_cast<int32_t>(q[c]) * 65536 + (p[c] - q[c]) * w + 128) >> 8);
        }
        return;
    }
    for (int j = 0; j < newWidth; ++j, offset += count, share += count, out += 3) {
        uint32_t r = 0, g = 0, b = 0;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t* p = row + offset[k];
            r += p[0] * share[k];
            g += p[1] * share[k];
            b += p[2] * share[k];
        }
        out[0] = static_cast<uint16_t>((r + 128) >> 8);
        out[1] = static_cast<uint16_t>((g + 128) >> 8);
        out[2] = static_cast<uint16_t>((b + 128) >> 8);
    }
}

}  // namespace

void ScaleRgbImage(const uint8_t* source, int width, int height, uint8_t* destination,
                   int newWidth, int newHeight) {
    std::vector<int> columnFirst, rowFirst;
    std::vector<Tap> columnTaps, rowTaps;
    AxisTaps(width, newWidth, width > newWidth, columnFirst, columnTaps);
    AxisTaps(height, newHeight, height > newHeight, rowFirst, rowTaps);

    // Every column gets the same number of taps (zero shares fill the short ones), byte offsets
    // and shares apart, so the loop across a row runs without branches.
    size_t taps = 1;
    for (int j = 0; j < newWidth; ++j)
        taps = std::max(taps, static_cast<size_t>(columnFirst[static_cast<size_t>(j) + 1] -
                                                  columnFirst[static_cast<size_t>(j)]));
    std::vector<uint32_t> offset(static_cast<size_t>(newWidth) * taps, 0);
    std::vector<uint32_t> share(offset.size(), 0);
    for (int j = 0; j < newWidth; ++j)
        for (int k = columnFirst[static_cast<size_t>(j)]; k < columnFirst[static_cast<size_t>(j) + 1];
             ++k) {
            const size_t slot = static_cast<size_t>(j) * taps +
                                static_cast<size_t>(k - columnFirst[static_cast<size_t>(j)]);
            offset[slot] = static_cast<uint32_t>(columnTaps[static_cast<size_t>(k)].index) * 3;
            share[slot] = columnTaps[static_cast<size_t>(k)].weight;
        }

    // Across, row by row as the rows down need them: the few most recent ones are kept (a box
    // spans at most `rowTapsMost` rows, plus a wrapped one at either end), so the work stays in
    // the cache and nothing as large as the picture is allocated.
    const size_t across = static_cast<size_t>(newWidth) * 3;
    int rowTapsMost = 1;
    for (int i = 0; i < newHeight; ++i)
        rowTapsMost = std::max(rowTapsMost, rowFirst[static_cast<size_t>(i) + 1] -
                                                rowFirst[static_cast<size_t>(i)]);
    const size_t kept = static_cast<size_t>(rowTapsMost) + 2;

    // Down: each new row from the rows under it. An average of at most 255 * 256 weighted by
    // shares adding up to 65536 fits 32 bits. The library works on 16-bit copies (v * 257) and
    // keeps their high byte; v * 257 / 256 of the average does the same here, and
    // (sum >> 8) * 257 still fits 32 bits.
    auto scaleRows = [&](int begin, int end) {
        std::unique_ptr<uint16_t[]> rows(new uint16_t[kept * across]);
        std::vector<int> keptRow(kept, -1);
        size_t next = 0;
        auto acrossRow = [&](int y) -> const uint16_t* {
            for (size_t slot = 0; slot < kept; ++slot)
                if (keptRow[slot] == y) return rows.get() + slot * across;
            const size_t slot = next;
            next = (next + 1) % kept;
            keptRow[slot] = y;
            const uint8_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
            uint16_t* out = rows.get() + slot * across;
            // Growing or shrinking by less than half gives two or three taps: fixed counts
            // unroll.
            if (taps == 2)
                ScaleRow<2>(row, out, offset.data(), share.data(), newWidth, taps);
            else if (taps == 3)
                ScaleRow<3>(row, out, offset.data(), share.data(), newWidth, taps);
            else
                ScaleRow<0>(row, out, offset.data(), share.data(), newWidth, taps);
            return out;
        };
        std::vector<uint32_t> sum(across);
        for (int i = begin; i < end; ++i) {
            std::fill(sum.begin(), sum.end(), 0u);
            for (int k = rowFirst[static_cast<size_t>(i)];
                 k < rowFirst[static_cast<size_t>(i) + 1]; ++k) {
                const uint32_t w = rowTaps[static_cast<size_t>(k)].weight;
                const uint16_t* row = acrossRow(rowTaps[static_cast<size_t>(k)].index);
                for (size_t c = 0; c < across; ++c) sum[c] += row[c] * w;
            }
            uint8_t* out = destination + static_cast<size_t>(i) * across;
            for (size_t c = 0; c < across; ++c) {
                const uint32_t scaled = ((sum[c] >> 8) * 257) >> 24;
                out[c] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
            }
        }
    };
    // A large picture is done in two halves at once.
    if (static_cast<int64_t>(newWidth) * newHeight < (int64_t{1} << 18)) {
        scaleRows(0, newHeight);
        return;
    }
    std::future<void> upper = std::async(std::launch::async, scaleRows, 0, newHeight / 2);
    scaleRows(newHeight / 2, newHeight);
    upper.get();
}
