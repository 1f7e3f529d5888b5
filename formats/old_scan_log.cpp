/*
 * Reads a log whose values have no names, so a value is known just by its line and its character
 * positions. ReadOldScanLog clears the record, loads the file, picks the layout by the first line
 * and then fills in what both layouts lack. The layout readers share one TextLines, and each Next
 * or Skip uses up lines: adding, dropping or reordering a call shifts every value after it.
 * Missing lines and short lines read as empty text and so as 0.
 */
#include "formats/old_scan_log.h"

#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <sys/stat.h>

#include "formats/failure_reasons.h"
#include "formats/log_text.h"
#include "platform/c_locale.h"
#include "platform/file_replace.h"

namespace {

// Characters `first` to `last` (from 1) of a line, as far as the line has them.
std::string Chars(const std::string& line, size_t first, size_t last) {
    // substr throws for a start beyond the end, so a short line is answered here. Positions 16 to
    // 19 become substr(15, 4).
    if (line.size() < first) return "";
    return line.substr(first - 1, last - first + 1);
}

float Number(const std::string& line, size_t first, size_t last) {
    return AtoF(Chars(line, first, last).c_str());
}

// A missing range reads as 0 and so becomes 180.
float AtLeast180(float range) { return range < 180 ? 180 : range; }

void SetLabel(AcqInfo& info, const char* label, int model) {
    SafeStrCopy(info.scannerLabel, sizeof info.scannerLabel, label);
    info.modelNumber = CutToField<int16_t>(model);
}

// The first layout's acquisition time: the file's modification time.
void SetModificationTime(const char* path, AcqInfo& info) {
    struct stat status;
    std::tm local;
    std::string text;
    if (stat(path, &status) == 0 && localtime_r(&status.st_mtime, &local))
        text = FormatTimeC("%A, %B %d, %Y,  %H:%M", local) + "(file modification time)";
    else
        text = "Unknown Acquisition time ";
    SafeStrCopy(info.acquisitionTime, sizeof info.acquisitionTime, text.c_str());
}

void ReadLayoutA(TextLines& log, const std::string& first, AcqInfo& info) {
    SetLabel(info, "KORVANE4810_3", 4810);
    // With 8 characters or fewer the pixel size keeps the 0 of the cleared record.
    if (first.size() > 8) info.imagePixelSize = Number(first, 1, 8);
    info.opticalAxis = CutToField<int16_t>(Number(log.Next(), 16, 19));
    info.rotationRange = AtLeast180(Number(log.Next(), 18, 25));
    info.rotationStep = Number(log.Next(), 18, 25);
    log.Skip(2);  // line 6 is read and not used
    info.objectToSource = Number(log.Next(), 25, 32);
    log.Skip(7);
    info.beamHardeningSuggestion = CutToField<uint8_t>(Number(log.Next(), 27, 30));
    log.Skip(5);
    std::string source;
    if (log.Next(source) && EqualsNoCase(Chars(source, 1, 6), "Source")) {
        info.sourceVoltage = static_cast<float>(CutToField<int>(Number(source, 8, 10)));
        info.sourceCurrent = static_cast<float>(CutToField<int>(Number(source, 15, 18)));
    }
}

void ReadLayoutB(TextLines& log, const std::string& first, AcqInfo& info) {
    const std::string model = Chars(first, 9, 12);
    // A model not listed below keeps this empty label and model number 0, but its values are still
    // read.
    info.scannerLabel[0] = '\0';
    bool fourExtra = false, huLine = false;
    if (model == "4810") {
        SetLabel(info, "KORVANE4810_4", 4810);
    } else if (model == "4820") {
        SetLabel(info, "KORVANE4820_2", 4820);
    } else if (model == "4830") {
        SetLabel(info, "KORVANE4830_1", 4830);
        fourExtra = true;
    } else if (model == "4O30") {
        // This key has the letter O as its second character, so it does not match "4830" above. It
        // shares that model number but has its own label and one more line at the end.
        SetLabel(info, "KORVANE4830_2", 4830);
        huLine = true;
    }
    log.Skip(4);
    const std::string time = log.Next();
    // The time starts at character 17; a line of 16 characters or fewer is kept whole.
    SafeStrCopy(info.acquisitionTime, sizeof info.acquisitionTime,
                (time.size() <= 16 ? time : time.substr(16)).c_str());
    log.Skip(3);
    info.sourceVoltage = Number(log.Next(), 17, 20);
    info.sourceCurrent = Number(log.Next(), 17, 20);
    info.exposure = Number(log.Next(), 17, 21);
    const std::string filter = log.Next();
    if (filter.size() > 15) SafeStrCopy(info.filter, sizeof info.filter, filter.substr(15).c_str());
    log.Skip(2);
    info.rotationRange = AtLeast180(Number(log.Next(), 17, 20));
    log.Skip(1);
    info.rotationStep = Number(log.Next(), 17, 22);
    log.Skip(2);
    // Divided by 1000 here, unlike in the first layout: 121500 is stored as 121.5.
    info.objectToSource = Number(log.Next(), 17, 24) / 1000;
    if (fourExtra) log.Skip(4);
    info.opticalAxis = CutToField<int16_t>(Number(log.Next(), 17, 20));
    if (huLine) info.huCalibrationSuggestion = AtoI(Chars(log.Next(), 17, 24).c_str());
}

int Fail(int* error, int code) {
    if (error) *error = code;
    return 0;
}

}  // namespace

int ReadOldScanLog(const char* path, AcqInfo& info, int* error) {
    if (error) *error = 0;
    std::memset(&info, 0, sizeof info);
    // Set after the clearing, which would otherwise leave 0 here.
    info.randomMovement = -1;
    try {
        // The trial opening supplies the exact cause of a failure, since ReadWholeFile reports
        // just success or failure.
        if (const int cause = TryOpenFile(path, false)) return Fail(error, cause);
        std::string text;
        if (!ReadWholeFile(path, text)) return Fail(error, kErrorOther);
        SafeStrCopy(info.configFile, sizeof info.configFile, FileNamePart(path));
        TextLines log(std::move(text));
        const std::string first = log.Next();
        if (first.compare(0, 7, "KORVANE") == 0) {
            ReadLayoutB(log, first, info);
        } else {
            ReadLayoutA(log, first, info);
            SetModificationTime(path, info);
        }
        info.imageFormatCode = 1;
        info.rotationDirection = 1;
        // Neither layout reader sets this energy, so it becomes half the source voltage: 100 gives
        // 50, and an unread voltage gives 0.
        if (info.meanEffectiveEnergy < 0.01f) info.meanEffectiveEnergy = info.sourceVoltage * 0.5f;
        return 1;
    } catch (const std::bad_alloc&) {
        return Fail(error, kErrorMemory);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
}
