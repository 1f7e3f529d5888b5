// The smoothing filters of CImg: box-car mean, median and Gaussian, for 8-bit and 16-bit images.
// Windows of the common sizes run through the vectorised row loops of smoothing_kernels; other
// windows take the direct per-pixel definition. Both give the same values.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CImg.h"
#include "core/quick_select.h"
#include "core/smoothing_kernels.h"

namespace {

enum class Border {
    Zero,       // zeros around the image
    Replicate,  // the edge pixel repeated
    Mirror,     // columns reflected with the edge repeated; rows above reflected about row 0,
                // rows below with the edge row repeated
};

// The image column or row that working position i (relative to the image) shows. Images smaller
// than the border reflect as far as they reach and repeat their last pixel beyond; the
// definition alone would read outside them.
int MapColumn(int64_t i, int size, Border border) {
    if (border == Border::Mirror) i = i < 0 ? -1 - i : i >= size ? 2 * int64_t{size} - 1 - i : i;
    return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
}

int MapRow(int64_t i, int size, Border border) {
    if (border == Border::Mirror) i = i < 0 ? -i : i >= size ? 2 * int64_t{size} - 1 - i : i;
    return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
}

// The working image of a filter, (width + 2 padX) x (height + 2 padY) with the image at
// (padX, padY) and a border around it, streamed a few rows at a time: each working row is made
// from the original image rows when a window first reaches it, and each output row goes back
// into the image only once no later window reads the image row it replaces. Windows reach at
// most `reach` image rows above and below their output row, so output rows wait `reach` rows.
// The filter thus reads original values only, with a few rows of memory instead of a whole copy.
template <class T>
class RowWindow {
public:
    // slots: working rows the filter needs at once.
    RowWindow(CImg<T, float>& image, int padX, int padY, Border border, int slots, int reach,
              int outX0, int outX1)
        : image_(image),
          padX_(padX),
          padY_(padY),
          border_(border),
          reach_(reach),
          x0_(outX0),
          columns_(static_cast<size_t>(image.width) + 2 * static_cast<size_t>(padX)),
          slots_(slots),
          outColumns_(static_cast<size_t>(outX1 - outX0)) {
        try {
            working_.resize(columns_ * static_cast<size_t>(slots_));
            output_.resize(outColumns_ * static_cast<size_t>(reach_ + 1));
        } catch (const std::exception&) {
            working_.clear();
            output_.clear();
        }
    }

    bool Ready() const { return !working_.empty() && !output_.empty(); }

    // Working row r (0 = the first row of the top border); rows are made in increasing order.
    const T* Row(int r) {
        while (built_ <= r) Build(built_++);
        return &working_[static_cast<size_t>(r % slots_) * columns_];
    }

    // The buffer for output row y, columns outX0.. ; written back by Commit.
    T* Output(int y) { return &output_[static_cast<size_t>(y % (reach_ + 1)) * outColumns_]; }

    // Output row y is complete: rows that no window reads any more go back into the image.
    void Commit(int y) {
        if (pending_ < 0) pending_ = y;
        for (; pending_ <= y - reach_; ++pending_) WriteBack(pending_);
    }

    void Finish(int lastRow) {
        if (pending_ < 0) return;
        for (; pending_ <= lastRow; ++pending_) WriteBack(pending_);
    }

private:
    void Build(int r) {
        T* dst = &working_[static_cast<size_t>(r % slots_) * columns_];
        const int64_t iy = int64_t{r} - padY_;
        const int w = image_.width;
        if (border_ == Border::Zero && (iy < 0 || iy >= image_.height)) {
            std::fill(dst, dst + columns_, T{0});
            return;
        }
        const T* src = image_.rows[MapRow(iy, image_.height, border_)];
        std::copy(src, src + w, dst + padX_);
        for (int x = 0; x < padX_; ++x) {
            if (border_ == Border::Zero) {
                dst[x] = dst[padX_ + w + x] = 0;
            } else {
                dst[x] = src[MapColumn(int64_t{x} - padX_, w, border_)];
                dst[padX_ + w + x] = src[MapColumn(int64_t{w} + x, w, border_)];
            }
        }
    }

