/*
 * Turns a cone-beam reconstruction's text report into a RecInfo. GetRecinfoRectxt loads the whole
 * file, accepts it by phrases in its fixed first five lines, and passes the following lines one by
 * one to ReadParameter. That function picks the field by the phrase a line contains and takes
 * either an ON/OFF word or the number LineNumber cuts out. The record is zeroed at the start, so a
 * parameter the report does not mention stays 0. A few fields are set to fixed values at the end.
 */
#include "formats/recon_text_file.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "formats/failure_reasons.h"
#include "formats/log_text.h"
#include "platform/file_replace.h"

namespace {

bool Contains(const std::string& line, const char* word) {
    return line.find(word) != std::string::npos;
}

// Whether `word` occurs anywhere but at the line's first character.
bool AfterStart(const std::string& line, const char* word) {
    // On an empty line the start position lies past the end, and find then simply reports no
    // match.
    return line.find(word, 1) != std::string::npos;
}

// The number of a line: the run of `digits` from its first digit, unless that digit opens the
// line. A minus sign right before the digit (and not inside a word) keeps the number's sign.
bool LineNumber(const std::string& line, const char* digits, std::string& number) {
    // "Postalignment: -1.5" gives "-1.5", while "CS-180" gives "180", because a letter stands
    // before the dash. Which characters continue the run is the caller's choice: without the point
    // in `digits`, "2.5" gives "2".
    const size_t first = line.find_first_of("0123456789");
    if (first == std::string::npos || first == 0) return false;
    const size_t end = line.find_first_not_of(digits, first);
    // The test for first == 1 must come before line[first - 2], which would otherwise index before
    // the start of the line.
    const bool sign = line[first - 1] == '-' &&
                      (first == 1 || !std::isalnum(static_cast<unsigned char>(line[first - 2])));
    const size_t start = sign ? first - 1 : first;
    number = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

bool LineInteger(const std::string& line, int& value) {
    std::string number;
    if (!LineNumber(line, "0123456789", number)) return false;
    value = AtoI(number.c_str());
    return true;
}

bool LineDecimal(const std::string& line, float& value) {
    std::string number;
    if (!LineNumber(line, "0123456789.", number)) return false;
    value = AtoF(number.c_str());
    return true;
}

// The first matching phrase wins and case counts, so the order of the branches decides a line that
// holds two phrases. A line without a usable value leaves its field as it was.
void ReadParameter(const std::string& line, RecInfo& info) {
    int n = 0;
    float f = 0;
    if (Contains(line, "Reconstruction turn")) {
        if (AfterStart(line, "180")) info.use180Plus = 1;
    } else if (Contains(line, "Smoothing")) {
        // OFF is looked for before a number, so a line with both switches the smoothing off.
        if (AfterStart(line, "OFF"))
            info.smoothing = 0;
        else if (LineInteger(line, n))
            info.smoothing = CutToField<uint8_t>(n);
    } else if (Contains(line, "Ring")) {
        if (AfterStart(line, "OFF"))
            info.ringArtifactCorrection = 0;
        else if (LineInteger(line, n))
            info.ringArtifactCorrection = CutToField<uint8_t>(n);
    } else if (Contains(line, "Draw scales")) {
        // The match is on capitals only; the small "on" inside a word such as "Reconstruction"
        // does not switch a flag on.
        if (AfterStart(line, "ON")) info.drawScales = 1;
    } else if (Contains(line, "Postalignment")) {
        if (AfterStart(line, "OFF"))
            info.postAlignment = 0.0f;
        else if (LineDecimal(line, f))
            info.postAlignment = f;
    } else if (Contains(line, "Object bigger than FOV")) {
        if (AfterStart(line, "ON")) info.objectBiggerThanFov = 1;
    } else if (Contains(line, "Reconstruction inside ROI")) {
        if (AfterStart(line, "ON")) info.roiMode = 1;
    } else if (Contains(line, "Angular oversampling")) {
        if (AfterStart(line, "ON")) info.angularOversampling = 1;
    } else if (Contains(line, "undersampling")) {
        if (AfterStart(line, "ON")) info.sizeReduced = 1;
    } else if (Contains(line, "Beam")) {
        if (LineInteger(line, n)) info.beamHardening = CutToField<uint8_t>(n);
    } else if (Contains(line, "Maximum")) {
        if (LineDecimal(line, f)) info.conversionMaximum = f;
    } else if (Contains(line, "Minimum")) {
        if (LineDecimal(line, f)) info.conversionMinimum = f;
    } else if (Contains(line, "CS static rotation")) {
        if (LineDecimal(line, f)) info.csStaticRotation = f;
    }
}

int Fail(int* error, int code) {
    if (error) *error = code;
    return 0;
}

}  // namespace

int GetRecinfoRectxt(const char* path, RecInfo& info, int bmp, int* error) {
    if (error) *error = 0;
    std::memset(&info, 0, sizeof info);
    try {
        if (const int cause = TryOpenFile(path, false)) return Fail(error, cause);
        std::string text;
        if (!ReadWholeFile(path, text)) return Fail(error, kErrorOther);
        SafeStrCopy(info.configFile, sizeof info.configFile, FileNamePart(path));
        TextLines lines(std::move(text));
        std::string fixed[5];
        for (std::string& line : fixed)
            if (!lines.Next(line)) return Fail(error, kErrorCorruptFile);
        if (!Contains(fixed[0], "automatically generated") || !Contains(fixed[2], "CONE-BEAM") ||
            fixed[4].size() < 6)
            return Fail(error, kErrorCorruptFile);
        SafeStrCopy(info.timeAndDate, sizeof info.timeAndDate, fixed[4].c_str());
        SafeStrCopy(info.program, sizeof info.program, "kes_trix");
        SafeStrCopy(info.programVersion, sizeof info.programVersion, "Version unknown");
        std::string line;
        // `number` is the line's position in the file, so at most 26 lines follow the five fixed
        // ones. Short lines are skipped but still counted.
        for (int number = 6; number <= 31 && lines.Next(line); ++number) {
            if (Contains(line, "this and following lines")) break;
            if (line.size() >= 5) ReadParameter(line, info);
        }
        // Without `bmp` both fields keep 0, which for valueInversion means not stated.
        if (bmp) {
            info.valueInversion = -1;
            info.resultFileType = 6;
        }
        info.huSlope = info.huIntercept = 0.0f;
        info.filterCutoff = 100;
        info.filterType = 0;
        info.algorithm = 0;
        return 1;
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}
