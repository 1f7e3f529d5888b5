#pragma once
// The 2D rigid registration: the shift, in-plane turn and optionally one isotropic scale that
// map a reference image onto a target image, found by Powell's method over the mean squared
// grey-value difference in a region of the reference. The 2D registration panel runs one search
// per registration, the pseudo-3D registration one per orthogonal view.
//
// Each object holds its own working state, so searches on different objects may run at once.
// Calling order: Initialize; SetActiveRegion (optional); Set4XYT; InitSearch; RegXYT or RegXYTS
// (normally on a worker thread with the run record's fields); read the results.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/powell_minimizer.h"
#include "formats/ScratchBuffer.h"
#include "registration2d/engine/recent_costs.h"

// One image as the resampling comparison sees it.
struct RegImageGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t samplesPerPixel = 1;  // 1, or a multiple of 4 when the slices of a pixel lie together
    int32_t stride = 0;           // bytes per row; 0 or less: packed rows
    float centreX = 0;
    float centreY = 0;
    float scaleX = 1;
    float scaleY = 1;
};

class cRigidReg {
public:
    // The 3-parameter search's parameters and results, for a worker that gets only the object.
    struct RunXYT {
        float fShiftX = 0, fShiftY = 0, fAngle = 0;  // results; the start values first
        float fAngleRange = 0;                       // degrees
        float fValue = 0;                            // final cost
        int32_t iShiftRangeX = 0, iShiftRangeY = 0;  // pixels
        std::atomic<int32_t>* pStopFlag = nullptr;
        std::atomic<int32_t> bBusy{0};  // cleared by the worker when the search has ended
    };
    // The 4-parameter search's; the scale range is carried but the search does not use it.
    struct RunXYTS {
        float fShiftX = 0, fShiftY = 0, fAngle = 0, fScale = 0;
        float fAngleRange = 0, fScaleRange = 0;
        float fValue = 0;
        int32_t iShiftRangeX = 0, iShiftRangeY = 0;
        std::atomic<int32_t>* pStopFlag = nullptr;
        std::atomic<int32_t> bBusy{0};
    };

    RunXYT runXYT;
    RunXYTS runXYTS;

    cRigidReg();
    // Empties the engine as Initialize with no images does.
    ~cRigidReg();
    cRigidReg(const cRigidReg&) = delete;
    cRigidReg& operator=(const cRigidReg&) = delete;

    // Takes private copies of both images (bytesPerSample 1, 2 or 4: 8-bit, 16-bit unsigned,
    // float), reduced to 8 bits and with the slices of a pixel side by side when asked. Missing
    // images, a zero size or another sample size leave the engine empty and succeed. Resets all
    // state and sets the centres and the central half of the reference as the region.
    int Initialize(const void* target, const void* reference, int bytesPerSample,
                   int targetWidth, int targetHeight, int targetSlices, int referenceWidth,
                   int referenceHeight, int referenceSlices, int reduceTo8Bit, int transpose);
    // The compared region of the reference; 0 when it leaves the reference.
    int SetActiveRegion(int width, int height, int x0, int y0, int slices, int firstSlice);
    // Rotation centres and the target's pixel-size ratio; marks the engine ready.
    int Set4XYT(float targetCentreX, float targetCentreY, float referenceCentreX,
                float referenceCentreY, float targetScaleX, float targetScaleY);
    // Start values (shift x, shift y, angle, scale, two unused), frozen flags in that order and
    // ranges (six minima, then six maxima: shift x, shift y, angle, scale x, scale y, unused).
    // Missing arguments keep the values, except the frozen flags: none given searches all.
    int InitSearch(const double* start, const uint8_t* frozen, const float* ranges);

    // The 3- and 4-parameter searches. The stop flag ends a search when it is above 0 at the
    // start of an attempt ("user cancel.", 0), and ends a running minimisation.
    int RegXYT(std::string& log, float& shiftX, float& shiftY, float& angle, int rangeX,
               int rangeY, float angleRange, float* value = nullptr,
               const std::atomic<int32_t>* stopFlag = nullptr,
               std::atomic<int32_t>* iterationProgress = nullptr);
    int RegXYTS(std::string& log, float& shiftX, float& shiftY, float& angle, float& scale,
                int rangeX, int rangeY, float angleRange, float scaleRange,
                float* value = nullptr, const std::atomic<int32_t>* stopFlag = nullptr,
                std::atomic<int32_t>* iterationProgress = nullptr);

    // One evaluation: the mean squared difference times the range penalty. False, with cost
    // untouched, when the comparison fails or no region pixel falls inside the target.
    bool Cost(float& cost, float shiftX, float shiftY, float angle, float scaleX, float scaleY,
              bool withScale, bool withPenalty);
    // The minimiser's callbacks; 99999999.0 for a failed evaluation.
    double CostXYT(OptVector* v);
    double CostXYTS(OptVector* v);

