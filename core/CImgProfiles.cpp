// Single lines out of an image: the mean profile along a line (CImg::GetLineProfile), the row and
// the column through a point of the image turned about its centre (CImg::GetRotatedRowColumn),
// and projections over bands of such rows and columns (CImg::GetRotatedBandProfiles).
//
// The turned rows read the image itself: the marker value is read as 0 while sampling instead of
// being cleared in a copy, which gives the same values without copying the image for every line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "core/CImg.h"
#include "core/angles.h"
#include "core/image_rotation_conventions.h"
#include "core/turned_line_reach.h"

namespace {

// A line of samples: where the first lies in the source and how the position moves per sample.
struct Line {
    float x, y;
    float stepX, stepY;
    int32_t count;  // samples along the line
};

template <class T, class U, bool ClearMarker>
class RotatedLineSampler {
public:
    RotatedLineSampler(const CImg<T, U>& image, int samples)
        : image_(image), samples_(samples), pixels_(image.width / samples) {}

    // Writes line.count pixels of `samples` elements to out.
    void Sample(const Line& line, T* out, bool interpolate) const {
        if (interpolate && samples_ == 1)
            Bilinear(line, out);
        else if (samples_ == 1)
            Nearest(line, out, std::integral_constant<int, 1>{});
        else
            Nearest(line, out, samples_);
    }

    T Read(int32_t x, int32_t y) const { return Value(image_.rows[y][x]); }

    static T Value(T v) {
        if constexpr (ClearMarker)
            return v == kMarkerValue<T> ? T(0) : v;
        else
            return v;
    }

private:
    void Bilinear(Line line, T* out) const {
        const int32_t w = image_.width, h = image_.height;
        for (int32_t i = 0; i < line.count; ++i, line.x += line.stepX, line.y += line.stepY) {
            const auto ix = static_cast<int32_t>(line.x);
            const auto iy = static_cast<int32_t>(line.y);
            if (ix < 0 || ix >= w || iy < 0 || iy >= h) {
                out[i] = T(0);
            } else if (line.x < 0.0f || line.y < 0.0f || ix == w - 1 || iy == h - 1) {
                // The neighbours leave the image: the nearest pixel (see CImg::Rotate).
                out[i] = Read(std::clamp(RoundToPixel(line.x), 0, w - 1),
                              std::clamp(RoundToPixel(line.y), 0, h - 1));
            } else {
                const float fx = line.x - static_cast<float>(ix);
                const float fy = line.y - static_cast<float>(iy);
                const T* top = image_.rows[iy] + ix;
                const T* bottom = image_.rows[iy + 1] + ix;
                const float value = static_cast<float>(Value(top[0])) * (1.0f - fy) * (1.0f - fx) +
                                    static_cast<float>(Value(bottom[0])) * fy * (1.0f - fx) +
                                    static_cast<float>(Value(top[1])) * (1.0f - fy) * fx +
                                    static_cast<float>(Value(bottom[1])) * fy * fx;
                out[i] = static_cast<T>(value);
            }
        }
    }

    // `samples` is samples_, as an int or, for one sample, as a constant.
    template <class Samples>
    void Nearest(Line line, T* out, Samples samples) const {
        const int32_t h = image_.height;
        for (int32_t i = 0; i < line.count; ++i, line.x += line.stepX, line.y += line.stepY) {
            const int32_t ix = RoundToPixel(line.x);
            const int32_t iy = RoundToPixel(line.y);
            T* to = out + static_cast<std::ptrdiff_t>(i) * samples;
            if (ix >= 0 && ix < pixels_ && iy >= 0 && iy < h) {
                const T* from = image_.rows[iy] + static_cast<std::ptrdiff_t>(ix) * samples;
                for (int k = 0; k < samples; ++k) to[k] = Value(from[k]);
            } else {
                std::fill(to, to + samples, T(0));
            }
        }
    }

