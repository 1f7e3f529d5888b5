/*
 * Finds which files on disk belong to a numbered series, measures the evenly spaced run through
 * one of them, and uses both to tell a 4-digit index from an 8-digit one. DetectIndexLength asks
 * CollectDatasetFiles about each length first; if both remain possible, ResolveTie counts the
 * series with 8 digits and looks at how its numbers run. The counting works on a sorted list
 * without duplicates, which the neighbour search and the membership tests depend on.
 */
#include "formats/numbered_series.h"

#include "formats/dataset_files.h"
#include "formats/file_names.h"
#include "formats/log_text.h"
#include "platform/file_finder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The indices of the members, sorted and distinct: the same facts as the presence table, found by
// binary search, so that an 8-digit series does not need 100 MB cleared for every count.
using Marks = std::vector<int32_t>;

bool IsMarked(const Marks& marks, int64_t index) {
    return std::binary_search(marks.begin(), marks.end(), index);
}

// The distance to the nearest member on either side of `own`, 0 when there is none within `span`.
int64_t NearestStep(const Marks& marks, int64_t own, int64_t span) {
    // The start value fails the span test below, so a member without neighbours gives 0. With
    // members 10, 12 and 20 and own 12, the distances are 8 and 2, and the result is 2.
    int64_t nearest = std::numeric_limits<int64_t>::max();
    auto above = std::upper_bound(marks.begin(), marks.end(), own);
    if (above != marks.end()) nearest = *above - own;
    auto below = std::lower_bound(marks.begin(), marks.end(), own);
    if (below != marks.begin()) nearest = std::min(nearest, own - *(below - 1));
    return nearest <= span ? nearest : 0;
}

// Navigation images and a scan log beside an 8-digit name hint that its index really has 8 digits.
bool HasNavigationFiles(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) dot = path.size();
    // The name needs 8 digits and at least one character before them, or the cut below would go
    // wrong. "scan00000001.tif" has its dot at 12 and is cut to "scan".
    if (dot < 9) return false;
    const std::string cut = path.substr(0, dot - 8);
    for (const char* suffix : {"_spr.*", "_sp2.*", "_ar*.*", ".log"})
        if (!ListMatchingFiles(cut + suffix).empty()) return true;
    return false;
}

// Both lengths are plausible and neither is confirmed: let the series on disk decide.
uint8_t ResolveTie(const std::string& path) {
    // Everything here is read as 8 digits; a name or series that fails that reading falls back to
    // 4.
    const int64_t own = ParseSequenceNumber(path, nullptr, nullptr, nullptr, 8);
    if (own < 0) return 4;
    int32_t blockCount = 0, step = 0, blockFirst = 0, firstFound = 0, lastFound = 0;
    if (CountSeriesFiles(path, &blockCount, &step, &blockFirst, nullptr, &firstFound, &lastFound,
                         8) <= 0)
        return 4;
    auto byNavigation = [&] { return static_cast<uint8_t>(HasNavigationFiles(path) ? 8 : 4); };
    // A lone file shows no run, and numbers below 10000 leave the upper four digits at zero, so
    // the numbering cannot tell the lengths apart.
    if (blockCount < 2 || lastFound < 10000) return byNavigation();
    // Computed in 64 bits so that the product cannot overflow. A first index of 3, 4 members and a
    // step of 2 end at 9.
    const int64_t blockLast = blockFirst + int64_t{blockCount - 1} * step;
    // One even run covers the whole series, so the eight digits count as one number.
    if (blockFirst == firstFound && blockLast == lastFound) return 8;
    // A run that passes from 9999 to 10000 carries into the fifth digit, which a 4-digit index
    // could not do.
    if (own < 10000) return blockLast > 9999 ? 8 : byNavigation();
    // The same carry test for larger numbers: a run from 19998 to 20003 has upper parts 1 and 2,
    // so it needs 8 digits. A run that stays within one upper part could be a 4-digit series whose
    // prefix ends in digits.
    if (blockFirst < 10000 || blockFirst / 10000 != blockLast / 10000) return 8;
    return byNavigation();
}

}  // namespace

