// The line profile of an image window: the values under a line ROI into the embedder's curves.
#include <algorithm>

#include "display/engine/CCurve.h"
#include "display/engine/ImageWindowModel.h"

namespace {

// The line and sampling settings shared by all images of one update. It only points to the
// caller's end points, so it must not outlive them.
struct LineSampling {
    const POINT* first;
    const POINT* second;
    int halfWidth;
    int interpolate;
    float aspect;
};

// Fills a curve that must already be allocated for the line's sample count. The count reported by
// the call is dropped, since the caller found it beforehand. False when there is no buffer or no
// image.
template <class T, class U>
bool SampleLine(const CImg<T, U>& image, const LineSampling& line, CCurve* curve, int samples,
                int channel) {
    if (!curve || !curve->y || image.rows == nullptr) return false;
    int count = 0;
    return image.GetLineProfile(line.first, line.second, curve->y.get(),
                                static_cast<unsigned>(line.halfWidth), line.interpolate,
                                line.aspect, &count, samples, channel) != 0;
}

// Allocate reports success as 0; this turns it into true. A missing curve counts as a failure.
bool Allocated(CCurve* curve, int n) { return curve && curve->Allocate(n, 1) == 0; }

// Profile values through a channel's data window onto 0..255.
void MapToWindow(CCurve& curve, const ChannelSet& set, int c) {
    const float lo = static_cast<float>(set.win[c].iDataLow);
    const float hi = static_cast<float>(set.win[c].iDataHigh);
    if (set.iDataType == kChannelColour) return;
    // An 8-bit channel is left alone when its window is empty or reversed, or already spans
    // 0..255, where mapping would change nothing.
    if (set.iDataType == kChannel8Bit && !(lo < hi && !(lo < 1 && hi > 254))) return;
    for (int32_t i = 0; i < curve.n; ++i) {
        float& v = curve.y[i];
        // The result keeps its fraction: with a window of 100..300 the value 150 becomes 50 * 255
        // / 200 = 63.75.
        v = v > hi ? 255.0f : v < lo ? 0.0f : (v - lo) * 255.0f / (hi - lo);
    }
}

// The curve must hold at least one value, because the result of the search is dereferenced.
float Peak(const CCurve& curve) {
    return *std::max_element(curve.y.get(), curve.y.get() + curve.n);
}

void Multiply(CCurve& curve, float factor) {
    for (int32_t i = 0; i < curve.n; ++i) curve.y[i] *= factor;
}

}  // namespace