    // The sum of squared differences over the region (reference pixels x0 ... x0 + width - 1,
    // y0 ... y0 + height - 1) against the target resampled bilinearly by the transform, and the
    // number of region pixels that fell inside the target. False when the samples per pixel
    // differ or are unsupported.
    static bool TransformCompare8(double& sum, int& count, const uint8_t* target,
                                  const uint8_t* reference, const RegImageGeometry& targetGeometry,
                                  const RegImageGeometry& referenceGeometry, float shiftX,
                                  float shiftY, float angle, float scaleX, float scaleY, int x0,
                                  int y0, int width, int height);
    static bool TransformCompare16(double& sum, int& count, const uint16_t* target,
                                   const uint16_t* reference,
                                   const RegImageGeometry& targetGeometry,
                                   const RegImageGeometry& referenceGeometry, float shiftX,
                                   float shiftY, float angle, float scaleX, float scaleY, int x0,
                                   int y0, int width, int height);
    static bool TransformCompareFloat(double& sum, int& count, const float* target,
                                      const float* reference,
                                      const RegImageGeometry& targetGeometry,
                                      const RegImageGeometry& referenceGeometry, float shiftX,
                                      float shiftY, float angle, float scaleX, float scaleY,
                                      int x0, int y0, int width, int height);

    // 0 nothing, 1 images taken, 2 ready.
    int State() const { return state_.state; }
    // The private copies, as compared (for checks of the reduction and the re-ordering).
    const uint8_t* TargetCopy() const { return state_.target; }
    const uint8_t* ReferenceCopy() const { return state_.reference; }
    int CopyBytesPerSample() const { return state_.bytesPerSample; }

private:
    struct Working {
        double start[6] = {};
        uint8_t frozen[6] = {};
        float ranges[12] = {};
        uint8_t state = 0;
        // The copies and the packed neighbours lie in one block: each search starts with fresh
        // pages, whose first touch costs less on huge pages than on as many small ones.
        ScratchBuffer block;
        uint8_t* target = nullptr;
        uint8_t* reference = nullptr;
        // The 8-bit single-slice target's bilinear neighbours, packed for the vector walk; null
        // without them.
        uint32_t* quads = nullptr;
        int32_t targetWidth = 0, targetHeight = 0, targetSlices = 1;
        int32_t referenceWidth = 0, referenceHeight = 0, referenceSlices = 1;
        int32_t bytesPerSample = 0;
        bool transposed = false;
        float targetCentreX = 0, targetCentreY = 0, referenceCentreX = 0, referenceCentreY = 0;
        float targetScaleX = 1, targetScaleY = 1;
        int32_t regionWidth = 0, regionHeight = 0, regionX0 = 0, regionY0 = 0;
        int32_t regionSlices = 1, regionFirstSlice = 0;
        float lastCost = -1.0f;
        float lastParams[4] = {};  // shift x, shift y, angle, scale
        RecentCosts recent;        // emptied with the cache
    };

    // Empties everything but the copies, as a new Initialize does.
    void ResetWorking();
    // One block for both copies and, when quadCount > 0 and there is the memory, the packed
    // neighbours; false, with nothing allocated, when even the copies cannot be had.
    bool AllocateCopies(size_t targetBytes, size_t referenceBytes, size_t quadCount);
    void ClearCache() {
        state_.lastCost = -1.0f;
        state_.recent.Clear();
    }
    bool Compare(double& sum, int& count, const uint8_t* target, const uint8_t* reference,
                 const RegImageGeometry& tg, const RegImageGeometry& rg, float shiftX,
                 float shiftY, float angle, float scaleX, float scaleY) const;
    double CachedCost(const OptVector* v, bool withScale);
    int Search(std::string& log, float* out, int parameterCount, const float* ranges,
               float* value, const std::atomic<int32_t>* stopFlag,
               std::atomic<int32_t>* iterationProgress);

    Working state_;
};

// Sums of squared differences of n samples in single precision; divided by n with `mean`.
// Always true.
bool SumSquaredDiff8(float& result, const uint8_t* a, const uint8_t* b, unsigned n, bool mean);
bool SumSquaredDiff16(float& result, const uint16_t* a, const uint16_t* b, unsigned n,
                      bool mean);
// What SumSquaredDiff8 and SumSquaredDiff16 give for n squares whose exact whole-number sum is
// `exact`, for callers that sum the squares their own way; false, with nothing written, when
// that sum is too large for single precision to hold every partial sum (2^24 or more).
bool ExactSquaredSum(uint64_t exact, unsigned n, bool mean, float& result);