    const CImg<T, U>& image_;
    int samples_;
    int32_t pixels_;
};

// The line through (x, y) of the image turned by `degrees` about (cx, cy), in the direction
// (cos, -sin) of the turn; its sample i lies at distance i - origin from the foot of the
// perpendicular from the centre.
Line TurnedLine(double degrees, int x, int y, float cx, float cy, float origin, int32_t count) {
    const float theta = static_cast<float>(degrees * kPi / 180.0);
    const float sine = std::sin(theta), cosine = std::cos(theta);
    const float offset =
        (static_cast<float>(x) - cx) * sine + (static_cast<float>(y) - cy) * cosine;
    return {cx + offset * sine + (0.0f - origin) * cosine,
            cy + offset * cosine - (0.0f - origin) * sine, cosine, -sine, count};
}

template <class T, class U, bool ClearMarker>
void RotatedRowColumn(const CImg<T, U>& image, double angle, int x, int y, T* rowOut, T* columnOut,
                      bool interpolate, int samples) {
    const RotatedLineSampler<T, U, ClearMarker> sampler(image, samples);
    const int32_t n = image.width / samples, h = image.height;
    if (angle < 0.001 || angle > 360.0 - 0.001) {
        if (rowOut != nullptr) {
            for (int32_t j = 0; j < image.width; ++j) rowOut[j] = sampler.Read(j, y);
        }
        if (columnOut != nullptr) {
            for (int32_t i = 0; i < h; ++i)
                for (int k = 0; k < samples; ++k)
                    columnOut[static_cast<std::ptrdiff_t>(i) * samples + k] =
                        sampler.Read(x * samples + k, i);
        }
        return;
    }
    const float cx = ImageCentre(n), cy = ImageCentre(h);
    if (rowOut != nullptr) {
        sampler.Sample(TurnedLine(angle, x, y, cx, cy, cx, n), rowOut, interpolate);
        std::fill(rowOut + static_cast<std::ptrdiff_t>(n) * samples, rowOut + image.width, T(0));
    }
    if (columnOut != nullptr)
        sampler.Sample(TurnedLine(angle + 270.0, x, y, cx, cy, cy, h), columnOut, interpolate);
}

// The pixels within `margin` of positions first ... last, inside [0, limit).
PixelSpan SpanOf(float first, float last, int32_t limit) {
    // Two for the running sums' rounding, one for the interpolation's second neighbour.
    constexpr float kMargin = 3.0f;
    const float low = std::min(first, last) - kMargin, high = std::max(first, last) + kMargin;
    PixelSpan span;
    if (high < 0.0f || low > static_cast<float>(limit)) return span;
    span.first = std::max(0, static_cast<int32_t>(std::max(low, 0.0f)));
    span.last =
        std::min(limit - 1, static_cast<int32_t>(std::min(high, static_cast<float>(limit))));
    return span;
}

// The band [start, end) of `width` lines centred on `centre` within [0, limit).
std::pair<int, int> Band(int centre, int width, int limit) {
    int start = centre - width / 2, end = start + width;
    if (start < 0) {
        start = 0;
        end = std::min(2 * centre + 1, limit);
    }
    if (end > limit) {
        start = std::max(0, 2 * centre - limit);
        end = limit;
    }
    return {start, end};
}

// Folds lines into `out` (size elements): element-wise maximum (1), minimum (2) or mean.
template <class T>
class Projection {
public:
    Projection(T* out, size_t size, unsigned int kind) : out_(out), size_(size), kind_(kind) {
        std::fill(out, out + size, T(0));
        if (kind != 1 && kind != 2) sums_.assign(size, 0.0f);
    }

    void Add(const T* line) {
        if (kind_ == 1 || kind_ == 2) {
            if (lines_ == 0)
                std::copy(line, line + size_, out_);
            else if (kind_ == 1)
                for (size_t k = 0; k < size_; ++k) out_[k] = std::max(out_[k], line[k]);
            else
                for (size_t k = 0; k < size_; ++k) out_[k] = std::min(out_[k], line[k]);
        } else {
            for (size_t k = 0; k < size_; ++k) sums_[k] += static_cast<float>(line[k]);
        }
        ++lines_;
    }

    void Finish() {
        if (kind_ == 1 || kind_ == 2 || lines_ == 0) return;
        for (size_t k = 0; k < size_; ++k)
            out_[k] = static_cast<T>(sums_[k] / static_cast<float>(lines_) + 0.5f);
    }

private:
    T* out_;
    size_t size_;
    unsigned int kind_;
    std::vector<float> sums_;
    int lines_ = 0;
};

}  // namespace

