#pragma once
// The six choices of saving a registered pair, the extension and depth each written series
// takes from them, and the format codes the original-resolution road hands to the VOI saver.
#include <cstdint>
#include <string>

struct RegSaveOptions {
    int32_t region = 0;         // 0 the whole volume, 1 the VOI drawn on the main view
    int32_t resolution = 0;     // 0 as loaded, 1 original (resliced from disk)
    int32_t dataRange = 0;      // 0 as displayed, 1 original
    int32_t fileFormat = 0;     // 0 png, 1 bmp, 2 jpg
    int32_t combined = 0;       // 0 none, 1 difference
    int32_t saveReference = 0;  // 0 or 1

    // The document's six remembered values, in the same order.
    static RegSaveOptions FromArray(const int32_t values[6]);
    void ToArray(int32_t values[6]) const;
};

// What the dialog returned is taken over, whatever closed it: the combined image and the
// reference only when combined images are allowed and the pixel sizes agree, the resolution
// only for downsized volumes; region, range and format always.
void AdoptSaveChoices(RegSaveOptions& kept, const RegSaveOptions& chosen, bool combinedAllowed,
                      bool samePixelSize, bool downsized);

// Pixel sizes x, y and slice spacing of two datasets agree within 0.1 %.
bool SamePixelSizes(const float target[3], const float reference[3]);
// One of the loaded/dataset pixel-size ratios differs from 1 by more than 0.001.
bool IsDownsized(const float loadedTarget[3], const float datasetTarget[3],
                 const float loadedReference[3], const float datasetReference[3]);

// "tif" for a 2-byte first volume saved at the original range; otherwise by the file format:
// 1 "bmp", 2 "jpg", any other "png".
std::string RegSeriesExtension(int firstVolumeBytes, const RegSaveOptions& options);
// "tif" when both sides write "tif" at the original range; otherwise by the file format.
std::string RegDifferenceExtension(const std::string& targetExt, const std::string& referenceExt,
                                   const RegSaveOptions& options);
// Bytes per pixel written with an extension: 2 for "tif", else 1.
int RegOutputBytes(const std::string& extension);

// Format codes of the VOI saver (also indices of the program's extension table).
enum RegFormatCode : int { kRegBmp = 0, kRegTif = 1, kRegJpg = 2, kRegPng = 3 };
// Target or reference: the original range gives tif for 2-byte data and png for 1-byte data;
// the range as displayed follows the file format.
int RegSeriesFormatCode(int firstVolumeBytes, const RegSaveOptions& options);
// The difference's code from its extension.
int RegDifferenceFormatCode(const std::string& differenceExt);
const char* RegFormatExtension(int code);

// The extension a side's series is written with on the chosen road: at the original resolution
// the VOI saver's code decides (1-byte data at the original range become "png"), else the rule
// of RegSeriesExtension. Older series are deleted under this extension, so they do not pile up.
std::string RegWrittenExtension(int firstVolumeBytes, const RegSaveOptions& options);
