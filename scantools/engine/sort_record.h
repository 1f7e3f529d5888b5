#pragma once
// The sort record file "{O}_ImageBased_SortRecord.lst": one "Sorted" section with the sort's
// layout, its bin thresholds and the level of every frame. Read back, it gives a constraint:
// frames whose recorded level lies in excluded bins are left out of a later curve.
#include <cstdint>
#include <string>
#include <vector>

struct SortRecordLayout {
    std::string scanName;  // P without its folder
    int32_t bins = 0;
    int32_t frameDigits = 4;
    int32_t sequenceDigits = 4;
    int32_t frames = 0;
    int32_t steps = 0;
};

// O + "_ImageBased_SortRecord.lst".
std::string SortRecordPath(const std::string& outputPrefix);

// The key of a frame's level: "I~{frame}~{step}", zero-padded to the record's digit counts.
std::string SortRecordLevelKey(const SortRecordLayout& layout, int32_t step, int32_t frame);

// Writes the whole file in one replacement after deleting an older one: the layout, "Bin %d
// Lower threshold" for `lower`[0 .. bins-1], "Maximum level" 100 and every level (step outer,
// frame inner), decimals with 2 places. False when it could not be written.
bool WriteSortRecordFile(const std::string& path, const SortRecordLayout& layout,
                         const float* lower, const float* levels);

struct SortRecordConstraint {
    SortRecordLayout layout;
    std::vector<float> bounds;  // bins + 1 boundaries
    std::vector<float> levels;  // steps x frames, a missing key as -1
};

// Reads a record written for a scan of `steps` x `frames`; false with the reason in `reason`.
// More than 16 bins are refused as a record without its bin count.
bool ReadSortRecordFile(const std::string& path, int32_t steps, int32_t frames,
                        SortRecordConstraint& record, std::string& reason);

// The bins excluded by default: the upper bins div 2 of them, highest first.
std::vector<int32_t> DefaultExcludedBins(int32_t bins);

// Up to eight bin numbers typed by a person; false when one is outside 0 .. bins-1 or repeated.
// A text without numbers excludes nothing.
bool ParseExcludedBins(const std::string& text, int32_t bins, std::vector<int32_t>& excluded);

// One byte per frame (step x frames + frame): 1 when its recorded level lies in an excluded bin.
std::vector<uint8_t> ConstraintMask(const SortRecordConstraint& record,
                                    const std::vector<int32_t>& excluded);

// "Excluded bin(s): " and "%d, [%.1f%%, %.1f%%] " for each excluded bin.
std::string ConstraintText(const SortRecordConstraint& record,
                           const std::vector<int32_t>& excluded);
