/*
 * Works out the numbers, texts and limits for a dialog that overlays secondary images on a primary
 * one. The functions keep no state between calls. BuildOverlaySetup joins image headers, typed or
 * logged shifts and display values into one setup, which the slice mapping, the save refusal and
 * the confirmation text then read. In the weight and range arrays entry 0 belongs to the primary
 * and entries 1 to n to the secondaries.
 */
#include "registration2d/engine/overlay_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "core/settings.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

std::string OverlaySecondaryLog(const std::string& secondaryPath, int digits) {
    // The cut covers the slice number, the dot and a three-letter extension: with 4 digits,
    // "slice_0012.tif" loses 8 characters and becomes "slice_.log".
    const size_t cut = size_t(digits) + 4;
    if (secondaryPath.size() < cut) return secondaryPath + ".log";
    return secondaryPath.substr(0, secondaryPath.size() - cut) + ".log";
}

OverlayLoggedTransform ReadOverlayLoggedTransform(const std::string& logPath) {
    const char* f = logPath.c_str();
    const char* s = "Registration with CT";
    OverlayLoggedTransform t;
    // The shifts stay in micrometres here; BuildOverlaySetup turns them into pixels once the pixel
    // size is known.
    t.rotation = ReadIniFloat(f, s, "Transaxial rotation", 0.0f);
    t.shiftXUm = ReadIniFloat(f, s, "X shift in micron", 0.0f);
    t.shiftYUm = ReadIniFloat(f, s, "Y shift in micron", 0.0f);
    t.shiftZUm = ReadIniFloat(f, s, "Z shift in micron", 0.0f);
    return t;
}

int OverlaySecondaryCount(const std::string paths[kOverlayMaxSecondaries]) {
    // Counting stops at the first path shorter than six characters, so a filled entry after an
    // empty one is not counted.
    int n = 0;
    while (n < kOverlayMaxSecondaries && paths[n].size() >= 6) ++n;
    return n;
}

OverlaySetup BuildOverlaySetup(const OverlaySetupInputs& in) {
    OverlaySetup s;
    // A depth of 0 bits means there is no primary. The secondary's header then supplies the
    // primary's size and resolution, while primaryBytes stays 0.
    const bool hasPrimary = in.primary.bits != 0;
    const OverlayImageHeader& primary = hasPrimary ? in.primary : in.secondary;
    s.primaryBytes = static_cast<uint8_t>(hasPrimary ? in.primary.bits / 8 : 0);
    s.secondaryCount = static_cast<uint8_t>(in.secondaryCount);
    s.secondaryBytes = static_cast<uint8_t>(in.secondary.bits / 8);
    s.secondaryWidth = static_cast<uint16_t>(in.secondary.width);
    s.secondaryHeight = static_cast<uint16_t>(in.secondary.height);
    s.primaryWidth = static_cast<uint16_t>(primary.width);
    s.primaryHeight = static_cast<uint16_t>(primary.height);
    s.secondarySliceCount = static_cast<uint16_t>(in.secondarySliceCount);
    s.secondaryFirstIndex = static_cast<uint16_t>(in.secondaryFirstIndex);
    s.primaryCentreX = float(s.primaryWidth / 2);
    s.primaryCentreY = float(s.primaryHeight / 2);
    s.secondaryCentreX = float(s.secondaryWidth / 2);
    s.secondaryCentreY = float(s.secondaryHeight / 2);

    // Headers without a resolution count as 1 micrometre per pixel rather than an infinite size.
    const int ppmX = primary.ppmX != 0 ? primary.ppmX : in.secondary.ppmX;
    // The header gives pixels per metre, so 100000 becomes 10 micrometres. A primary without a
    // value borrows the secondary's.
    s.pixelSizeX = ppmX != 0 ? 1e6f / float(ppmX) : 1.0f;
    s.pixelSizeY = primary.ppmY != 0 ? 1e6f / float(primary.ppmY) : s.pixelSizeX;
    s.pixelSizeZ = s.pixelSizeX;
    // Zoom is the secondary's pixel size over the primary's: 50000 pixels per metre is 20
    // micrometres, and against 10 that gives 2.
    s.zoomX = in.secondary.ppmX != 0 ? (1e6f / float(in.secondary.ppmX)) / s.pixelSizeX : 1.0f;
    s.zoomY = in.secondary.ppmY != 0 ? (1e6f / float(in.secondary.ppmY)) / s.pixelSizeY : s.zoomX;
    s.zoomZ = s.zoomX;

    if (hasPrimary) {
        if (in.fromLog) {
            s.rotation = in.logged.rotation;
            // Logged shifts change sign as well as unit: 50 micrometres at 10 a pixel become -5.
            // Typed shifts, in the other branch, are taken as they are.
            s.shiftX = -(in.logged.shiftXUm / s.pixelSizeX);
            s.shiftY = -(in.logged.shiftYUm / s.pixelSizeY);
            s.shiftZ = -(in.logged.shiftZUm / s.pixelSizeZ);
            // For a cropped image the centre is that of the uncropped length, seen from the crop's
            // corner: length 1000 with left 200 gives 300.
            if (in.secondaryRoi.referenceLength != 0) {
                s.secondaryCentreX = in.secondaryRoi.referenceLength / 2 - in.secondaryRoi.left;
                s.secondaryCentreY = in.secondaryRoi.referenceLength / 2 - in.secondaryRoi.top;
            }
            if (in.primaryRoi.referenceLength != 0) {
                s.primaryCentreX = in.primaryRoi.referenceLength / 2 - in.primaryRoi.left;
                s.primaryCentreY = in.primaryRoi.referenceLength / 2 - in.primaryRoi.top;
            }
            // Both centres must be final before this step, which adds their distance to the shift.
            // With centres 500 and 300, zoom 1 and shift -5, shiftX becomes 195.
            if (in.secondaryRoi.left != 0 || in.secondaryRoi.top != 0) {
                s.shiftX = s.primaryCentreX - s.secondaryCentreX * s.zoomX + s.shiftX;
                s.shiftY = s.primaryCentreY - s.zoomY * s.secondaryCentreY + s.shiftY;
            }
        } else {
            s.shiftX = in.shiftX;
            s.shiftY = in.shiftY;
            s.shiftZ = in.shiftZ;
            s.rotation = in.rotation;
        }
    }
    s.blendMode = in.values.combineMode;
    std::copy(in.values.low, in.values.low + 9, s.low);
    std::copy(in.values.high, in.values.high + 9, s.high);
    std::copy(in.values.weights, in.values.weights + 9, s.weight);
    return s;
}

