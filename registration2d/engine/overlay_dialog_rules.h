#pragma once
// The image overlay dialog's rules without a window: the set-up rebuilt from the images' headers
// and the secondary's scan log, the list rows' texts, the weight and range edits, the slice
// rule, the histogram, and the "TransFormed_" series of the primary.
#include <cstdint>
#include <string>
#include <vector>

#include "core/OverlaySetup.h"

inline constexpr int kOverlayMaxSecondaries = 8;

// A file header as far as the dialog needs it; all zero when it could not be read.
struct OverlayImageHeader {
    int width = 0;
    int height = 0;
    int bits = 0;
    int ppmX = 0;  // pixels per metre
    int ppmY = 0;
};

// The ROI of a reconstruction record.
struct OverlayRoi {
    float referenceLength = 0;
    float left = 0;
    float top = 0;
};

// The transform the secondary's scan log holds in "Registration with CT" (missing keys are 0).
struct OverlayLoggedTransform {
    float rotation = 0;  // degrees
    float shiftXUm = 0;
    float shiftYUm = 0;
    float shiftZUm = 0;
};
// The secondary's scan log: its path without the last (digits + 4) characters, then ".log".
std::string OverlaySecondaryLog(const std::string& secondaryPath, int digits);
OverlayLoggedTransform ReadOverlayLoggedTransform(const std::string& logPath);

// The dialog's own values, index 0 the primary and 1..8 the secondaries.
struct OverlayValues {
    uint8_t weights[9] = {1, 4, 4, 4, 4, 4, 4, 4, 4};
    uint16_t low[9] = {};
    uint16_t high[9] = {};
    uint8_t combineMode = 0;  // 0 "Overlay", 3 "Regulate"
};

// The leading secondaries whose path has at least 6 characters.
int OverlaySecondaryCount(const std::string paths[kOverlayMaxSecondaries]);

struct OverlaySetupInputs {
    OverlayImageHeader secondary;
    OverlayImageHeader primary;  // a primary is present when its bits are not 0
    int secondaryCount = 0;
    int secondarySliceCount = 0;
    int secondaryFirstIndex = 0;
    OverlayValues values;
    // The transform: from the log when `fromLog`, else the four edits' values.
    bool fromLog = false;
    OverlayLoggedTransform logged;
    OverlayRoi secondaryRoi;
    OverlayRoi primaryRoi;
    float shiftX = 0, shiftY = 0, shiftZ = 0, rotation = 0;
};
OverlaySetup BuildOverlaySetup(const OverlaySetupInputs& in);

// The list's rows: "Primary", "Secondary %d" for 1 to n, "Combined".
struct OverlayRowText {
    std::string image, colour, range, weight, dataset;
};
// Row k's texts from its path, digit count, colour (blue, green, red, 0 as 0x00RRGGBB), range
// and weight.
OverlayRowText OverlayRow(int row, int secondaryCount, const std::string& path, int digits,
                          uint32_t colour, uint16_t low, uint16_t high, uint8_t weight);

// The value prompt's check: the error lines, empty when the values are taken.
std::string CheckOverlayRowValues(int weight, int low, int high);

// "Weight +" / "Weight -" on the selected row (-1 none; 0 the primary; 1..n a secondary; n + 1
// and above "Combined"). Weights stay within 1 ... 255.
void RaiseOverlayWeight(OverlayValues& v, int selected, int secondaryCount, bool unify);
void LowerOverlayWeight(OverlayValues& v, int selected, int secondaryCount, bool unify);
// "Unify secondary images": every secondary takes the weight and range of the selected one
// (secondary 1 when the selection is not a secondary). Nothing below two secondaries.
void UnifyOverlaySecondaries(OverlayValues& v, int selected, int secondaryCount);

// A slice number is taken when it is not negative, differs from the current one and lies in the
// first secondary's series.
bool OverlaySliceAcceptable(int n, int current, int first, int count, int step);
// The primary's slice for a secondary slice: trunc(slice x zoomZ + shiftZ + 0.5).
int OverlayPrimarySlice(const OverlaySetup& setup, int secondarySlice);

// 256 bins, bin b counting the 16-bit pixels whose high byte is b.
std::vector<float> OverlayHistogram(const uint16_t* pixels, size_t count);
// The histogram's selection (values) snapped to multiples of 256 within 0 ... 65535.
void SnapOverlayRange(double lower, double upper, int& low, int& high);

// The file dialog's filter index for an extension (or the path's last three characters).
int OverlayFilterIndex(const std::string& extension);

// "Save...": refused texts ("" when the transform may be applied), the confirmation, and the
// output names.
std::string OverlaySaveRefusal(bool hasPrimary, const OverlaySetup& setup);
std::string OverlaySaveConfirmation(const OverlaySetup& setup, const std::string& firstOutput);
// The primary path with "TransFormed_" before its last (digits + 4) characters, numbered `n`.
std::string TransformedFileName(const std::string& primaryPath, int digits, int n);
// Which primaries can be written: 16-bit TIFF, 8-bit BMP, JPG or PNG. Otherwise the box text
// naming the type.
std::string TransformedTypeRefusal(const std::string& primaryPath, int bits);
