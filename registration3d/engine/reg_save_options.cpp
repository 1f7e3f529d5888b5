/*
 * Turns the six save choices into the extension, byte depth and saver code of the files to be
 * written, and decides which dialog answers replace the kept ones. Two rule sets run side by side:
 * one yields extensions, the other format codes for the original resolution, and
 * RegWrittenExtension picks between them by the resolution choice. No state is kept between calls.
 */
#include "registration3d/engine/reg_save_options.h"

#include <cmath>

RegSaveOptions RegSaveOptions::FromArray(const int32_t values[6]) {
    // The initialiser is positional, so the field order of the struct, this list and ToArray have
    // to change together.
    return {values[0], values[1], values[2], values[3], values[4], values[5]};
}

void RegSaveOptions::ToArray(int32_t values[6]) const {
    values[0] = region;
    values[1] = resolution;
    values[2] = dataRange;
    values[3] = fileFormat;
    values[4] = combined;
    values[5] = saveReference;
}

void AdoptSaveChoices(RegSaveOptions& kept, const RegSaveOptions& chosen, bool combinedAllowed,
                      bool samePixelSize, bool downsized) {
    // When this fails, the earlier combined and reference choices stay as they were; they are not
    // reset to 0.
    if (combinedAllowed && samePixelSize) {
        kept.combined = chosen.combined;
        kept.saveReference = chosen.saveReference;
    }
    if (downsized) kept.resolution = chosen.resolution;
    kept.region = chosen.region;
    kept.dataRange = chosen.dataRange;
    kept.fileFormat = chosen.fileFormat;
}

bool SamePixelSizes(const float target[3], const float reference[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(1.0f - target[i] / reference[i]) < 0.001f)) return false;
    return true;
}

bool IsDownsized(const float loadedTarget[3], const float datasetTarget[3],
                 const float loadedReference[3], const float datasetReference[3]) {
    for (int i = 0; i < 3; ++i) {
        // A NaN ratio compares false here, so it does not count as downsized.
        if (std::fabs(loadedTarget[i] / datasetTarget[i] - 1.0f) > 0.001f) return true;
        if (std::fabs(loadedReference[i] / datasetReference[i] - 1.0f) > 0.001f) return true;
    }
    return false;
}

namespace {

std::string ByFileFormat(int fileFormat) {
    return fileFormat == 1 ? "bmp" : fileFormat == 2 ? "jpg" : "png";
}

}  // namespace

std::string RegSeriesExtension(int firstVolumeBytes, const RegSaveOptions& options) {
    // A 1-byte volume falls through even at the original range: with file format 2 it gets "jpg"
    // here, while RegSeriesFormatCode gives kRegPng.
    if (firstVolumeBytes == 2 && options.dataRange == 1) return "tif";
    return ByFileFormat(options.fileFormat);
}

std::string RegDifferenceExtension(const std::string& targetExt, const std::string& referenceExt,
                                   const RegSaveOptions& options) {
    // One 8-bit side is enough to make the difference 8-bit.
    if (targetExt == "tif" && referenceExt == "tif" && options.dataRange == 1) return "tif";
    return ByFileFormat(options.fileFormat);
}

int RegOutputBytes(const std::string& extension) { return extension == "tif" ? 2 : 1; }

int RegSeriesFormatCode(int firstVolumeBytes, const RegSaveOptions& options) {
    if (options.dataRange == 1) return firstVolumeBytes == 2 ? kRegTif : kRegPng;
    return options.fileFormat == 1 ? kRegBmp : options.fileFormat == 2 ? kRegJpg : kRegPng;
}

int RegDifferenceFormatCode(const std::string& differenceExt) {
    if (differenceExt == "tif") return kRegTif;
    if (differenceExt == "bmp") return kRegBmp;
    if (differenceExt == "jpg") return kRegJpg;
    return kRegPng;
}

const char* RegFormatExtension(int code) {
    switch (code) {
    case kRegBmp: return "bmp";
    case kRegTif: return "tif";
    case kRegJpg: return "jpg";
    default: return "png";
    }
}

std::string RegWrittenExtension(int firstVolumeBytes, const RegSaveOptions& options) {
    if (options.resolution == 1)
        return RegFormatExtension(RegSeriesFormatCode(firstVolumeBytes, options));
    return RegSeriesExtension(firstVolumeBytes, options);
}
