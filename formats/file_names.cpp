/*
 * Takes the paths of numbered series members apart and builds them again. ParseSequenceNumber is
 * the centre: it validates the index at the end of a name, and the functions that drop or swap an
 * index rely on its result being non-negative before they cut. MakeDigitPattern is the writing
 * side, used for indices and stamp numbers alike. Everything here is string work except the stamp
 * searches and the index length detection, which are delegated to other modules.
 */
#include "formats/file_names.h"

#include "formats/dataset_stamps.h"
#include "formats/numbered_series.h"

#include <cstdio>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The width the index is written with: the lengths 2 to 9 as they are, every other one as 4.
int PatternWidth(int indexLength) { return indexLength >= 2 && indexLength <= 9 ? indexLength : 4; }

}  // namespace

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string GetFileExt(const std::string& path) {
    auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string GetFolder(const std::string& path, bool withSeparator) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, withSeparator ? slash + 1 : slash);
}

std::string GetFileName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RemoveFileExt(const std::string& path) {
    std::string name = GetFileName(path);
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string MakeDigitPattern(int value, int indexLength, bool wildcard) {
    const int width = PatternWidth(indexLength);
    if (wildcard) return std::string(static_cast<size_t>(width), '?');
    char text[24];
    // The width is a minimum: 7 at width 4 gives "0007", but 12345 keeps its five digits.
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

int ParseSequenceNumber(const std::string& path, uint16_t* stampNumber, uint16_t* stampCount,
                        StampKind* kind, int8_t indexLength) {
    if (indexLength < 1) return -1;
    const std::string name = RemoveFileExt(path);
    const auto length = static_cast<size_t>(indexLength);
    int64_t index = 0;
    // Something must precede the index: at length 4 "scan0007" is accepted and gives 7, while a
    // bare "0007" is refused. A name shorter than the length makes the subtraction below wrap, but
    // valid is then false and the loop does not start.
    bool valid = name.size() > length;
    for (size_t i = name.size() - length; valid && i < name.size(); ++i) {
        valid = IsDigit(name[i]);
        index = index * 10 + (name[i] - '0');
        // A length beyond 9 digits can hold numbers no int can: such a name has no usable index.
        valid = valid && index <= INT32_MAX;
    }
    if (!valid) {
        if (kind) *kind = kNoStamp;
        return -1;
    }
    // Without a stamp output the stamp searches are skipped altogether, which keeps plain index
    // queries cheap.
    if (!stampNumber && !stampCount) {
        if (kind) *kind = kStampNotAsked;
        return static_cast<int>(index);
    }
    // Both outputs start at 1, the values for a name that is a single, unstamped series.
    if (stampNumber) *stampNumber = 1;
    if (stampCount) *stampCount = 1;
    StampKind found = kNoStamp;
    // The first search that succeeds names the kind, so the order matters.
    if (FindPartStamp(path, stampNumber, stampCount, indexLength, nullptr))
        found = kPartStamp;
    else if (FindPhaseStepStamp(path, stampNumber, stampCount, indexLength))
        found = kPhaseStepStamp;
    else if (FindTimeBinStamp(path, stampNumber, stampCount, indexLength))
        found = kTimeBinStamp;
    if (kind) *kind = found;
    return static_cast<int>(index);
}

std::string GetDatasetPrefix(const std::string& path, int8_t indexLength, uint8_t* detectedLength) {
    if (detectedLength) {
        *detectedLength = 0;
        // An empty name leaves the detected length at 0 and skips the detection.
        if (RemoveFileExt(path).empty()) return {};
        indexLength = static_cast<int8_t>(DetectIndexLength(path));
        *detectedLength = static_cast<uint8_t>(indexLength);
    }
    std::string name = RemoveFileExt(path);
    if (ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength) >= 0)
        name.resize(name.size() - static_cast<size_t>(indexLength));
    return name;
}

std::string MakeSeriesFileName(const std::string& base, const std::string& ext, int index,
                               StampKind kind, uint16_t stampNumber, uint16_t stampCount,
                               int8_t indexLength) {
    const std::string digits = MakeDigitPattern(index, indexLength, false);
    switch (kind) {
    case kPartStamp: {
        int32_t stampLength = 0;
        // The base has no index of its own, so a dummy one is added to make it a complete member
        // name for the search. Only the stamp's digit count is wanted; the cut adds 2 for the
        // tildes around it, so 4 digits remove 6 characters.
        const bool found = FindPartStamp(base + "0000.tif", nullptr, nullptr, 4, &stampLength);
        const auto cut = static_cast<size_t>(stampLength) + 2;
        if (!found || base.size() <= cut) return {};
        return base.substr(0, base.size() - cut) + '~' +
               MakeDigitPattern(stampNumber, stampLength, false) + '~' + digits + '.' + ext;
    }
    case kTimeBinStamp: {
        const std::string folder = GetFolder(base, true);
        const std::string name = base.substr(folder.size());
        const auto open = name.find("~#");
        if (open == std::string::npos || open < 1) return {};
        const auto close = name.find('~', open + 2);
        // The closing tilde must follow exactly four digits' room after "~#": in "a~#0105~b" open
        // is 1 and close is 7. The text behind it, here "b", is kept in front of the index.
        if (close != open + 6) return {};
        return folder + name.substr(0, open) + "~#" + MakeDigitPattern(stampNumber, 2, false) +
               MakeDigitPattern(stampCount, 2, false) + '~' + name.substr(close + 1) + digits +
               '.' + ext;
    }
    case kPhaseStepStamp:
        // The stamp "~NN~" takes 4 characters, and a base made of nothing else is refused.
        if (base.size() <= 4) return {};
        return base.substr(0, base.size() - 4) + '~' + MakeDigitPattern(stampNumber, 2, false) +
               '~' + digits + '.' + ext;
    default:
        return base + digits + '.' + ext;
    }
}

std::string FindSeriesFile(const std::string& path, int index, int8_t indexLength) {
    const int own = ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength);
    if (own < 0 || own == index) return path;
    const std::string tail = '.' + GetFileExt(path);
    // Including the dot and extension ties the match to the index: for index 12,
    // "/d/run0007/a0007.tif" becomes "/d/run0007/a0012.tif", with the folder unchanged.
    return ReplaceAll(path, MakeDigitPattern(own, indexLength, false) + tail,
                      MakeDigitPattern(index, indexLength, false) + tail);
}

std::string GetAdjacentFileName(const std::string& path, bool keepIndex, int8_t indexLength) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string stem = path.substr(0, dot);
    // Works on the whole path, so the folder stays: "/d/scan0007.tif" gives "/d/scan", or
    // "/d/scan0007" with keepIndex.
    if (!keepIndex && ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength) >= 0 &&
        stem.size() > static_cast<size_t>(indexLength))
        stem.resize(stem.size() - static_cast<size_t>(indexLength));
    return stem;
}

std::string SeriesLogPath(const std::string& path, int indexLength) {
    // The 4 stands for a dot and a three-letter extension: "scan0007.tif" with length 4 loses 8
    // characters and gives "scan.log". A negative length counts as 0.
    const size_t cut = static_cast<size_t>(indexLength < 0 ? 0 : indexLength) + 4;
    if (path.size() <= cut) return {};
    return path.substr(0, path.size() - cut) + ".log";
}