TurnedLineReach RotatedLineReach(double angle, int x, int y, int32_t pixels, int32_t height,
                                 bool column) {
    angle = NormalizeDegrees(angle);
    TurnedLineReach reach;
    if (pixels <= 0 || height <= 0) return reach;
    if (angle < 0.001 || angle > 360.0 - 0.001) {
        // Read as it lies (see RotatedRowColumn).
        reach.rows = column ? PixelSpan{0, height - 1} : PixelSpan{y, y};
        reach.columns = column ? PixelSpan{x, x} : PixelSpan{0, pixels - 1};
        return reach;
    }
    const float cx = ImageCentre(pixels), cy = ImageCentre(height);
    const int32_t count = column ? height : pixels;
    const Line line = column ? TurnedLine(angle + 270.0, x, y, cx, cy, cy, count)
                             : TurnedLine(angle, x, y, cx, cy, cx, count);
    const auto steps = static_cast<float>(count - 1);
    reach.columns = SpanOf(line.x, line.x + steps * line.stepX, pixels);
    reach.rows = SpanOf(line.y, line.y + steps * line.stepY, height);
    return reach;
}

template <class T, class U>
int CImg<T, U>::GetLineProfile(const POINT* first, const POINT* second, float* out,
                               unsigned int halfWidth, int interpolate, float aspect, int* count,
                               int samples, int channel) const {
    if (rows == nullptr || width < 1 || height < 1 || first == nullptr || second == nullptr)
        return 0;
    // With two samples per pixel a third element (channel 3, or the mean of three) would be read
    // from the next pixel, past the row's end for the last one.
    const bool threeElements = channel < 1 || channel > 3 || channel == 3;
    if (samples < 1 || (samples == 2 && threeElements)) return 0;
    // A pixel without a positive, finite height would send the walk left of the rows or turn an
    // infinite difference into an integer.
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) return 0;
    const int32_t n = width / samples;

    // A difference beyond the integers, scaled or not, or a line longer than a count can say,
    // is no line through an image.
    const int64_t wideDx = int64_t{second->x} - first->x, wideDy = int64_t{second->y} - first->y;
    if (wideDx != static_cast<int>(wideDx) || wideDy != static_cast<int>(wideDy)) return 0;
    int dx = static_cast<int>(wideDx), dy = static_cast<int>(wideDy);
    const float scaled =
        aspect >= 1.0f ? static_cast<float>(dy) * aspect : static_cast<float>(dx) / aspect;
    if (!(std::fabs(scaled) < 2147483648.0f)) return 0;
    (aspect >= 1.0f ? dy : dx) = static_cast<int>(scaled);
    const double length = std::sqrt(static_cast<double>(int64_t{dx} * dx + int64_t{dy} * dy));
    if (!(length < 2147483648.0)) return 0;
    const int total = static_cast<int>(length);
    if (total < 2) return 0;
    if (count != nullptr) *count = total;
    if (out == nullptr) return count != nullptr ? 1 : 0;

    std::vector<int> hits;
    try {
        hits.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::fill(out, out + total, 0.0f);
    auto value = [&](int32_t column, int32_t row) -> float {
        const T* pixel = rows[row] + static_cast<std::ptrdiff_t>(column) * samples;
        if (samples == 1) return static_cast<float>(pixel[0]);
        if (channel >= 1 && channel <= 3) return static_cast<float>(pixel[channel - 1]);
        return static_cast<float>((int{pixel[0]} + int{pixel[1]} + int{pixel[2]}) / 3);
    };
    const double ux = dx / length, uy = dy / length;
    const unsigned int lines = 2 * halfWidth + 1;
    for (unsigned int k = 0; k < lines; ++k) {
        const int o = (k % 2 == 1) ? -static_cast<int>((k + 1) / 2) : static_cast<int>((k + 1) / 2);
        auto x = static_cast<float>(first->x - o * uy);
        auto y = static_cast<float>(first->y + o * ux);
        for (int j = 0; j < total;
             ++j, x = static_cast<float>(x + ux), y = static_cast<float>(y + uy)) {
            if (x < 0.0f || y < 0.0f) continue;
            const float c = aspect >= 1.0f ? x : x * aspect;
            const float r = aspect >= 1.0f ? y / aspect : y;
            if (interpolate == 0) {
                const auto column = static_cast<int32_t>(c + 0.5f);
                const auto row = static_cast<int32_t>(r + 0.5f);
                if (column < n && row < height) {
                    out[j] += value(column, row);
                    ++hits[j];
                }
                continue;
            }
            const auto column = static_cast<int32_t>(c);
            const auto row = static_cast<int32_t>(r);
            if (column >= n || row >= height) continue;
            const float fx = c - static_cast<float>(column), fy = r - static_cast<float>(row);
            const bool right = column + 1 < n, below = row + 1 < height;
            const float p00 = value(column, row);
            const float p01 = right ? value(column + 1, row) : 0.0f;
            const float p10 = below ? value(column, row + 1) : 0.0f;
            const float p11 = right && below ? value(column + 1, row + 1) : 0.0f;
            out[j] += (1.0f - fy) * (1.0f - fx) * p00 + (1.0f - fy) * fx * p01 + fy * fx * p11 +
                      fy * (1.0f - fx) * p10;
            ++hits[j];
        }
    }
    for (int j = 0; j < total; ++j)
        if (hits[j] != 0) out[j] /= static_cast<float>(hits[j]);
    return 1;
}