    void WriteBack(int y) {
        const T* out = Output(y);
        std::copy(out, out + outColumns_, image_.rows[y] + x0_);
    }

    CImg<T, float>& image_;
    const int padX_, padY_;
    const Border border_;
    const int reach_, x0_;
    const size_t columns_;
    const int slots_;
    const size_t outColumns_;
    std::vector<T> working_, output_;
    int built_ = 0;
    int pending_ = -1;
};

// size + 2 pad fits an int.
bool PaddedFits(int size, int pad) {
    return size + 2 * int64_t{pad} <= std::numeric_limits<int32_t>::max();
}

template <class T>
T MaxOf(const T* row, int count) {
    T m = 0;
    for (int x = 0; x < count; ++x) m = std::max(m, row[x]);
    return m;
}

}  // namespace

template <class T, class U>
CImg<T, U>& CImg<T, U>::Smooth(int type, int n) {
    if (rows == nullptr || width == 0 || height == 0) return *this;
    switch (type) {
    case 0:
        if (n != 0) BoxCar(n, 0, 0);
        break;
    case 1:
        if (n != 0) MedianFilter(n, n, 0, 9999, 9999, 0, 0);
        break;
    case 2:
        Gauss(100, 0);
        break;
    case 3:
        Gauss(101, 0);
        break;
    default:
        break;
    }
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::BoxCar(int n, int extendBorder, int horizontalOnly) {
    if (rows == nullptr || width <= 0 || height <= 0 || n <= 0 || !PaddedFits(width, n) ||
        !PaddedFits(height, n))
        return *this;
    const int d = 2 * n + 1;
    const int x0 = extendBorder ? 0 : n, x1 = extendBorder ? width : width - n;
    const int y0 = extendBorder || horizontalOnly ? 0 : n;
    const int y1 = extendBorder || horizontalOnly ? height : height - n;
    if (x1 <= x0 || y1 <= y0) return *this;
    const int count = x1 - x0;
    const uint32_t top = std::numeric_limits<T>::max();
    const Border border = extendBorder ? Border::Replicate : Border::Zero;
    std::vector<uint32_t> sums(static_cast<size_t>(count) + static_cast<size_t>(d));

    if (horizontalOnly) {
        // Row y of the image is working row y + n; no window reaches another row.
        RowWindow<T> work(*this, n, n, border, 1, 0, x0, x1);
        if (!work.Ready()) return *this;
        const bool exact = uint64_t{top} * static_cast<uint64_t>(d) < (1u << 24);
        for (int y = y0; y < y1; ++y) {
            const T* in = work.Row(y + n) + x0;
            T* out = work.Output(y);
            if (exact) {
                BoxMeanAlongRow(in, d, out, count, sums.data());
            } else {
                for (int x = 0; x < count; ++x) {
                    float sum = 0;
                    for (int k = 0; k < d; ++k) sum += in[x + k];
                    out[x] = static_cast<T>(sum / static_cast<float>(d));
                }
            }
            work.Commit(y);
        }
        work.Finish(y1 - 1);
        return *this;
    }

    // One slot more than the window: the row that leaves the column sums is still read.
    RowWindow<T> work(*this, n, n, border, d + 1, n, x0, x1);
    if (!work.Ready()) return *this;
    const uint64_t area = static_cast<uint64_t>(d) * static_cast<uint64_t>(d);
    const bool exact = uint64_t{top} * area < (1u << 24);
    std::vector<const T*> window;
    if (!exact) {
        try {
            window.resize(static_cast<size_t>(d));
        } catch (const std::exception&) {
            return *this;
        }
    }
    const int columns = count + d - 1;
    for (int y = y0; y < y1; ++y) {
        T* out = work.Output(y);
        if (exact) {
            // Column sums slide down the rows; every sum is an exact integer below 2^24.
            if (y == y0) {
                for (int k = 0; k < d; ++k)
                    BoxUpdateSums(work.Row(y + k) + x0, nullptr, sums.data(), columns);
            } else {
                const T* leaving = work.Row(y - 1) + x0;
                BoxUpdateSums(work.Row(y + d - 1) + x0, leaving, sums.data(), columns);
            }
            BoxMeanRow(sums.data(), d, static_cast<float>(area), out, count);
        } else {
            for (int i = 0; i < d; ++i) window[i] = work.Row(y + i) + x0;
            for (int x = 0; x < count; ++x) {
                float sum = 0;
                for (int i = 0; i < d; ++i)
                    for (int j = 0; j < d; ++j) sum += window[i][x + j];
                out[x] = static_cast<T>(sum / static_cast<float>(area));
            }
        }
        work.Commit(y);
    }
    work.Finish(y1 - 1);
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::MedianFilter(int n, int m, uint8_t interiorOnly, int edgeN, int edgeM,
                                     int mode, float fwhm) {
    if (rows == nullptr || width <= 0 || height <= 0 || n < 0 || m < 0 || !PaddedFits(width, n) ||
        !PaddedFits(height, m))
        return *this;
    const bool varyN = mode == 1 && fwhm > 1e-5f && edgeN >= 0 && edgeN < n;
    const bool varyM = mode == 1 && fwhm > 1e-5f && edgeM >= 0 && edgeM < m;

    // Without interiorOnly the working image has a mirrored border of n columns and m rows;
    // with it, the working image is the image itself and only whole windows are computed.
    const int x0 = interiorOnly ? n : 0, x1 = interiorOnly ? width - n : width;
    const int y0 = interiorOnly ? m : 0, y1 = interiorOnly ? height - m : height;
    if (x1 <= x0 || y1 <= y0) return *this;
    const int padX = interiorOnly ? 0 : n, padY = interiorOnly ? 0 : m;
    // Working row and column of the window centre of output (y, x) are y + rowShift, x + colShift.
    const int rowShift = interiorOnly ? 0 : m, colShift = interiorOnly ? 0 : n;
    const int64_t windowSize = (2 * int64_t{n} + 1) * (2 * int64_t{m} + 1);
    if (windowSize > std::numeric_limits<int>::max()) return *this;
    RowWindow<T> work(*this, padX, padY, interiorOnly ? Border::Zero : Border::Mirror, 2 * m + 1, m,
                      x0, x1);
    if (!work.Ready()) return *this;
    const int count = x1 - x0;

    if (!varyN && !varyM && n == m && (n == 1 || n == 2)) {
        const T* window[5];
        for (int y = y0; y < y1; ++y) {
            for (int i = 0; i <= 2 * m; ++i)
                window[i] = work.Row(y + rowShift - m + i) + x0 + colShift - n;
            MedianRow(window, 2 * n + 1, work.Output(y), count);
            work.Commit(y);
        }
        work.Finish(y1 - 1);
        return *this;
    }

    // Any other window: copy it out and select, with the window per column when it varies.
    std::vector<T> scratch;
    std::vector<int> halfWidth, halfHeight;
    std::vector<const T*> window;
    try {
        scratch.resize(static_cast<size_t>(windowSize));
        halfWidth.assign(static_cast<size_t>(count), n);
        halfHeight.assign(static_cast<size_t>(count), m);
        window.resize(2 * static_cast<size_t>(m) + 1);
    } catch (const std::exception&) {
        return *this;
    }
    if (varyN || varyM) {
        const double sigma = fwhm / 2.35482;
        for (int x = x0; x < x1; ++x) {
            const double t = static_cast<double>(x - width / 2) / width;
            const double w = std::exp(-t * t / (2 * sigma * sigma));
            if (varyN) halfWidth[x - x0] = static_cast<int>((n - edgeN) * w + edgeN + 0.5);
            if (varyM) halfHeight[x - x0] = static_cast<int>((m - edgeM) * w + edgeM + 0.5);
        }
    }
    for (int y = y0; y < y1; ++y) {
        for (int i = 0; i <= 2 * m; ++i) window[i] = work.Row(y + rowShift - m + i);
        T* out = work.Output(y);
        for (int x = x0; x < x1; ++x) {
            const int u = halfWidth[x - x0], v = halfHeight[x - x0];
            int k = 0;
            for (int i = m - v; i <= m + v; ++i) {
                const T* in = window[i] + x + colShift;
                for (int j = -u; j <= u; ++j) scratch[k++] = in[j];
            }
            out[x - x0] = QuickSelect(scratch.data(), k, static_cast<unsigned>(k / 2));
        }
        work.Commit(y);
    }
    work.Finish(y1 - 1);
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::Gauss(int code, uint8_t interiorOnly) {
    if (rows == nullptr || width <= 0 || height <= 0 || (code != 100 && code != 101)) return *this;
    const int c = code == 100 ? 1 : 2, b = 2 * c + 1;
    const int x0 = interiorOnly ? c : 0, x1 = interiorOnly ? width - c : width;
    const int y0 = interiorOnly ? c : 0, y1 = interiorOnly ? height - c : height;
    if (x1 <= x0 || y1 <= y0) return *this;
    const int pad = interiorOnly ? 0 : c;
    RowWindow<T> work(*this, pad, pad, interiorOnly ? Border::Zero : Border::Mirror, b, c, x0, x1);
    if (!work.Ready()) return *this;
    const int count = x1 - x0;
    std::vector<uint32_t> scratch;
    std::vector<float> floats;
    try {
        scratch.resize(3 * (static_cast<size_t>(count) + 4));
        if (sizeof(T) == 2 && c == 2) floats.resize(5 * (static_cast<size_t>(count) + 4));
    } catch (const std::exception&) {
        return *this;
    }
    const T* window[5];
    for (int y = y0; y < y1; ++y) {
        // The window of output (y, x) starts at working row y + pad - c, column x + pad - c.
        bool bright = false;
        for (int i = 0; i < b; ++i) {
            window[i] = work.Row(y + pad - c + i) + x0 + pad - c;
            // Bright rows can carry a 16-bit 5 x 5 sum past 2^24, where its order shows.
            if (sizeof(T) == 2 && c == 2)
                bright = bright || MaxOf(window[i], count + 4) > ExactSumLimit(571);
        }
        T* out = work.Output(y);
        if (c == 1) {
            Gauss3Row(window, out, count, scratch.data());
        } else if constexpr (sizeof(T) == 2) {
            if (bright)
                Gauss5Float(window, out, count, floats.data());
            else
                Gauss5Exact(window, out, count, scratch.data());
        } else {
            Gauss5Exact(window, out, count, scratch.data());
        }
        work.Commit(y);
    }
    work.Finish(y1 - 1);
    return *this;
}

template CImg<unsigned char, float>& CImg<unsigned char, float>::Smooth(int, int);
template CImg<unsigned char, float>& CImg<unsigned char, float>::BoxCar(int, int, int);
template CImg<unsigned char, float>& CImg<unsigned char, float>::MedianFilter(int, int, uint8_t,
                                                                              int, int, int, float);
template CImg<unsigned char, float>& CImg<unsigned char, float>::Gauss(int, uint8_t);
template CImg<unsigned short, float>& CImg<unsigned short, float>::Smooth(int, int);
template CImg<unsigned short, float>& CImg<unsigned short, float>::BoxCar(int, int, int);
template CImg<unsigned short, float>& CImg<unsigned short, float>::MedianFilter(int, int, uint8_t,
                                                                                int, int, int,
                                                                                float);
template CImg<unsigned short, float>& CImg<unsigned short, float>::Gauss(int, uint8_t);
