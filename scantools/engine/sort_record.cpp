/*
 * Stores the outcome of an image-based sort as key=value pairs in one INI section and turns it
 * back into a per-frame exclusion mask. Reading checks the stored layout against the loaded
 * dataset before it fills the bounds and levels. A list of excluded bins, either the default or
 * one parsed from typed text, is then combined with those bounds and levels. Mask and text
 * functions index the bounds directly with the bin numbers, so a list must match the record's bin
 * count.
 */
#include "scantools/engine/sort_record.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/settings.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/profile_file.h"
#include "scantools/engine/gating_gates.h"

namespace {

constexpr char kSection[] = "Sorted";

// Each pair ends with its own NUL, since the section writer takes a run of NUL-terminated strings.
void AddPair(std::string& pairs, const std::string& key, const std::string& value) {
    pairs += key;
    pairs += '=';
    pairs += value;
    pairs += '\0';
}

// Fills bins + 1 boundaries and puts the last one slightly above 100. Bins are half-open, so a
// level of exactly 100 would otherwise belong to no bin.
void EqualBounds(std::vector<float>& bounds, int32_t bins) {
    bounds.resize(static_cast<size_t>(bins) + 1);
    EqualGateDivisions(bins, bounds.data());
    bounds[static_cast<size_t>(bins)] = 100.001f;
}

}  // namespace

std::string SortRecordPath(const std::string& outputPrefix) {
    return outputPrefix + "_ImageBased_SortRecord.lst";
}

// The frame comes first in the key although the step is the first parameter: step 3, frame 12 with
// four digits each gives "I~0012~0003". Writer and reader both build their keys here, so they
// cannot drift apart.
std::string SortRecordLevelKey(const SortRecordLayout& layout, int32_t step, int32_t frame) {
    return "I~" + MakeDigitPattern(frame, layout.frameDigits, false) + "~" +
           MakeDigitPattern(step, layout.sequenceDigits, false);
}

bool WriteSortRecordFile(const std::string& path, const SortRecordLayout& layout,
                         const float* lower, const float* levels) {
    std::string pairs;
    AddPair(pairs, "Scan name", layout.scanName);
    AddPair(pairs, "PM channel", "Imagebased");
    AddPair(pairs, "Number of bins", std::to_string(layout.bins));
    AddPair(pairs, "Number of frame digit", std::to_string(layout.frameDigits));
    AddPair(pairs, "Number of sequence digit", std::to_string(layout.sequenceDigits));
    AddPair(pairs, "Number of frames", std::to_string(layout.frames));
    AddPair(pairs, "Number of angular positions", std::to_string(layout.steps));
    for (int32_t b = 0; b < layout.bins; ++b)
        AddPair(pairs, FormatC("Bin %d Lower threshold", b), FormatDecimals(lower[b], 2));
    // The plain 100 is stored, not the raised top boundary the sort itself uses; the reader raises
    // it again.
    AddPair(pairs, "Maximum level", FormatDecimals(100, 2));
    for (int32_t s = 0; s < layout.steps; ++s)
        for (int32_t f = 0; f < layout.frames; ++f)
            AddPair(pairs, SortRecordLevelKey(layout, s, f),
                    FormatDecimals(levels[static_cast<size_t>(s) * layout.frames + f], 2));
    // This extra NUL after the last pair's own marks the end of the list.
    pairs += '\0';
    std::error_code ignored;
    // Removing the old file also drops any other section in it. The error is ignored because
    // having no older file is the normal case.
    std::filesystem::remove(path, ignored);
    return WritePrivateProfileSectionA(kSection, pairs.data(), path.c_str()) != 0;
}

