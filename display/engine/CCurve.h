#pragma once
// One plotted curve: a list of points with axis names, highlighted stretches and a point mark.
#include <cstdint>
#include <memory>
#include <vector>

// A stretch of a curve whose area the curve window outlines in one of the set's pen colours.
struct HighLightSection {
    int32_t iColor;  // index into the set's pen colours
    int32_t iFirst;  // first point index
    int32_t iLast;   // last point index
};
static_assert(sizeof(HighLightSection) == 12);

class CCurve {
public:
    CCurve() = default;
    // n points with y = 0 and x = 0, 1, ..., n - 1; names of up to 7 characters.
    CCurve(int32_t n, const char* xName, const char* yName);
    CCurve(const CCurve& other);
    // Copies the points, names and x-set flag; the sections only when the other curve has some.
    CCurve& operator=(const CCurve& other);
    ~CCurve() = default;

    // Replaces the points by n new ones (with fill: y = 0, x = 0 .. n - 1). 0 on success; 1 when
    // they cannot be allocated, leaving the curve empty.
    int Allocate(int32_t n, int fill);
    // Releases the points and clears names, mark and x-set flag; the sections stay.
    void Free();
    // x evenly from a to b over the first n points; 1 (nothing changed) when n <= 1, n exceeds
    // the points, b - a is not above 1e-5 or there is no x.
    int SetLinearX(int32_t n, float a, float b);
    // Each output optional. 1 for a curve without points; else first and last x and, when any
    // of the first four is asked for, the extremes of y with the index of their first occurrence.
    int GetMinMax(float* yMin, float* yMax, int32_t* iMin, int32_t* iMax, float* xFirst,
                  float* xLast) const;
    // Extremes of y over the points start .. end - 1 (start below 0 counts as 0, end below 1 or
    // beyond the points as the point count). 1 without data or when end < start.
    int GetYRange(float* yMax, float* yMin, int32_t start, int32_t end) const;
    // The points strictly inside (xFrom, xTo) by scanning x in order: first is the index after
    // the first point at or above xFrom, last the index before the next point at or above xTo.
    // 0 when 0 <= first < last.
    int GetIndexRange(int32_t* first, int32_t* last, float xFrom, float xTo) const;

    char szXName[8] = {};
    char szYName[8] = {};
    std::vector<HighLightSection> sections;
    int32_t n = 0;
    std::unique_ptr<float[]> x;
    std::unique_ptr<float[]> y;
    float fMarkPos = 0;
    int32_t bMark = 0;
    int32_t bXSet = 0;
};
