#include "display/dib_shrink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/band_pool.h"

namespace {

// Along one axis a source pixel is `target` units wide and a target pixel `source` units, so
// target pixel t covers units [t * source, (t + 1) * source) and every share is a whole number.
struct Span {
    int32_t first = 0;        // the first source pixel it touches
    int32_t count = 0;        // how many it touches
    uint32_t firstShare = 0;  // units of the first; the last's when count > 1; whole ones between
    uint32_t lastShare = 0;
};

struct AxisSpans {
    int32_t source = 0;
    int32_t target = 0;
    std::vector<Span> spans;
};

// The spans of one axis, kept while the zoom stays (a drag redraws at one zoom again and again).
const AxisSpans& SpansOf(AxisSpans& kept, int32_t source, int32_t target) {
    if (kept.source == source && kept.target == target) return kept;
    kept.source = source;
    kept.target = target;
    kept.spans.resize(static_cast<size_t>(target));
    for (int32_t t = 0; t < target; ++t) {
        const int64_t begin = int64_t{t} * source, end = begin + source;
        Span& s = kept.spans[static_cast<size_t>(t)];
        s.first = static_cast<int32_t>(begin / target);
        const auto last = static_cast<int32_t>((end - 1) / target);
        s.count = last - s.first + 1;
        s.firstShare =
            static_cast<uint32_t>(std::min<int64_t>(int64_t{s.first + 1} * target, end) - begin);
        s.lastShare = static_cast<uint32_t>(end - int64_t{last} * target);
    }
    return kept;
}

// A colour spread into three 21-bit lanes (blue, green, red from the bottom), so one 64-bit
// multiply-add weighs and sums all three channels. A lane holds 255 x 8223 units at most.
constexpr int kLaneBits = 21;
constexpr uint64_t kLane = (uint64_t{1} << kLaneBits) - 1;

inline uint64_t Spread(QRgb c) {
    return (c & 0xFFu) | (uint64_t{c & 0xFF00u} << (kLaneBits - 8)) |
           (uint64_t{c & 0xFF0000u} << (2 * kLaneBits - 16));
}

struct Channels {
    uint64_t b = 0, g = 0, r = 0;
    void Add(uint64_t lanes, uint64_t share) {
        b += share * (lanes & kLane);
        g += share * ((lanes >> kLaneBits) & kLane);
        r += share * (lanes >> (2 * kLaneBits));
    }
};

// One target row from the column sums of its source rows: each target pixel's columns weighed
// by their shares, divided by the units of its area.
void EmitRow(const uint64_t* columns, const AxisSpans& xs, double perArea, QRgb* out) {
    const uint64_t whole = static_cast<uint64_t>(xs.target);
    for (int32_t t = 0; t < xs.target; ++t) {
        const Span& s = xs.spans[static_cast<size_t>(t)];
        Channels sum, inner;
        sum.Add(columns[s.first], s.firstShare);
        if (s.count > 1) sum.Add(columns[s.first + s.count - 1], s.lastShare);
        for (int32_t i = s.first + 1; i < s.first + s.count - 1; ++i) inner.Add(columns[i], 1);
        sum.b += whole * inner.b;
        sum.g += whole * inner.g;
        sum.r += whole * inner.r;
        out[t] = qRgb(static_cast<int>(static_cast<double>(sum.r) * perArea + 0.5),
                      static_cast<int>(static_cast<double>(sum.g) * perArea + 0.5),
                      static_cast<int>(static_cast<double>(sum.b) * perArea + 0.5));
    }
}

}  // namespace

QImage ShrunkPicture(int bitCount, const uint8_t* bits, uint32_t stride, const IndexColors& colors,
                     const QRect& source, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    thread_local AxisSpans keptX, keptY;
    const AxisSpans& xs = SpansOf(keptX, source.width(), size.width());
    const AxisSpans& ys = SpansOf(keptY, source.height(), size.height());
    std::array<uint64_t, 256> spreadColors;
    for (size_t i = 0; i < spreadColors.size(); ++i) spreadColors[i] = Spread(colors[i]);
    const int32_t width = source.width(), left = source.left();
    const double perArea = 1.0 / (double(source.width()) * double(source.height()));

    // Bands of target rows, each summing its own source rows into columns of its own. 8-bit rows
    // go two at a time (one store of the sums for two pixels read).
    const auto band = [&](int firstRow, int endRow) {
        std::vector<uint64_t> columns(static_cast<size_t>(width));
        std::vector<QRgb> converted(bitCount == 8 ? 0 : static_cast<size_t>(width));
        uint64_t* __restrict sums = columns.data();
        const uint64_t* __restrict spread = spreadColors.data();
        for (int ty = firstRow; ty < endRow; ++ty) {
            const Span& s = ys.spans[static_cast<size_t>(ty)];
            const auto shareOf = [&](int32_t k) -> uint64_t {
                return k == 0             ? s.firstShare
                       : k == s.count - 1 ? s.lastShare
                                          : static_cast<uint64_t>(ys.target);
            };
            // Picture row y (from the top) is stored row bottom - y.
            const auto rowOf = [&](int32_t k) {
                return bits + static_cast<size_t>(source.bottom() - (s.first + k)) * stride;
            };
            if (bitCount == 8) {
                int32_t k = 0;
                for (; k + 1 < s.count; k += 2) {
                    const uint8_t* __restrict a = rowOf(k) + left;
                    const uint8_t* __restrict b = rowOf(k + 1) + left;
                    const uint64_t shareA = shareOf(k), shareB = shareOf(k + 1);
                    if (k == 0)
                        for (int32_t x = 0; x < width; ++x)
                            sums[x] = shareA * spread[a[x]] + shareB * spread[b[x]];
                    else
                        for (int32_t x = 0; x < width; ++x)
                            sums[x] += shareA * spread[a[x]] + shareB * spread[b[x]];
                }
                if (k < s.count) {
                    const uint8_t* __restrict a = rowOf(k) + left;
                    const uint64_t share = shareOf(k);
                    if (k == 0)
                        for (int32_t x = 0; x < width; ++x) sums[x] = share * spread[a[x]];
                    else
                        for (int32_t x = 0; x < width; ++x) sums[x] += share * spread[a[x]];
                }
            } else {
                std::fill(columns.begin(), columns.end(), 0);
                for (int32_t k = 0; k < s.count; ++k) {
                    ConvertRow(rowOf(k), converted.data(), left, width, bitCount, colors);
                    const uint64_t share = shareOf(k);
                    for (int32_t x = 0; x < width; ++x) sums[x] += share * Spread(converted[x]);
                }
            }
            EmitRow(sums, xs, perArea, reinterpret_cast<QRgb*>(picture.scanLine(ty)));
        }
    };
    BandPool::Shared().Run(size.height(), 8, band);
    return picture;
}
