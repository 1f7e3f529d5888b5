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

// Adds N stored rows into the column sums (or starts them, when `fresh`), each row's bytes looked
// up in its own table of weighed colours: all N rows are summed in a register per column, so the
// sums are read and written once per N rows and no pixel needs a multiply. Left scalar: vectors
// would have to gather the table entries one by one and cost more than they save.
template <int N>
[[gnu::optimize("no-tree-vectorize")]] void AddRows(uint64_t* __restrict sums, bool fresh,
                                                    const uint8_t* const* rows,
                                                    const uint64_t* const* tables, int32_t width) {
    const uint8_t* __restrict r[N];
    const uint64_t* __restrict t[N];
    for (int k = 0; k < N; ++k) {
        r[k] = rows[k];
        t[k] = tables[k];
    }
    for (int32_t x = 0; x < width; ++x) {
        uint64_t v = fresh ? 0 : sums[x];
        for (int k = 0; k < N; ++k) v += t[k][r[k][x]];
        sums[x] = v;
    }
}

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
        // The sums stay below 2^63: taken as signed, each becomes a double in one instruction.
        const auto average = [perArea](uint64_t channel) {
            return static_cast<int>(static_cast<double>(static_cast<int64_t>(channel)) * perArea +
                                    0.5);
        };
        out[t] = qRgb(average(sum.r), average(sum.g), average(sum.b));
    }
}

}  // namespace

void ShrinkInto(int bitCount, const uint8_t* bits, uint32_t stride, const IndexColors& colors,
                const QRect& source, QImage& picture) {
    const QSize size = picture.size();
    // Taken once here: the bands must not detach the picture from their threads.
    uchar* const out = picture.bits();
    const qsizetype outStride = picture.bytesPerLine();
    thread_local AxisSpans keptX, keptY;
    const AxisSpans& xs = SpansOf(keptX, source.width(), size.width());
    const AxisSpans& ys = SpansOf(keptY, source.height(), size.height());
    std::array<uint64_t, 256> spreadColors, wholeTable;
    for (size_t i = 0; i < spreadColors.size(); ++i) {
        spreadColors[i] = Spread(colors[i]);
        wholeTable[i] = static_cast<uint64_t>(ys.target) * spreadColors[i];
    }
    const int32_t width = source.width(), left = source.left();
    const double perArea = 1.0 / (double(source.width()) * double(source.height()));

    // Bands of target rows, each summing its own source rows into columns of its own.
    const auto band = [&](int firstRow, int endRow) {
        std::vector<uint64_t> columns(static_cast<size_t>(width));
        std::array<uint64_t, 256> firstTable, lastTable;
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
                // The rows a target row covers in full weigh `ys.target` units each; only its
                // first and last rows need tables of their own.
                for (size_t i = 0; i < 256; ++i) firstTable[i] = s.firstShare * spread[i];
                if (s.count > 1)
                    for (size_t i = 0; i < 256; ++i) lastTable[i] = s.lastShare * spread[i];
                const uint8_t* rows[4];
                const uint64_t* tables[4];
                for (int32_t k = 0; k < s.count;) {
                    const int32_t n = std::min<int32_t>(4, s.count - k);
                    for (int32_t j = 0; j < n; ++j, ++k) {
                        rows[j] = rowOf(k) + left;
                        tables[j] = k == 0             ? firstTable.data()
                                    : k == s.count - 1 ? lastTable.data()
                                                       : wholeTable.data();
                    }
                    const bool fresh = k == n;
                    switch (n) {
                    case 4:
                        AddRows<4>(sums, fresh, rows, tables, width);
                        break;
                    case 3:
                        AddRows<3>(sums, fresh, rows, tables, width);
                        break;
                    case 2:
                        AddRows<2>(sums, fresh, rows, tables, width);
                        break;
                    default:
                        AddRows<1>(sums, fresh, rows, tables, width);
                        break;
                    }
                }
            } else {
                std::fill(columns.begin(), columns.end(), 0);
                for (int32_t k = 0; k < s.count; ++k) {
                    ConvertRow(rowOf(k), converted.data(), left, width, bitCount, colors);
                    const uint64_t share = shareOf(k);
                    for (int32_t x = 0; x < width; ++x) sums[x] += share * Spread(converted[x]);
                }
            }
            EmitRow(sums, xs, perArea, reinterpret_cast<QRgb*>(out + ty * outStride));
        }
    };
    BandPool::Shared().Run(size.height(), 8, band);
}
