#pragma once
// The two-dimensional image: a table of row pointers over pixels of type T, owning its pixels or
// laid over a caller's buffer (possibly a sub-rectangle, possibly bottom-up). U is the type in
// which the filters of an instance accumulate; it does not change the layout.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/win_types.h"

// The colour pixel, in the byte order of a 24-bit device-independent bitmap.
struct CRgb {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;

    friend bool operator==(const CRgb&, const CRgb&) = default;
};
static_assert(sizeof(CRgb) == 3);

template <class T, class U>
class CImg {
public:
    T** rows;
    int32_t width;
    int32_t height;
    int32_t stride;    // bytes per row of the image's own pixel block
    int32_t notOwned;  // 1 when the rows lie in a caller's buffer
    T max;
    T min;

    CImg();
    // An owned, zero-filled image; empty when a dimension is not positive, the sizes overflow or
    // the memory cannot be had.
    CImg(int width, int height, int alignment);
    // Copies through operator=, so that two images never share a pixel block.
    CImg(const CImg& source);
    virtual ~CImg();

    void Free();
    int Attach(T* buffer, SIZE size, int alignment, const RECT* subRect, int bottomUp);
    CImg& CopyFromBuffer(const T* buffer, SIZE size, int alignment);
    CImg& operator=(const CImg& source);
    virtual void SetValueRange();
    template <class T2, class U2>
    int CopyRect(const POINT* targetPos, const CImg<T2, U2>* source, const POINT* sourcePos,
                 const SIZE* size);

    // Maps the grey window low..high of a 16-bit image onto 0..top in place (low equal to high:
    // the whole range of T). Defined with the file formats' pixel conversions, for the 16-bit
    // instances only.
    void RescaleWindow(int16_t top, T low, T high, int offset);

    // Smoothing in place, for the 8-bit and 16-bit images with a float working type
    // (core/CImgSmoothing.cpp). Each filter reads a working copy, so outputs never feed back.
    // type 0 box-car, 1 median, 2 Gaussian 3 x 3, 3 Gaussian 5 x 5.
    CImg& Smooth(int type, int n);
    CImg& BoxCar(int n, int extendBorder, int horizontalOnly);
    CImg& MedianFilter(int n, int m, uint8_t interiorOnly, int edgeN, int edgeM, int mode,
                       float fwhm);
    // code 100: the 3 x 3 kernel, 101: the 5 x 5 kernel.
    CImg& Gauss(int code, uint8_t interiorOnly);

    // Geometric operations (CImgRotate.cpp, CImgResample.cpp). A row of `width` elements holds
    // width / samples pixels of `samples` interleaved elements; angles are degrees; the pixel
    // aspect is a pixel's height over its width; a centre is {x, y}, null for the image centre.
    // Turns the image in place about the centre; unsigned char and unsigned short images.
    CImg& Rotate(double angle, int interpolate, unsigned char samples, float aspect,
                 bool clearMarker, const float* centre, bool clamp);
    // Turns, scales and shifts the image in place; `success` tells whether it was done. Also for
    // float images.
    CImg& RigidTransform(bool* success, float angle, float shiftX, float shiftY, float scaleX,
                         float scaleY, int interpolate, unsigned char samples, float aspect,
                         const float* centre, bool clamp, const float* offset);
    // Scales one axis (non-zero: the width, 0: the height) by 1 / factor into `destination`.
    // Returns 1, or 0 for an empty image or a factor within 1e-6 of 1 or below 1e-6.
    int ResampleAxis(CImg& destination, float factor, int interpolate, int axis,
                     int alignment) const;

    // Line profiles and turned rows and columns (CImgProfiles.cpp); unsigned char and unsigned
    // short images.
    // The mean profile from `first` to `second` over 2 halfWidth + 1 parallel lines; with no
    // output, only the sample count. Channel 1 to 3 picks a sample of colour pixels, any other
    // their mean.
    int GetLineProfile(const POINT* first, const POINT* second, float* out, unsigned int halfWidth,
                       int interpolate, float aspect, int* count, int samples, int channel) const;
    // The row and the column through pixel (x, y) of the image turned by `angle` about its
    // centre: `width` and height x samples elements.
    int GetRotatedRowColumn(double angle, int x, int y, T* rowOut, T* columnOut, int interpolate,
                            unsigned char samples, bool clearMarker) const;
    // The maximum (projection 1), minimum (2) or mean (other) of `bandWidth` such rows around
    // row y and as many columns around column x.
    int GetRotatedBandProfiles(double angle, int x, int y, T* rowOut, T* columnOut, int interpolate,
                               unsigned char samples, bool clearMarker, int bandWidth,
                               unsigned int projection) const;

private:
    // Takes a zero-filled row table and pixel block; on failure the image stays empty.
    bool Allocate(int32_t newWidth, int32_t newHeight, size_t newStride);
    template <class T2, class U2>
    int CopyRectFrom(const POINT* targetPos, const CImg<T2, U2>& source, const POINT* sourcePos,
                     const SIZE* size);
};

