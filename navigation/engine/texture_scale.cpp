#include "navigation/engine/texture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/vector_clones.h"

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
        // Fixed-point shares that add up to exactly one (modulo 2^32, which is all the sums
        // below need).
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

using U16x4 = uint16_t __attribute__((vector_size(8)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

// One source row, widened to a 32-bit entry a byte, to the new width a pixel (four lanes) at a
// time. Each lane is a weighted sum of at most 255 * 65536 and keeps 8 bits of fraction; an
// opaque alpha stays opaque, as the shares add up to one.
template <size_t Taps>
[[gnu::always_inline]] inline void Across(const uint32_t* __restrict wide, uint16_t* __restrict out,
                                          const uint32_t* __restrict offset,
                                          const uint32_t* __restrict share, int newWidth,
                                          size_t taps) {
    const size_t count = Taps != 0 ? Taps : taps;
    for (int j = 0; j < newWidth; ++j, offset += count, share += count, out += 4) {
        U32x4 sum = {0, 0, 0, 0};
        for (size_t k = 0; k < count; ++k) {
            U32x4 p;
            std::memcpy(&p, wide + offset[k], sizeof p);
            sum += p * share[k];
        }
        const U16x4 value = __builtin_convertvector((sum + 128) >> 8, U16x4);
        std::memcpy(out, &value, sizeof value);
    }
}

}  // namespace

// Compiled for AVX2 and for the baseline, picked at load time: the baseline has no 32-bit
// vector multiply nor byte widening.
namespace texture_scale_kernels {

TQ_VECTOR_CLONES void Widen(const uint8_t* __restrict row,
                                                     uint32_t* __restrict wide, size_t count) {
    for (size_t c = 0; c < count; ++c) wide[c] = row[c];
}

TQ_VECTOR_CLONES void ScaleAcross(const uint32_t* wide, uint16_t* out,
                                                           const uint32_t* offset,
                                                           const uint32_t* share, int newWidth,
                                                           size_t taps) {
    // Growing or shrinking by less than half gives two or three taps: fixed counts unroll.
    if (taps == 2)
        Across<2>(wide, out, offset, share, newWidth, taps);
    else if (taps == 3)
        Across<3>(wide, out, offset, share, newWidth, taps);
    else
        Across<0>(wide, out, offset, share, newWidth, taps);
}

// An across row times its share (of 65536): at most 65280 * 65536, and the shares of an output
// row add up to one, so the sums fit 32 bits.
TQ_VECTOR_CLONES void WeighRow(const uint16_t* __restrict row,
                                                        uint32_t share, uint32_t* __restrict sum,
                                                        size_t count) {
    for (size_t c = 0; c < count; ++c) sum[c] = row[c] * share;
}

TQ_VECTOR_CLONES void AddWeighedRow(const uint16_t* __restrict row,
                                                             uint32_t share,
                                                             uint32_t* __restrict sum,
                                                             size_t count) {
    for (size_t c = 0; c < count; ++c) sum[c] += row[c] * share;
}

// The library works on 16-bit copies (v * 257) and keeps their high byte; v * 257 / 256 of the
// average does the same here. (sum >> 8) * 257 fits 32 bits and stays below 256 << 24.
TQ_VECTOR_CLONES void RowBytes(const uint32_t* __restrict sum,
                                                        uint8_t* __restrict out, size_t count) {
    for (size_t c = 0; c < count; ++c) out[c] = static_cast<uint8_t>(((sum[c] >> 8) * 257) >> 24);
}

}  // namespace texture_scale_kernels

TextureScale::TextureScale(int width, int height, int newWidth, int newHeight)
    : width_(width), newWidth_(newWidth) {
    std::vector<int> columnFirst;
    std::vector<Tap> columnTaps, rowTaps;
    AxisTaps(width, newWidth, width > newWidth, columnFirst, columnTaps);
    AxisTaps(height, newHeight, height > newHeight, rowFirst_, rowTaps);

    for (int j = 0; j < newWidth; ++j)
        columnTaps_ =
            std::max(columnTaps_, static_cast<size_t>(columnFirst[static_cast<size_t>(j) + 1] -
                                                      columnFirst[static_cast<size_t>(j)]));
    columnOffset_.assign(static_cast<size_t>(newWidth) * columnTaps_, 0);
    columnShare_.assign(columnOffset_.size(), 0);
    for (int j = 0; j < newWidth; ++j)
        for (int k = columnFirst[static_cast<size_t>(j)];
             k < columnFirst[static_cast<size_t>(j) + 1]; ++k) {
            const size_t slot = static_cast<size_t>(j) * columnTaps_ +
                                static_cast<size_t>(k - columnFirst[static_cast<size_t>(j)]);
            columnOffset_[slot] =
                static_cast<uint32_t>(columnTaps[static_cast<size_t>(k)].index) * 4;
            columnShare_[slot] = columnTaps[static_cast<size_t>(k)].weight;
        }

    for (const Tap& tap : rowTaps) {
        rowIndex_.push_back(tap.index);
        rowShare_.push_back(tap.weight);
    }
    for (int i = 0; i < newHeight; ++i)
        rowTapsMost_ = std::max(rowTapsMost_, rowFirst_[static_cast<size_t>(i) + 1] -
                                                  rowFirst_[static_cast<size_t>(i)]);
}

void TextureScale::ScaleRows(const RgbaRows& source, uint8_t* destination, int first,
                             int last) const {
    using namespace texture_scale_kernels;
    // Across, row by row as the rows down need them: the few most recent ones are kept (a box
    // spans at most `rowTapsMost_` rows, plus a wrapped one at either end), so the work stays in
    // the cache.
    const size_t across = static_cast<size_t>(newWidth_) * 4;
    const size_t kept = static_cast<size_t>(rowTapsMost_) + 2;
    const size_t sourceBytes = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> sourceRow(sourceBytes);
    std::vector<uint32_t> wide(sourceBytes);
    std::vector<uint16_t> rows(kept * across);
    std::vector<int> keptRow(kept, -1);
    std::vector<uint32_t> sum(across);
    size_t next = 0;
    auto acrossRow = [&](int y) -> const uint16_t* {
        for (size_t slot = 0; slot < kept; ++slot)
            if (keptRow[slot] == y) return rows.data() + slot * across;
        const size_t slot = next;
        next = (next + 1) % kept;
        keptRow[slot] = y;
        source.fetch(source.context, y, sourceRow.data());
        Widen(sourceRow.data(), wide.data(), sourceBytes);
        uint16_t* out = rows.data() + slot * across;
        ScaleAcross(wide.data(), out, columnOffset_.data(), columnShare_.data(), newWidth_,
                    columnTaps_);
        return out;
    };
    for (int i = first; i < last; ++i) {
        const int begin = rowFirst_[static_cast<size_t>(i)];
        const int end = rowFirst_[static_cast<size_t>(i) + 1];
        for (int k = begin; k < end; ++k) {
            const uint16_t* row = acrossRow(rowIndex_[static_cast<size_t>(k)]);
            if (k == begin)
                WeighRow(row, rowShare_[static_cast<size_t>(k)], sum.data(), across);
            else
                AddWeighedRow(row, rowShare_[static_cast<size_t>(k)], sum.data(), across);
        }
        RowBytes(sum.data(), destination + static_cast<size_t>(i) * across, across);
    }
}