template <class T, class U>
int CImg<T, U>::GetRotatedRowColumn(double angle, int x, int y, T* rowOut, T* columnOut,
                                    int interpolate, unsigned char samples,
                                    bool clearMarker) const {
    angle = NormalizeDegrees(angle);
    // A row outside the image or a negative column would be read outside it.
    if (rows == nullptr || width <= 0 || height <= 0 || samples == 0 || x < 0 || y < 0 ||
        y >= height || int64_t{samples} * (int64_t{x} + 1) > width)
        return 0;
    if (clearMarker && samples == 1 && kHasMarker<T>)
        RotatedRowColumn<T, U, true>(*this, angle, x, y, rowOut, columnOut, interpolate != 0,
                                     samples);
    else
        RotatedRowColumn<T, U, false>(*this, angle, x, y, rowOut, columnOut, interpolate != 0,
                                      samples);
    return 1;
}

template <class T, class U>
int CImg<T, U>::GetRotatedBandProfiles(double angle, int x, int y, T* rowOut, T* columnOut,
                                       int interpolate, unsigned char samples, bool clearMarker,
                                       int bandWidth, unsigned int projection) const {
    if (rows == nullptr || width <= 0 || height <= 0 || samples == 0 || bandWidth < 1) return 0;
    try {
        if (rowOut != nullptr) {
            const auto [start, end] = Band(y, bandWidth, height);
            if (start >= end) return 0;
            std::vector<T> line(static_cast<size_t>(width));
            Projection<T> fold(rowOut, line.size(), projection);
            for (int r = start; r < end; ++r) {
                if (!GetRotatedRowColumn(angle, x, r, line.data(), nullptr, interpolate, samples,
                                         clearMarker))
                    return 0;
                fold.Add(line.data());
            }
            fold.Finish();
        }
        if (columnOut != nullptr) {
            const auto [start, end] = Band(x, bandWidth, width / samples);
            if (start >= end) return 0;
            std::vector<T> line(static_cast<size_t>(height) * samples);
            Projection<T> fold(columnOut, line.size(), projection);
            for (int c = start; c < end; ++c) {
                if (!GetRotatedRowColumn(angle, c, y, nullptr, line.data(), interpolate, samples,
                                         clearMarker))
                    return 0;
                fold.Add(line.data());
            }
            fold.Finish();
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

#define TQ_PROFILES(T, U)                                                                          \
    template int CImg<T, U>::GetLineProfile(const POINT*, const POINT*, float*, unsigned int, int, \
                                            float, int*, int, int) const;                          \
    template int CImg<T, U>::GetRotatedRowColumn(double, int, int, T*, T*, int, unsigned char,     \
                                                 bool) const;                                      \
    template int CImg<T, U>::GetRotatedBandProfiles(double, int, int, T*, T*, int, unsigned char,  \
                                                    bool, int, unsigned int) const;
TQ_PROFILES(unsigned char, unsigned short)
TQ_PROFILES(unsigned char, float)
TQ_PROFILES(unsigned short, uint32_t)
TQ_PROFILES(unsigned short, float)
#undef TQ_PROFILES
