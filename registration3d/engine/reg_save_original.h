#pragma once
// The original-resolution road's own arithmetic: the output box in target dataset pixels, and
// the difference of the two saved series read back from disk file by file.
#include <functional>
#include <string>

#include "registration3d/engine/reg_save_pixels.h"

class BlockReadProgress;

// A dataset's frame as its reconstruction record gives it.
struct RegDatasetFrame {
    int width = 0;
    int height = 0;
    int slices = 0;
    float pixelX = 0;  // mm
    float pixelY = 0;
    float sliceSpacing = 0;
    float zOrigin = 0;
};

struct RegOutputBox {
    int width = 0;
    int height = 0;
    int depth = 0;
};
// The reference's size in target pixels replaces the target's only when it is more than 4
// pixels larger or smaller; the width is a multiple of 4.
RegOutputBox OriginalOutputBox(const RegDatasetFrame& target, const RegDatasetFrame& reference);

// The difference pass over indices first ... last of the two saved series.
struct RegDifferenceJob {
    std::string targetSeries, referenceSeries, differenceSeries;
    std::string targetExt, referenceExt, differenceExt;
    int targetDigits = 4;
    int referenceDigits = 4;
    int first = 0;
    int last = -1;
    bool originalRange = false;
    int targetWindow[2] = {0, 65535};  // display windows of the first volumes
    int referenceWindow[2] = {0, 65535};
    RegGreyRange range;               // goes with every file
    std::function<void()> atFirstIndex;  // writes the difference log
};
struct RegDifferenceResult {
    int written = 0;
    bool stopped = false;
    std::string lastFile;
};
// Missing or unreadable pairs are skipped; different sizes or a failed write end the pass. A
// stop adds "\nUser interruption. " to `errors`.
RegDifferenceResult RunRegDifference(const RegDifferenceJob& job, BlockReadProgress& progress,
                                     std::string& errors);

// "Saving %d difference images (read tar/ref images from disk): ".
std::string RegDifferenceTitle(int count);

// The status line after the original-resolution road; a side whose log could not be written
// counts as failed.
struct RegOriginalOutcome {
    bool stopped = false;
    bool saveTarget = false, targetOk = false;
    bool saveReference = false, referenceOk = false;
    bool difference = false;
    int differenceFiles = 0;
};
std::string RegOriginalSummary(const RegOriginalOutcome& outcome);