template <class T, class U>
template <class T2, class U2>
int CImg<T, U>::CopyRect(const POINT* targetPos, const CImg<T2, U2>* source, const POINT* sourcePos,
                         const SIZE* size) {
    if (source != nullptr && static_cast<const void*>(source) != this)
        return CopyRectFrom(targetPos, *source, sourcePos, size);
    if (targetPos == nullptr && sourcePos == nullptr && size == nullptr) return 0;
    // Copying within one image reads from a snapshot, so overlapping regions come out whole.
    CImg snapshot;
    snapshot = *this;
    return CopyRectFrom(targetPos, snapshot, sourcePos, size);
}

template <class T, class U>
template <class T2, class U2>
int CImg<T, U>::CopyRectFrom(const POINT* targetPos, const CImg<T2, U2>& source,
                             const POINT* sourcePos, const SIZE* size) {
    if (source.rows == nullptr || source.width <= 0 || source.height <= 0) return 0;
    const int32_t sx = sourcePos ? std::max(sourcePos->x, 0) : 0;
    const int32_t sy = sourcePos ? std::max(sourcePos->y, 0) : 0;
    const int64_t w = std::min<int64_t>(size ? size->cx : source.width, int64_t{source.width} - sx);
    const int64_t h =
        std::min<int64_t>(size ? size->cy : source.height, int64_t{source.height} - sy);
    if (w < 1 || h < 1) return 0;

    int32_t tx = 0, ty = 0;
    int64_t columns = w, count = h;
    if (rows != nullptr && width > 0 && height > 0 && (targetPos != nullptr || notOwned)) {
        tx = targetPos ? std::max(targetPos->x, 0) : 0;
        ty = targetPos ? std::max(targetPos->y, 0) : 0;
        if (tx >= width || ty >= height) return 0;
        columns = std::min<int64_t>(w, width - tx);
        count = std::min<int64_t>(h, height - ty);
    } else {
        Free();
        if (!Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h), w * sizeof(T))) return 0;
        if constexpr (std::is_same_v<T, T2>) {
            max = source.max;
            min = source.min;
        }
    }
    for (int64_t i = 0; i < count; ++i) {
        const T2* from = source.rows[sy + i] + sx;
        T* to = rows[ty + i] + tx;
        if constexpr (std::is_same_v<T, T2>) {
            std::memcpy(to, from, static_cast<size_t>(columns) * sizeof(T));
        } else {
            for (int64_t x = 0; x < columns; ++x)
                to[x] = from[x] < min ? min : from[x] > max ? max : static_cast<T>(from[x]);
        }
    }
    return 1;
}

class CRgbImg : public CImg<CRgb, CRgb> {
public:
    CRgbImg() = default;
    CRgbImg(int width, int height, int alignment) : CImg(width, height, alignment) {}
    CRgbImg(const CRgbImg&) = default;
    CRgbImg& operator=(const CRgbImg&) = default;
    ~CRgbImg() { Free(); }
};

// Lays a 16-bit image over `memory` (width x height samples, rows `size.cx` x 2 bytes rounded to
// the alignment) without owning it; the page store maps its planes this way.
int AttachRowPointers(CImg<unsigned short, float>& image, void* memory, SIZE size, int alignment,
                      const RECT* subRect, int bottomUp);

// The instances the program uses; their code is compiled once, in CImg.cpp.
extern template class CImg<unsigned char, unsigned short>;
extern template class CImg<unsigned short, uint32_t>;
extern template class CImg<short, int>;
extern template class CImg<unsigned char, float>;
extern template class CImg<unsigned short, float>;
extern template class CImg<float, float>;
extern template class CImg<uint32_t, float>;
extern template class CImg<CRgb, CRgb>;
