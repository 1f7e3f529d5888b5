/*
 * Tries the cheap sources first and reads pixels only when they give no usable span. Stack headers
 * are merged into one range, while Interfile data start from their number format. Whichever source
 * supplies the range, the same margins are added at the end.
 */
#include "document/engine/raw_value_range.h"

#include <algorithm>
#include <vector>

#include "formats/interfile_header.h"
#include "platform/c_locale.h"

namespace {

// A span below this counts as no range, which includes the inverted start values.
constexpr float kEmptyRange = 1e-6f;

// The range an Interfile number format can hold. The signed maxima 239, 61439 and 4026531840 are
// the ones the stored data were written against.
bool InterfileFormatRange(const InterfileHeader& header, float& minimum, float& maximum) {
    if (header.numberFormat != kUnsignedInteger && header.numberFormat != kSignedInteger)
        return false;
    const bool isSigned = header.numberFormat == kSignedInteger;
    switch (header.bytesPerPixel) {
    case 1:
        maximum = isSigned ? 239.0f : 255.0f;
        break;
    case 2:
        maximum = isSigned ? 61439.0f : 65535.0f;
        break;
    default:
        maximum = isSigned ? 4026531840.0f : 4294967296.0f;
        break;
    }
    minimum = isSigned ? -maximum : 0.0f;
    return true;
}

}  // namespace

bool FindRawValueRange(const RawRangeSource& source, float& minimum, float& maximum,
                       std::string& report) {
    // Inverted start values: if no header can be read, minimum stays above maximum and the check
    // after the loop reports it.
    minimum = 65535;
    maximum = -65535;
    for (const std::string& file : source.stackFiles) {
        RawStackHeader header{};
        int error = 0;
        if (ReadRawHeader(file, &header, nullptr, nullptr, nullptr, &error, nullptr)) {
            minimum = std::min(minimum, header.word[kRawMinValue]);
            maximum = std::max(maximum, header.word[kRawMaxValue]);
        }
    }
    if (!source.stackFiles.empty() && minimum > maximum) {
        report += "\nInvalid file header (invalid minimum/maximum range). ";
        return false;
    }
    // The zero span forces the branch below, so Interfile data take their format's range and are
    // scanned only when the format has none.
    if (source.interfile != nullptr) minimum = maximum = 0;
    if (maximum - minimum < kEmptyRange &&
        (source.interfile == nullptr ||
         !InterfileFormatRange(*source.interfile, minimum, maximum))) {
        // Negative dimensions count as zero, and an empty slice skips the scan.
        std::vector<float> slice(size_t(std::max(source.width, 0)) *
                                 size_t(std::max(source.height, 0)));
        minimum = 65535;
        maximum = -65535;
        for (int z = 0; z < source.slices && !slice.empty(); z += 8) {
            int error = 0;
            if (!ReadRawStack(source.dataPath, slice.data(), z, 1, nullptr, nullptr, &error,
                              nullptr, source.interfile, nullptr, 0, 0)) {
                report += FormatC("\nFailed to read data: %s", source.dataPath.c_str());
                return false;
            }
            const auto [low, high] = std::minmax_element(slice.begin(), slice.end());
            minimum = std::min(minimum, *low);
            maximum = std::max(maximum, *high);
        }
        // Flat data need some width: a constant 7 becomes 6 to 8.
        if (maximum - minimum < kEmptyRange) {
            const float value = minimum;
            minimum = value - 1;
            maximum = value + 1;
        }
    }
    // A range of 0 to 255 gives d = 12.75 and ends as -12.75 to 306.
    const float d = (maximum - minimum) * 0.05f;
    maximum += 4 * d;
    minimum -= d;
    return true;
}
