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
    Zero,      // left as the zero-filled working image has it
    Replicate, // the edge pixel repeated
    Mirror,    // columns reflected with the edge repeated; rows above reflected about row 0,
               // rows below with the edge row repeated
};

// The image column or row that working position i (relative to the image) shows. Images smaller
// than the border reflect as far as they reach and repeat their last pixel beyond; the
// definition alone would read outside them.
int MapColumn(int64_t i, int size, Border border)
{
    if (border == Border::Mirror)
        i = i < 0 ? -1 - i : i >= size ? 2 * int64_t{size} - 1 - i : i;
    return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
}

int MapRow(int64_t i, int size, Border border)
{
    if (border == Border::Mirror)
        i = i < 0 ? -i : i >= size ? 2 * int64_t{size} - 1 - i : i;
    return static_cast<int>(std::clamp<int64_t>(i, 0, size - 1));
}

// size + 2 pad, or 0 (an empty working image) when that does not fit an int.
int PaddedSize(int size, int pad)
{
    const int64_t padded = size + 2 * int64_t{pad};
    return padded > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int>(padded);
}

// Puts the image into the working image at (padX, padY) and fills the border around it. The
// working image was made (width + 2 padX) x (height + 2 padY), zero-filled.
template <class T>
bool FillWorkingImage(const CImg<T, float>& image, int padX, int padY, Border border,
                      CImg<T, float>& work)
{
    if (work.rows == nullptr)
        return false;
    const POINT at{padX, padY};
    work.CopyRect(&at, &image, nullptr, nullptr);
    if (border == Border::Zero)
        return true;
    for (int y = 0; y < work.height; ++y) {
        const T* src = image.rows[MapRow(int64_t{y} - padY, image.height, border)];
        T* dst = work.rows[y];
        if (y < padY || y - padY >= image.height)
            std::copy(src, src + image.width, dst + padX);
        for (int x = 0; x < padX; ++x) {
            dst[x] = src[MapColumn(int64_t{x} - padX, image.width, border)];
            dst[padX + image.width + x] =
                src[MapColumn(int64_t{image.width} + x, image.width, border)];
        }
    }
    return true;
}

template <class T>
T MaxOfRow(const T* row, int count)
{
    T m = 0;
    for (int x = 0; x < count; ++x)
        m = std::max(m, row[x]);
    return m;
}

}  // namespace

