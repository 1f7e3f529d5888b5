/*
 * Recognises the stamps that tildes mark off in a dataset prefix, and rewrites them. The Find
 * functions cut the prefix with GetDatasetPrefix, check where the tildes stand and then test the
 * digits between them, so a prefix's ending fits one shape at most. The count of parts or phase
 * steps comes from probing sibling files on disk, while a time bin states its count in the name
 * itself. MakeStampName goes the other way and swaps the number inside a path.
 */
#include "formats/dataset_stamps.h"

#include "formats/file_names.h"
#include "platform/file_finder.h"

#include <limits>

namespace {

// No bounds are checked here: the caller must have made sure that from + count lies within the
// text.
bool AllDigits(const std::string& text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Needs digits that AllDigits has passed; the widest stamp, 99999999, still fits an int.
int DigitsValue(const std::string& text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

void Reset(uint16_t* number, uint16_t* count) {
    if (number) *number = 0;
    if (count) *count = 1;
}

// Counts up from `first` to the first number whose sibling file is missing. Siblings copied from
// case-insensitive media may differ in letter case, so each is looked up as a companion file.
template <class NameOf>
uint16_t FirstMissing(int first, int last, NameOf nameOf) {
    // The search stops at `last` without looking that one up. With files 2, 3 and 4 present,
    // starting at 2 gives 5; a gap below the start goes unnoticed.
    int n = first;
    while (n < last && !FindCompanionFile(nameOf(n)).empty()) ++n;
    return static_cast<uint16_t>(n);
}

}  // namespace

bool FindPartStamp(const std::string& path, uint16_t* number, uint16_t* count, int8_t indexLength,
                   int32_t* stampLength) {
    Reset(number, count);
    const std::string prefix = GetDatasetPrefix(path, indexLength);
    const size_t size = prefix.size();
    size_t length = 0;
    // For scan~0003~ the size is 10, the tildes stand at 4 and 9, and the digits begin at 5. The
    // size tests leave room for one character of name and keep the unsigned subtractions from
    // wrapping.
    if (size >= 7 && prefix[size - 6] == '~' && prefix[size - 1] == '~')
        length = 4;
    else if (size >= 11 && prefix[size - 10] == '~' && prefix[size - 1] == '~')
        length = 8;
    if (stampLength) *stampLength = static_cast<int32_t>(length);
    if (length == 0 || !AllDigits(prefix, size - 1 - length, length)) return false;
    const int own = DigitsValue(prefix, size - 1 - length, length);
    if (number) *number = static_cast<uint16_t>(own);
    // Without a count to fill, the name alone decides; MakeStampName uses this to learn the width.
    if (!count) return true;
    // The siblings differ only in the stamp's digits: everything in front of the stamp stays, and
    // so does everything after it (index, dot and extension, whatever the extension's length).
    const size_t stampEnd = GetFolder(path, true).size() + size;
    const std::string head = path.substr(0, stampEnd - length - 2);
    const std::string tail = path.substr(stampEnd);
    // Eight digits can exceed what the 16-bit count holds, so the search is capped at 65535.
    const int limit = length == 4 ? 9999 : std::numeric_limits<uint16_t>::max();
    *count = FirstMissing(own, limit, [&](int n) {
        return head + '~' + MakeDigitPattern(n, static_cast<int>(length), false) + '~' + tail;
    });
    // Parts number from 0: a lone part 0 gives 1 and is refused, while parts 0 and 1 give 2.
    return *count >= 2;
}

bool FindTimeBinStamp(const std::string& path, uint16_t* bin, uint16_t* binCount,
                      int8_t indexLength) {
    Reset(bin, binCount);
    const std::string prefix = GetDatasetPrefix(path, indexLength);
    const auto open = prefix.find("~#");
    if (open == std::string::npos || open < 1) return false;
    const auto close = prefix.find('~', open + 2);
    // In ~#0312~ the closing tilde must come six places after the opening one; the digits then
    // read as bin 3 of 12.
    if (close != open + 6 || !AllDigits(prefix, open + 2, 4)) return false;
    if (bin) *bin = static_cast<uint16_t>(DigitsValue(prefix, open + 2, 2));
    if (binCount) *binCount = static_cast<uint16_t>(DigitsValue(prefix, open + 4, 2));
    return true;
}

bool FindPhaseStepStamp(const std::string& path, uint16_t* step, uint16_t* count,
                        int8_t indexLength) {
    Reset(step, count);
    const std::string prefix = GetDatasetPrefix(path, indexLength);
    const size_t size = prefix.size();
    if (size < 5 || prefix[size - 4] != '~' || prefix[size - 1] != '~' ||
        !AllDigits(prefix, size - 3, 2))
        return false;
    const int own = DigitsValue(prefix, size - 3, 2);
    if (step) *step = static_cast<uint16_t>(own);
    if (!count) return true;
    const int index = ParseSequenceNumber(path, nullptr, nullptr, nullptr, indexLength);
    const std::string head = GetFolder(path, true) + prefix.substr(0, size - 4) + '~';
    const std::string tail =
        '~' + MakeDigitPattern(index, indexLength, false) + '.' + GetFileExt(path);
    *count =
        FirstMissing(own, 99, [&](int s) { return head + MakeDigitPattern(s, 2, false) + tail; });
    return true;
}

bool HasOversizePartSuffix(const std::string& path, int16_t* part, int8_t indexLength) {
    const std::string prefix = GetDatasetPrefix(path, indexLength);
    const size_t size = prefix.size();
    // The last character must be a digit here and a tilde in a phase-step stamp, so no prefix
    // passes both tests.
    if (size < 4 || prefix[size - 3] != '~' || !AllDigits(prefix, size - 2, 2)) return false;
    if (part) *part = static_cast<int16_t>(DigitsValue(prefix, size - 2, 2));
    return true;
}

std::string MakeStampName(const std::string& path, int newNumber, int8_t indexLength) {
    uint16_t number = 0;
    uint16_t count = 0;
    StampKind kind = kNoStamp;
    if (ParseSequenceNumber(path, &number, &count, &kind, indexLength) < 0 || count == 0) return {};
    std::string from, to;
    switch (kind) {
    case kPartStamp: {
        int32_t length = 0;
        const int width =
            FindPartStamp(path, nullptr, nullptr, indexLength, &length) && length == 8 ? 8 : 4;
        from = '~' + MakeDigitPattern(number, width, false) + '~';
        to = '~' + MakeDigitPattern(newNumber, width, false) + '~';
        break;
    }
    case kTimeBinStamp:
        from = "~#" + MakeDigitPattern(number, 2, false) + MakeDigitPattern(count, 2, false) + '~';
        to = "~#" + MakeDigitPattern(newNumber, 2, false) + MakeDigitPattern(count, 2, false) + '~';
        break;
    case kPhaseStepStamp:
        from = '~' + MakeDigitPattern(number, 2, false) + '~';
        to = '~' + MakeDigitPattern(newNumber, 2, false) + '~';
        break;
    default:
        return {};
    }
    const std::string folder = GetFolder(path, true);
    // Only the file name is rewritten, so a folder that carries the same stamp keeps its name.
    if (folder.size() > 1) return folder + ReplaceAll(GetFileName(path), from, to);
    return ReplaceAll(path, from, to);
}