OverlayRowText OverlayRow(int row, int secondaryCount, const std::string& path, int digits,
                          uint32_t colour, uint16_t low, uint16_t high, uint8_t weight) {
    OverlayRowText t;
    t.image = row == 0                   ? std::string("Primary")
              : row <= secondaryCount ? FormatC("Secondary %d", row)
                                      : std::string("Combined");
    const bool valid = path.size() >= 5;
    if (!valid)
        t.dataset = "---";
    else if (ParseSequenceNumber(path, nullptr, nullptr, nullptr, int8_t(digits)) >= 1)
        t.dataset = GetDatasetPrefix(path, int8_t(digits));
    else
        t.dataset = GetFileName(path);
    t.weight = FormatC("%d", weight);
    t.range = valid && low < high ? FormatC("[%d, %d]", low, high) : "---";
    const int red = int(colour >> 16 & 255), green = int(colour >> 8 & 255), blue = int(colour & 255);
    // Nearly black colours show as dashes: (10, 5, 5) sums to 20 and is hidden, (10, 6, 5) is
    // shown.
    t.colour = valid && red + green + blue > 20 ? FormatC("(%d %d %d)", red, green, blue) : "---";
    return t;
}

std::string CheckOverlayRowValues(int weight, int low, int high) {
    // Both checks run, so the text can hold two messages; an empty one means the values are
    // accepted.
    std::string errors;
    if (weight < 1 || weight > 255)
        errors += FormatC("Invalid weight(%d): must be within [1, 255].\n", weight);
    if (low >= high) errors += FormatC("Invalid range: %d - %d\n", low, high);
    return errors;
}

void RaiseOverlayWeight(OverlayValues& v, int selected, int n, bool unify) {
    // Without the limit a weight of 255 would wrap to 0.
    auto raise = [](uint8_t& w) {
        if (w < 255) ++w;
    };
    if (selected == 0) {
        raise(v.weights[0]);
    } else if ((selected >= 1 && selected <= n) || (selected < 0 && unify)) {
        // A negative selection gets here only with `unify`, so it never serves as an index. Each
        // secondary stops at 255 by itself, which can narrow the differences between them.
        if (unify)
            for (int k = 1; k <= n; ++k) raise(v.weights[k]);
        else
            raise(v.weights[selected]);
    }
}

void LowerOverlayWeight(OverlayValues& v, int selected, int n, bool unify) {
    auto lower = [](uint8_t& w) {
        if (w > 1) --w;
    };
    if (selected == 0) {
        lower(v.weights[0]);
    } else if (selected >= 1 && selected <= n) {
        // With `unify` the selected weight decides for the group: once it is 1, none of the
        // secondaries is lowered. A negative selection changes nothing.
        if (!unify)
            lower(v.weights[selected]);
        else if (v.weights[selected] > 1)
            for (int k = 1; k <= n; ++k) lower(v.weights[k]);
    }
}

void UnifyOverlaySecondaries(OverlayValues& v, int selected, int n) {
    if (n < 2) return;
    // Without a selected secondary, the first one is the model for the rest. The primary's entry 0
    // is left alone.
    const int from = selected >= 1 && selected <= n ? selected : 1;
    for (int k = 1; k <= n; ++k) {
        v.weights[k] = v.weights[from];
        v.low[k] = v.low[from];
        v.high[k] = v.high[from];
    }
}