template <class T, class U>
CImg<T, U>& CImg<T, U>::Smooth(int type, int n)
{
    if (rows == nullptr || width == 0 || height == 0)
        return *this;
    switch (type) {
    case 0:
        if (n != 0)
            BoxCar(n, 0, 0);
        break;
    case 1:
        if (n != 0)
            MedianFilter(n, n, 0, 9999, 9999, 0, 0);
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
CImg<T, U>& CImg<T, U>::BoxCar(int n, int extendBorder, int horizontalOnly)
{
    if (rows == nullptr || width <= 0 || height <= 0 || n <= 0)
        return *this;
    CImg<T, float> work(PaddedSize(width, n), PaddedSize(height, n), 1);
    if (!FillWorkingImage(*this, n, n, extendBorder ? Border::Replicate : Border::Zero, work))
        return *this;
    const int d = 2 * n + 1;  // fits: the working image is wider
    const int x0 = extendBorder ? 0 : n, x1 = extendBorder ? width : width - n;
    if (x1 <= x0)
        return *this;
    const int count = x1 - x0;
    const uint32_t top = std::numeric_limits<T>::max();
    std::vector<uint32_t> sums(static_cast<size_t>(count) + static_cast<size_t>(d));

    if (horizontalOnly) {
        const bool exact = uint64_t{top} * static_cast<uint64_t>(d) <= (1u << 24) - 1;
        for (int y = 0; y < height; ++y) {
            const T* in = work.rows[y + n] + x0;
            if (exact) {
                BoxMeanAlongRow(in, d, rows[y] + x0, count, sums.data());
                continue;
            }
            for (int x = 0; x < count; ++x) {
                float sum = 0;
                for (int k = 0; k < d; ++k)
                    sum += in[x + k];
                rows[y][x0 + x] = static_cast<T>(sum / static_cast<float>(d));
            }
        }
        return *this;
    }

    const int y0 = extendBorder ? 0 : n, y1 = extendBorder ? height : height - n;
    const uint64_t area = static_cast<uint64_t>(d) * static_cast<uint64_t>(d);
    if (uint64_t{top} * area <= (1u << 24) - 1) {
        // Column sums slide down the rows; every sum is an exact integer below 2^24.
        const int columns = count + d - 1;
        for (int y = y0; y < y1; ++y) {
            if (y == y0) {
                for (int k = 0; k < d; ++k)
                    BoxUpdateSums(work.rows[y + k] + x0, nullptr, sums.data(), columns);
            } else {
                BoxUpdateSums(work.rows[y + d - 1] + x0, work.rows[y - 1] + x0, sums.data(), columns);
            }
            BoxMeanRow(sums.data(), d, static_cast<float>(area), rows[y] + x0, count);
        }
        return *this;
    }
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            float sum = 0;
            for (int i = 0; i < d; ++i)
                for (int j = 0; j < d; ++j)
                    sum += work.rows[y + i][x + j];
            rows[y][x] = static_cast<T>(sum / static_cast<float>(area));
        }
    }
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::MedianFilter(int n, int m, uint8_t interiorOnly, int edgeN, int edgeM,
                                     int mode, float fwhm)
{
    if (rows == nullptr || width <= 0 || height <= 0 || n < 0 || m < 0)
        return *this;
    const bool varyN = mode == 1 && fwhm > 1e-5f && edgeN >= 0 && edgeN < n;
    const bool varyM = mode == 1 && fwhm > 1e-5f && edgeM >= 0 && edgeM < m;
    const bool variable = varyN || varyM;

    // Window top-left for output (x, y) is (x + offX, y + offY) in the working image.
    CImg<T, float> work = interiorOnly ? CImg<T, float>(*this)
                                       : CImg<T, float>(PaddedSize(width, n), PaddedSize(height, m), 1);
    if (work.rows == nullptr || (!interiorOnly && !FillWorkingImage(*this, n, m, Border::Mirror, work)))
        return *this;
    int x0 = 0, x1 = width, y0 = 0, y1 = height, offX = 0, offY = 0;
    if (interiorOnly)
        x0 = n, x1 = width - n, y0 = m, y1 = height - m, offX = -n, offY = -m;
    if (x1 <= x0 || y1 <= y0)
        return *this;

    if (!variable && n == m && (n == 1 || n == 2)) {
        const int d = 2 * n + 1;
        const T* window[5];
        for (int y = y0; y < y1; ++y) {
            for (int i = 0; i < d; ++i)
                window[i] = work.rows[y + offY + i] + x0 + offX;
            MedianRow(window, d, rows[y] + x0, x1 - x0);
        }
        return *this;
    }

    const int64_t windowSize = (2 * int64_t{n} + 1) * (2 * int64_t{m} + 1);
    if (windowSize > std::numeric_limits<int>::max())
        return *this;
    std::vector<T> scratch;
    try {
        scratch.resize(static_cast<size_t>(windowSize));
    } catch (const std::exception&) {
        return *this;
    }
    const double sigma = fwhm / 2.35482;
    for (int x = x0; x < x1; ++x) {
        int u = n, v = m;
        if (variable) {
            const double t = static_cast<double>(x - width / 2) / width;
            const double w = std::exp(-t * t / (2 * sigma * sigma));
            if (varyN)
                u = static_cast<int>((n - edgeN) * w + edgeN + 0.5);
            if (varyM)
                v = static_cast<int>((m - edgeM) * w + edgeM + 0.5);
        }
        const int count = (2 * u + 1) * (2 * v + 1);
        for (int y = y0; y < y1; ++y) {
            int k = 0;
            for (int i = -v; i <= v; ++i) {
                const T* in = work.rows[y + offY + m + i] + x + offX + n;
                for (int j = -u; j <= u; ++j)
                    scratch[k++] = in[j];
            }
            rows[y][x] = QuickSelect(scratch.data(), count, static_cast<unsigned>(count / 2));
        }
    }
    return *this;
}

template <class T, class U>
CImg<T, U>& CImg<T, U>::Gauss(int code, uint8_t interiorOnly)
{
    if (rows == nullptr || width <= 0 || height <= 0 || (code != 100 && code != 101))
        return *this;
    const int c = code == 100 ? 1 : 2;
    CImg<T, float> work = interiorOnly ? CImg<T, float>(*this)
                                       : CImg<T, float>(PaddedSize(width, c), PaddedSize(height, c), 1);
    if (work.rows == nullptr || (!interiorOnly && !FillWorkingImage(*this, c, c, Border::Mirror, work)))
        return *this;
    int x0 = 0, x1 = width, y0 = 0, y1 = height, off = 0;
    if (interiorOnly)
        x0 = c, x1 = width - c, y0 = c, y1 = height - c, off = -c;
    if (x1 <= x0 || y1 <= y0)
        return *this;
    const int count = x1 - x0;
    std::vector<uint32_t> scratch(3 * (static_cast<size_t>(count) + 4));
    std::vector<float> floats;
    std::vector<T> rowMax;
    if constexpr (sizeof(T) == 2) {
        if (c == 2) {
            floats.resize(2 * (static_cast<size_t>(count) + 4));
            rowMax.resize(static_cast<size_t>(work.height));
            for (int y = 0; y < work.height; ++y)
                rowMax[y] = MaxOfRow(work.rows[y] + x0 + off, count + 4);
        }
    }
    const T* window[5];
    for (int y = y0; y < y1; ++y) {
        for (int i = 0; i < 2 * c + 1; ++i)
            window[i] = work.rows[y + off + i] + x0 + off;
        T* out = rows[y] + x0;
        if (c == 1) {
            Gauss3Row(window, out, count, scratch.data());
            continue;
        }
        if constexpr (sizeof(T) == 2) {
            // Bright rows can carry the float sum past 2^24, where its order of summation shows.
            const T brightest = *std::max_element(&rowMax[y + off], &rowMax[y + off] + 5);
            if (brightest > ExactSumLimit(571)) {
                Gauss5Float(window, out, count, floats.data());
                continue;
            }
        }
        Gauss5Exact(window, out, count, scratch.data());
    }
    return *this;
}

template CImg<unsigned char, float>& CImg<unsigned char, float>::Smooth(int, int);
template CImg<unsigned char, float>& CImg<unsigned char, float>::BoxCar(int, int, int);
template CImg<unsigned char, float>& CImg<unsigned char, float>::MedianFilter(int, int, uint8_t, int, int, int, float);
template CImg<unsigned char, float>& CImg<unsigned char, float>::Gauss(int, uint8_t);
template CImg<unsigned short, float>& CImg<unsigned short, float>::Smooth(int, int);
template CImg<unsigned short, float>& CImg<unsigned short, float>::BoxCar(int, int, int);
template CImg<unsigned short, float>& CImg<unsigned short, float>::MedianFilter(int, int, uint8_t, int, int, int, float);
template CImg<unsigned short, float>& CImg<unsigned short, float>::Gauss(int, uint8_t);
