#pragma once
// The 2D registration panel's rules for manual alignment and display contrast: blending weights
// from the slider, the zoom text, the zoom buttons' step, which typed values are taken, the
// snapping of a histogram selection and the decoding of the colour scale's notification.
#include <string>

struct BlendWeights {
    int target = 100;
    int reference = 100;
};
// Slider position 0..100 is the target's share.
BlendWeights BlendWeightsFromSlider(int position);
// The share shown back on the slider.
int SliderFromBlendWeights(const BlendWeights& w);

// The scale in percent as the zoom edit box shows it.
std::string ZoomText(float scale);

// The "+" and "-" steps: the zoom step shrinks tenfold until the scale cannot reach 0.
float ZoomInStep(float scale, float zoomStep);
float ZoomOutStep(float scale, float zoomStep);

// Typed values: true when the value differs enough from the current one and stays in bounds.
bool AcceptShift(float current, double value, int limit);
bool AcceptAngle(float current, double value, float rotationStep);
// The zoom edit's percent; the new scale in `scale` when taken.
bool AcceptZoom(float currentScale, double percent, float scalingRange, float& scale);

// A histogram selection given as fractions x 1e8 of the range [a, b] (wParam < 0 or
// lParam == -1: that end unchanged) made into a display window. 8-bit images clamp to 0..255,
// others snap to multiples of 256 within 0..65535.
void SnapHistogramSelection(int bytesPerPixel, double a, double b, long wParam, long lParam,
                            int& low, int& high);

// "update_colorscale": wParam = scheme x 1000 + lower + 2000, lParam = gamma x 65536 + upper.
struct ColorScaleUpdate {
    bool hasScheme = false;
    int scheme = 0;
    bool hasMarkers = false;
    int lower = 0, upper = 0, gamma = 0;
};
ColorScaleUpdate DecodeColorScaleUpdate(long wParam, long lParam);

// The contrast prompt's pair is taken when 0 <= low < high <= 255.
inline bool ValidContrast(int low, int high) { return low >= 0 && low < high && high <= 255; }
