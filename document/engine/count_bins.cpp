/*
 * Takes the bin number and bin count from a file name, forms the name of each sibling bin and
 * analyses it on disk. A sibling counts when its image range fits that of the given file. Findings
 * are appended to the message as the loop goes, and the numbers of the matching bins are packed
 * into the caller's array.
 */
#include "document/engine/count_bins.h"

#include <cstdio>

#include "formats/dataset_recognition.h"
#include "formats/file_names.h"

namespace {

// A line longer than 255 characters is cut, not overrun. The arguments go straight to snprintf, so
// their types must match the format.
template <typename... Args>
void Append(std::string& message, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    message += line;
}

void AppendNotBinned(std::string& message, int count) {
    if (count <= kMaxBins)
        message += "Possibly not a valid Korvane listmode/gated dataset (file name convention).\n";
    else
        Append(message, "Number of total bins/frames (%d) exceeds the maximum limit(%d).\n", count,
               kMaxBins + 1);
}

// For a first index of 1, a step of 2 and 5 images this gives 1 + 2 * 4 = 9.
int LastIndex(const DatasetInfo& info) {
    return info.iFirstSeq + info.iSeqStep * (info.iTotalSeq - 1);
}

}  // namespace

int CountBins(const std::string& path, const DatasetInfo& given, std::string& message,
              uint16_t* bins, int8_t digits) {
    message.clear();
    try {
        uint16_t bin = 0, count = 0;
        StampKind kind = kNoStamp;
        const int index = ParseSequenceNumber(path, &bin, &count, &kind, digits);
        if (index < 0) {
            message +=
                "Not a valid Korvane dataset: no sequece number can be found in the file name.\n";
            return 0;
        }
        if (count < 2) {
            if (bins) bins[0] = 1;
            return 1;
        }
        // `bin` counts from 0, so it has to be below `count`.
        if ((kind != kPartStamp && kind != kTimeBinStamp) || count > kMaxBins || bin >= count) {
            AppendNotBinned(message, count);
            return 0;
        }
        Append(message, "Given bin %d has range [%d, %d, +%d]. \n", bin, given.iFirstSeq,
               LastIndex(given), given.iSeqStep);
        const std::string base = GetAdjacentFileName(path, false, digits);
        const std::string ext = GetFileExt(path);
        int consistent = 0;
        bool allFound = true;
        for (int i = 0; i < count; ++i) {
            // The given bin is taken as consistent without a lookup, since its range is the
            // yardstick for the others.
            bool same = i == bin;
            if (!same) {
                const std::string name = MakeSeriesFileName(
                    base, ext, index, kind, static_cast<uint16_t>(i), count, digits);
                DatasetInfo info{};
                std::string report;
                if (name.size() < 4) {
                    Append(message, "Failed to form file name for bin %d \n", i);
                } else if (!AnalyseDataset(name, &info, report, 0, nullptr, nullptr, nullptr,
                                           digits, 0)) {
                    Append(message, "Bin %d not found. \n", i);
                } else if (info.iTotalSeq < given.iTotalSeq || info.iSeqStep != given.iSeqStep ||
                           info.iFirstSeq != given.iFirstSeq) {
                    // Fewer images, another step or another first index lead here; a bin with more
                    // images than the given one still counts.
                    Append(message,
                           "Bin %d found, but has different range [%d, %d, +%d]. Not counted. \n",
                           i, info.iFirstSeq, LastIndex(info), info.iSeqStep);
                } else {
                    Append(message, "Bin %d found with the same range. Counted. \n", i);
                    same = true;
                }
            }
            // Packed without gaps and numbered from 1: with 4 bins and index 2 missing, the array
            // gets 1, 2, 4 and the result is 0. The array needs room for `count` entries.
            if (same && bins) bins[consistent] = static_cast<uint16_t>(i + 1);
            consistent += same;
            allFound = allFound && same;
        }
        return allFound ? 1 : 0;
    } catch (...) {
        message += "Unknown exception occurred when checking dataset consistency. ";
        return 0;
    }
}
