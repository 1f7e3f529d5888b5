/*
 * Checks one index length against the image files that share a numbered name, and lists what lies
 * on disk under a base path. Both entry points search with a wildcard, then parse each name again
 * and compare its prefix, since a question mark also matches names of other series. The check goes
 * on to the log beside the series and turns its answer into a verdict, while the listing collects
 * index ranges and text lines. Nothing is kept between calls.
 */
#include "formats/dataset_files.h"

#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "formats/numbered_series.h"
#include "formats/scan_log.h"
#include "formats/log_text.h"
#include "platform/file_finder.h"

#include <algorithm>

namespace {

bool StartsWithIgnoreCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() &&
           EqualsNoCase(std::string_view(text).substr(0, start.size()), start);
}

// The member of a listing with the lowest index whose prefix is `prefix`; empty when none is.
std::string LowestMember(const std::vector<std::string>& files, const std::string& prefix,
                         int8_t indexLength) {
    std::string lowest;
    // -1 means that no member was taken yet, which works because negative indexes are skipped
    // before the comparison. Of two names with the same index the first listed stays.
    int lowestIndex = -1;
    for (const std::string& file : files) {
        const int index = ParseSequenceNumber(file, nullptr, nullptr, nullptr, indexLength);
        if (index < 0 || !EqualsNoCase(GetDatasetPrefix(file, indexLength), prefix)) continue;
        if (lowestIndex < 0 || index < lowestIndex) {
            lowest = file;
            lowestIndex = index;
        }
    }
    return lowest;
}

std::string Format(const char* format, int count, const char* ext, int first, int last) {
    char text[128];
    std::snprintf(text, sizeof text, format, count, ext, first, last);
    return text;
}

}  // namespace

int8_t CollectDatasetFiles(const std::string& path, std::string* declaredPrefix,
                           int8_t indexLength) {
    if (declaredPrefix) declaredPrefix->clear();
    const int index = ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength);
    if (index < 0) return kVerdictNoSeries;
    const std::string prefix = GetDatasetPrefix(path, indexLength);
    const std::string tail = '.' + GetFileExt(path);
    const std::string pattern =
        ReplaceAll(path, MakeDigitPattern(index, indexLength, false) + tail,
                   std::string(static_cast<size_t>(indexLength), '?') + tail);
    int members = 0;
    // Two members already make a series, so the loop stops there instead of parsing a listing of
    // thousands.
    for (const std::string& file : ListMatchingFiles(pattern)) {
        if (ParseSequenceNumber(file, nullptr, nullptr, nullptr, indexLength) >= 0 &&
            EqualsNoCase(GetDatasetPrefix(file, indexLength), prefix) && ++members == 2)
            break;
    }
    if (members < 2) return kVerdictNoSeries;

    // At least one character must remain before the index: with length 4, "a0012.bmp" has its dot
    // at 5 and gives the base "a", while "0012.bmp" has it at 4 and is refused.
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot <= static_cast<size_t>(indexLength))
        return kVerdictNoSeries;
    const std::string base = path.substr(0, dot - static_cast<size_t>(indexLength));

    const std::string log = FindCompanionFile(base + ".log");
    if (!log.empty()) {
        uint8_t declaredLength = 0;
        std::string declared;
        if (!ReadFileNameConvention(log.c_str(), declaredLength, declared))
            return kVerdictLogUnreadable;
        // One agreement is enough: the same length, the same prefix, or a prefix that is the
        // declared one plus exactly three characters, such as 7 characters starting with the
        // declared 4.
        if (declaredLength == static_cast<uint8_t>(indexLength) || EqualsNoCase(declared, prefix) ||
            (prefix.size() == declared.size() + 3 && StartsWithIgnoreCase(prefix, declared)))
            return kVerdictConfirmed;
        if (declaredPrefix) *declaredPrefix = declared;
        return kVerdictLogDisagrees;
    }
    // Reached only without a ".log", because an existing one has decided the verdict above,
    // whatever it says.
    if (!FindCompanionFile(base + ".enc").empty()) return kVerdictConfirmed;
    if (FindPartStamp(path, nullptr, nullptr, indexLength, nullptr)) return kVerdictConfirmed;
    return kVerdictNoLog;
}

int DescribeDatasetFiles(const std::string& base, std::string* text, bool withConfiguration,
                         std::array<int32_t, 8>* ranges, int8_t indexLength) {
    if (base.empty()) return -1;
    if (text) text->clear();
    std::array<int32_t, 8> found;
    found.fill(-1);
    try {
        // A made-up name with index 0 goes through GetDatasetPrefix, so that the prefix follows
        // the same rule as those of the listed files it is compared with.
        const std::string prefix =
            GetDatasetPrefix(base + MakeDigitPattern(0, indexLength, false) + ".bmp", indexLength);
        const std::string wildcard = MakeDigitPattern(0, indexLength, true);
        bool any = false;
        static const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};
        for (size_t slot = 0; slot < 4; ++slot) {
            const char* ext = kExtensions[slot];
            const std::string member =
                LowestMember(ListMatchingFiles(base + wildcard + '.' + ext), prefix, indexLength);
            if (member.empty()) continue;
            // First and last index land four slots apart: for "tif", slot 1, they go to found[1]
            // and found[5].
            const int count = CountSeriesFiles(member, nullptr, nullptr, nullptr, nullptr,
                                               &found[slot], &found[slot + 4], indexLength);
            if (count <= 0) continue;
            any = true;
            if (text)
                *text +=
                    Format("%d %s files from %d to %d\n", count, ext, found[slot], found[slot + 4]);
        }
        if (withConfiguration) {
            static const char* const kConfiguration[][2] = {
                {".log", "*.log configuration file\n"},
                {"_cfg.txt", "*_cfg.txt configuration file\n"},
                {"_par.txt", "*_par.txt configuration file\n"}};
            for (const auto& [suffix, line] : kConfiguration) {
                if (FindCompanionFile(base + suffix).empty()) continue;
                any = true;
                if (text) *text += line;
            }
        }
        // Copied only at the end, so an exception leaves `ranges` as it was, though `text` may
        // already hold some lines.
        if (ranges) *ranges = found;
        return any ? 0 : 1;
    } catch (...) {
        return -2;
    }
}