// Picks what to sample (the shown bitmap, the blended channels or the image matrix), asks for the
// sample count, allocates the curves and fills them. The main curve is `out`, or pCurve when that
// is null. Returns 0 when there is nothing to sample.
int ImageWindowModel::UpdateLineProfile(const POINT* first, const POINT* second, CCurve* out) {
    CCurve* curve = out ? out : pCurve;
    if (!curve) return 0;
    // Earlier curves are freed before the line is checked, so an early return does not leave the
    // previous line's profile behind.
    curve->Free();
    if (pCurveSaved) pCurveSaved->Free();
    for (CCurve* channelCurve : pChannelCurve)
        if (channelCurve) channelCurve->Free();
    SIZE size;
    if (!first || !second || !GetImageSize(&size)) return 0;

    // Bits 8 and 9 of the display mode form a field of 0 to 3, and 2 selects blending: 0x200 >> 8
    // & 3 = 2.
    const bool blend = bChannelsLoaded && ((iDisplayMode >> 8) & 3) == 2;
    const float aspect = fPixelSize[0] > 1e-6f ? fPixelSize[1] / fPixelSize[0] : 1.0f;
    const LineSampling line{first, second, iProfileHalfWidth, bBilinear, aspect};

    Image8 shown;
    const SIZE bitsSize = dib.GetDimensions(true);
    // Read only: a write access would count as a change of picture.
    const CDib& bitmap = dib;
    if (bitmap.GetBits())
        shown.Attach(const_cast<uint8_t*>(bitmap.GetBits()), bitsSize, 4, nullptr, 0);
    const BITMAPINFOHEADER* header = bitmap.GetHeader();
    const int bitBytes = header ? header->biBitCount / 8 : 1;
    // Only one or three bytes a pixel are taken as they are; any other depth is handled as one.
    const int shownSamples = bitBytes == 1 || bitBytes == 3 ? bitBytes : 1;
    // When this is false and blend is too, pImg16 or pImg8 is set. The branches below rely on that
    // when they use pImg8 unchecked.
    const bool fromBits = bChannelsLoaded ? !blend : (bCompareSaved || (!pImg16 && !pImg8));

    // The sample count depends on the line alone; any image that can be sampled tells it.
    int n = 0;
    bool counted = false;
    // With no buffer and a half width of 0, these calls serve only to get n.
    if (fromBits || blend)
        counted = shown.GetLineProfile(first, second, nullptr, 0, bBilinear, aspect, &n,
                                       shownSamples, 0) != 0;
    else if (pImg16)
        counted =
            pImg16->GetLineProfile(first, second, nullptr, 0, bBilinear, aspect, &n, 1, 0) != 0;
    else
        counted = pImg8->GetLineProfile(first, second, nullptr, 0, bBilinear, aspect, &n,
                                        shownSamples, 0) != 0;
    if (!counted || n < 1 || !Allocated(curve, n)) return 0;

    if (blend) {
        bool sampled = false;
        // When blending, the main curve takes the first reference image, and each target channel
        // gets a curve of its own.
        if (setReference.nChannels > 0) {
            const int samples = setReference.iDataType == kChannelColour ? 3 : 1;
            sampled = setReference.iDataType == kChannel16Bit
                          ? SampleLine(setReference.img16[0], line, curve, 1, 0)
                          : SampleLine(setReference.img8[0], line, curve, samples, iProfileChannel);
            if (sampled) MapToWindow(*curve, setReference, 0);
        }
        // The overlay turns about the middle of the target's pixel grid, shifted by xfCentre. A
        // width of 101 puts the middle at column 50.
        const float centre[2] = {static_cast<float>(setTarget.nWidth - 1) / 2 + xfCentre.x,
                                 static_cast<float>(setTarget.nHeight - 1) / 2 + xfCentre.y};
        const bool moved = !OverlayIsIdentity();
        for (int i = 0; i < setTarget.nChannels; ++i) {
            // Channels with no weight are skipped, and their curves stay freed.
            if (setTarget.iWeight[i] <= 0 || !Allocated(pChannelCurve[i], n)) continue;
            const int samples = setTarget.iDataType == kChannelColour ? 3 : 1;
            auto sample = [&](const auto& image, int channel) {
                if (!moved) return SampleLine(image, line, pChannelCurve[i], samples, channel);
                // A moved overlay is applied to `turned`, made anew for each channel, and the line
                // is sampled there. This way the curve follows the overlay's position and not the
                // stored one.
                auto turned = image;
                bool done = false;
                turned.RigidTransform(&done, xfOverlay[kAngle], xfOverlay[kShiftX],
                                      xfOverlay[kShiftY], xfOverlay[kScaleX], xfOverlay[kScaleY],
                                      bBilinear, static_cast<unsigned char>(samples), aspect,
                                      centre, false, nullptr);
                return SampleLine(turned, line, pChannelCurve[i], samples, channel);
            };
            sampled = setTarget.iDataType == kChannel16Bit
                          ? sample(setTarget.img16[i], 0)
                          : sample(setTarget.img8[i], iProfileChannel);
            if (sampled) MapToWindow(*pChannelCurve[i], setTarget, i);
        }
        return sampled;
    }

    // The saved picture's curve is allocated even while that picture is shown; bShowingSaved only
    // turns off the matching of peaks below.
    bool compare = false;
    if (!bChannelsLoaded && bCompareSaved && pSavedImg8 && Allocated(pCurveSaved, n))
        compare = !bShowingSaved;

    bool sampled;
    if (fromBits)
        sampled = SampleLine(shown, line, curve, shownSamples, iProfileChannel);
    else if (pImg16)
        sampled = SampleLine(*pImg16, line, curve, 1, 0);
    else
        sampled = SampleLine(*pImg8, line, curve, shownSamples, 0);
    // Calibration applies to image values only. Samples of the shown bitmap are display bytes, so
    // they keep their 0..255 scale.
    if (sampled && !fromBits && !bChannelsLoaded && bValueCalibrated)
        for (int32_t i = 0; i < curve->n; ++i)
            curve->y[i] = curve->y[i] * fValueScale + fValueOffset;

    // The order matters: sampling the saved image is part of the condition and fills pCurveSaved
    // even when compare is false and no scaling follows.
    if (bCompareSaved && pCurveSaved && pCurveSaved->n > 0 && pSavedImg8 &&
        SampleLine(*pSavedImg8, line, pCurveSaved, 1, 0) && compare && sampled) {
        // The lower curve is raised to the other's peak.
        const float shownPeak = Peak(*curve), savedPeak = Peak(*pCurveSaved);
        // Peaks of 100 and 200 double the shown curve, while peaks within 5 percent of each other
        // are left alone. The 0.005 limit avoids dividing by a peak near zero.
        if (savedPeak > 1.05f * shownPeak && shownPeak > 0.005f)
            Multiply(*curve, savedPeak / shownPeak);
        else if (shownPeak > 1.05f * savedPeak && savedPeak > 0.005f)
            Multiply(*pCurveSaved, shownPeak / savedPeak);
    }
    return sampled;
}