bool OverlaySliceAcceptable(int n, int current, int first, int count, int step) {
    // The end is exclusive: first 10, count 5 and step 2 accept 10 to 19, slices between steps
    // included. The 64-bit product cannot overflow.
    return n >= 0 && n != current && n >= first && int64_t(n) < int64_t(first) + int64_t(count) * step;
}

int OverlayPrimarySlice(const OverlaySetup& setup, int secondarySlice) {
    if (secondarySlice < 0) return secondarySlice;
    // Adding a half before the cast rounds to the nearest slice: slice 7 with zoom 2 and shift
    // -3.2 gives 11.3, hence 11.
    const double slice = double(secondarySlice) * setup.zoomZ + setup.shiftZ + 0.5;
    // A typed shift far outside any series gives a slice outside it, never an overflow.
    if (!(slice > -1e6 && slice < 1e6)) return -1000000;
    // Converting a double beyond int's range is undefined, so the range test has to come first;
    // written as a negation, it also catches NaN.
    return static_cast<int>(slice);
}

std::vector<float> OverlayHistogram(const uint16_t* pixels, size_t count) {
    std::vector<uint32_t> bins(256, 0);
    // The high byte picks the bin, so 0x1234 falls in bin 18. Counting in integers stays exact
    // beyond 2^24, where adding 1 to a float has no effect.
    for (size_t i = 0; i < count; ++i) ++bins[pixels[i] >> 8];
    return std::vector<float>(bins.begin(), bins.end());
}

void SnapOverlayRange(double lower, double upper, int& low, int& high) {
    // Limits snap to the edges of the histogram's bins: 1000 becomes 1024. An upper value of 65500
    // rounds to 65536 and is held to 65535.
    low = std::max(0, static_cast<int>(lower / 256 + 0.5) * 256);
    high = std::min(65535, static_cast<int>(upper / 256 + 0.5) * 256);
}

int OverlayFilterIndex(const std::string& extension) {
    // Taking the last three characters lets callers pass a whole path, as TransformedTypeRefusal
    // does. "tiff" shortens to "iff" and falls to 5.
    const std::string e = extension.size() > 3 ? extension.substr(extension.size() - 3) : extension;
    if (strcasecmp(e.c_str(), "tif") == 0) return 1;
    if (strcasecmp(e.c_str(), "bmp") == 0) return 2;
    if (strcasecmp(e.c_str(), "jpg") == 0) return 3;
    if (strcasecmp(e.c_str(), "png") == 0) return 4;
    return 5;
}

std::string OverlaySaveRefusal(bool hasPrimary, const OverlaySetup& s) {
    if (!hasPrimary) return "\nNo primary image available! ";
    const bool identity = s.shiftX == 0 && s.shiftY == 0 && s.shiftZ == 0 && s.rotation == 0 &&
                          !(std::fabs(s.zoomX - 1.0f) > 0.1f) && s.zoomY == 1.0f &&
                          s.zoomZ == 1.0f;
    return identity ? "\nNo effective transformamtion parameter! " : "";
}

std::string OverlaySaveConfirmation(const OverlaySetup& s, const std::string& firstOutput) {
    // The shifts are cut to whole pixels for display, so 2.7 reads as 2.
    return "Transform the primary image by\n)" +
           FormatC(" rotation in the slice: %.1f degrees\n ", s.rotation) +
           FormatC(" x/y/z shift: %d %d %d pixel\n ", int(s.shiftX), int(s.shiftY), int(s.shiftZ)) +
           FormatC(" x/y/z zooming: %.1f %.1f %.1f \n ", s.zoomX, s.zoomY, s.zoomZ) +
           FormatC(" output folder: %s\n first file: %s\n ", GetFolder(firstOutput, true).c_str(),
                   GetFileName(firstOutput).c_str()) +
           "Continue?";
}

std::string TransformedFileName(const std::string& primaryPath, int digits, int n) {
    const size_t cut = size_t(digits) + 4;
    // A path needs at least one character before its number, otherwise the result is empty. With 4
    // digits, "rec_0012.bmp" keeps the stem "rec_".
    if (primaryPath.size() <= cut) return {};
    const std::string stem = primaryPath.substr(0, primaryPath.size() - cut);
    const std::string ext = primaryPath.substr(primaryPath.size() - 3);
    return stem + "TransFormed_" + MakeDigitPattern(n, digits, false) + "." + ext;
}

std::string TransformedTypeRefusal(const std::string& primaryPath, int bits) {
    // Depth and type must agree: a 16-bit TIFF or an 8-bit BMP, JPG or PNG gives an empty text,
    // while an 8-bit TIFF is refused.
    const int type = OverlayFilterIndex(primaryPath);
    if (bits == 16 && type == 1) return {};
    if (bits == 8 && type >= 2 && type <= 4) return {};
    const std::string ext = primaryPath.size() >= 3 ? primaryPath.substr(primaryPath.size() - 3) : primaryPath;
    return FormatC("\nThe primary image (%d-bit, \"%s\") cannot be saved transformed: only "
                   "16-bit TIFF and 8-bit BMP, JPG or PNG images are written. ",
                   bits, ext.c_str());
}