int SeriesTableSize(int8_t indexLength) {
    switch (indexLength) {
    case 5:
        return 100000;
    case 6:
        return 1000000;
    case 7:
        return 10000000;
    case 8:
        return 100000000;
    default:
        return 10000;
    }
}

int CountSeriesFiles(const std::string& path, int32_t* blockCount, int32_t* step,
                     int32_t* blockFirst, uint8_t* table, int32_t* firstFound, int32_t* lastFound,
                     int8_t indexLength) {
    if (!FileExists(path)) return 0;
    const int own = ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength);
    // Returns before the table or any other output is written, as the missing file above does.
    if (own < 0) return -1;
    const int size = SeriesTableSize(indexLength);
    int count = 0;
    try {
        if (table) std::memset(table, 0, static_cast<size_t>(size));
        const std::string prefix = GetDatasetPrefix(path, indexLength);
        const std::string pattern = GetFolder(path, true) + prefix +
                                    MakeDigitPattern(0, indexLength, true) + '.' + GetFileExt(path);
        Marks marks;
        for (const std::string& file : ListMatchingFiles(pattern)) {
            const int index = ParseSequenceNumber(file, nullptr, nullptr, nullptr, indexLength);
            // The range test keeps the table writes below inside its SeriesTableSize entries.
            if (index >= 0 && index < size &&
                EqualsNoCase(GetDatasetPrefix(file, indexLength), prefix))
                marks.push_back(index);
        }
        // Sorting must come first, since std::unique drops equal neighbours alone.
        std::sort(marks.begin(), marks.end());
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
        count = static_cast<int>(marks.size());
        if (table)
            for (int32_t index : marks) table[index] = 1;
        const int32_t first = marks.empty() ? size : marks.front();
        const int32_t last = marks.empty() ? 0 : marks.back();
        if (firstFound) *firstFound = first;
        if (lastFound) *lastFound = last;
        if (count == 0 || (!blockCount && !step && !blockFirst)) return count;

        // No gap can exceed last - first, so a real neighbour passes the limit. A single member
        // gives spacing 0 and a run of one.
        const int64_t spacing = NearestStep(marks, own, int64_t{last} - first);
        int64_t start = own;
        int64_t members = 1;
        // Walks from the own index both ways until a member is missing. For 1, 2, 3, 5, 7, 9 and
        // own 5, the spacing is 2, the start is 1 and the run has 3 members up to 5, then 5 with 7
        // and 9. The 2 lies off the run.
        if (spacing > 0) {
            if (own >= first)
                for (int64_t i = own - spacing; i >= first && IsMarked(marks, i); i -= spacing)
                    start = i;
            members = (own - start) / spacing + 1;
            for (int64_t i = own + spacing; i <= last && IsMarked(marks, i); i += spacing)
                ++members;
        }
        if (blockCount) *blockCount = static_cast<int32_t>(members);
        if (step) *step = static_cast<int32_t>(spacing);
        if (blockFirst) *blockFirst = static_cast<int32_t>(start);
    } catch (...) {
        // A failed listing or allocation ends the count; what was counted stands.
    }
    return count;
}

uint8_t DetectIndexLength(const std::string& path) {
    const std::string name = RemoveFileExt(path);
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
           name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits < 4) return 0;
    if (digits < 8) return 4;
    uint8_t candidate = 0;
    bool tie = false;
    // Length 4 is tried first, so it wins if confirmed, without 8 being tried. A verdict of 0
    // drops a length, and a second unconfirmed one makes a tie.
    for (int8_t length : {int8_t{4}, int8_t{8}}) {
        const int verdict = CollectDatasetFiles(path, nullptr, length);
        if (verdict == kVerdictConfirmed) return static_cast<uint8_t>(length);
        if (verdict == 0) continue;
        if (candidate == 0) {
            candidate = static_cast<uint8_t>(length);
        } else {
            candidate = 0;
            tie = true;
        }
    }
    if (candidate != 0) return candidate;
    return tie ? ResolveTie(path) : 4;
}