bool ReadSortRecordFile(const std::string& path, int32_t steps, int32_t frames,
                        SortRecordConstraint& record, std::string& reason) {
    const char* file = path.c_str();
    SortRecordLayout& layout = record.layout;
    layout.bins = ReadIniInt(file, kSection, "Number of bins", 0);
    // An absent key reads as 0 and is refused here, as is a count of 1. On any refusal
    // record.layout already holds values from the file, while bounds and levels are untouched.
    if (layout.bins < 2 || layout.bins > kMaxGates) {
        reason = "Invalid constraint file: number of bins not found!";
        return false;
    }
    layout.frameDigits = ReadIniInt(file, kSection, "Number of frame digit", 0);
    layout.sequenceDigits = ReadIniInt(file, kSection, "Number of sequence digit", 0);
    // The digit counts shape every level key, so a wrong count would make all lookups miss and
    // return -1.
    const auto digitsValid = [](int32_t d) { return d == 4 || d == 8; };
    if (!digitsValid(layout.frameDigits) || !digitsValid(layout.sequenceDigits)) {
        reason =
            "Invalid constraint file: number of digits on the frame numbers and file numbers "
            "are missing!";
        return false;
    }
    layout.frames = ReadIniInt(file, kSection, "Number of frames", 0);
    layout.steps = ReadIniInt(file, kSection, "Number of angular positions", 0);
    if (layout.frames != frames || layout.steps != steps) {
        reason = FormatC(
            "Invalid constraint file: number of frames (%d) or angular positions (%d) "
            "do not match those in loaded dataset (%d frames, %d angular positions)!",
            layout.frames, layout.steps, frames, steps);
        return false;
    }

    const int32_t bins = layout.bins;
    const float maximum = ReadIniFloat(file, kSection, "Maximum level", 0);
    // An absent or tiny maximum means the stored thresholds are not used at all; equal gates
    // replace them.
    if (maximum < 0.1f) {
        EqualBounds(record.bounds, bins);
    } else {
        record.bounds.assign(static_cast<size_t>(bins) + 1, 0.0f);
        bool valid = true;
        for (int32_t b = 0; b < bins; ++b) {
            const float z =
                ReadIniFloat(file, kSection, FormatC("Bin %d Lower threshold", b).c_str(), 0);
            record.bounds[static_cast<size_t>(b)] = z;
            // Thresholds must start at 0 or more, rise strictly and stay below the maximum: 0, 50,
            // 40 fails at bin 2. The negated comparisons make a NaN fail too. An absent threshold
            // reads as 0, which fails for each bin but the first.
            if (!(z < maximum) || (b == 0 && !(z >= 0)) ||
                (b > 0 && !(z > record.bounds[static_cast<size_t>(b) - 1])))
                valid = false;
        }
        // With a maximum of 100 this gives about 100.001, so a level equal to the maximum still
        // falls in the last bin.
        record.bounds[static_cast<size_t>(bins)] = maximum * (1 + 1e-5f);
        if (!valid) EqualBounds(record.bounds, bins);
    }

    // The -1 of an absent key lies below a valid first threshold, so such a frame matches no bin
    // and is not masked.
    record.levels.assign(static_cast<size_t>(steps) * frames, -1.0f);
    for (int32_t s = 0; s < steps; ++s)
        for (int32_t f = 0; f < frames; ++f)
            record.levels[static_cast<size_t>(s) * frames + f] =
                ReadIniFloat(file, kSection, SortRecordLevelKey(layout, s, f).c_str(), -1.0f);
    return true;
}

std::vector<int32_t> DefaultExcludedBins(int32_t bins) {
    std::vector<int32_t> excluded;
    // With 5 bins this gives 4 and 3, with 4 bins 3 and 2; the middle bin of an odd count stays
    // included.
    for (int32_t b = bins - 1; b >= bins - bins / 2; --b) excluded.push_back(b);
    return excluded;
}

bool ParseExcludedBins(const std::string& text, int32_t bins, std::vector<int32_t>& excluded) {
    int numbers[8] = {};
    // Scanning stops at the first text that is not a number, and a ninth number is not read. An
    // empty text returns EOF, which is negative, so the loop below does not run and the list stays
    // empty.
    const int count =
        std::sscanf(text.c_str(), "%d %d %d %d %d %d %d %d", &numbers[0], &numbers[1], &numbers[2],
                    &numbers[3], &numbers[4], &numbers[5], &numbers[6], &numbers[7]);
    excluded.clear();
    for (int i = 0; i < count; ++i) {
        if (numbers[i] < 0 || numbers[i] >= bins ||
            std::find(excluded.begin(), excluded.end(), numbers[i]) != excluded.end()) {
            // A refused text leaves an empty list, not the numbers accepted before the bad one.
            excluded.clear();
            return false;
        }
        excluded.push_back(numbers[i]);
    }
    return true;
}

std::vector<uint8_t> ConstraintMask(const SortRecordConstraint& record,
                                    const std::vector<int32_t>& excluded) {
    std::vector<uint8_t> mask(record.levels.size(), 0);
    for (size_t k = 0; k < mask.size(); ++k) {
        const float level = record.levels[k];
        for (const int32_t b : excluded) {
            const auto i = static_cast<size_t>(b);
            // The lower boundary belongs to the bin and the upper one to the next: with bounds 50
            // and 75, a level of 75 is outside.
            if (record.bounds[i] <= level && level < record.bounds[i + 1]) mask[k] = 1;
        }
    }
    return mask;
}

std::string ConstraintText(const SortRecordConstraint& record,
                           const std::vector<int32_t>& excluded) {
    std::string text = "Excluded bin(s): ";
    for (const int32_t b : excluded) {
        const auto i = static_cast<size_t>(b);
        text += FormatC("%d, [%.1f%%, %.1f%%] ", b, record.bounds[i], record.bounds[i + 1]);
    }
    return text;
}
