/*
 * Turns a source dataset's log into the log of a saved series by copying it whole and then editing
 * entries in place, so whatever is not rewritten keeps the source's value. The description
 * builders produce text that the caller passes to the writers. Both writers run the copy first,
 * then the shared header sections, then the calibration limits; the copy replaces the log, so any
 * edit made before it would be lost. Results are gathered in one flag, and a failed entry does not
 * stop the later ones.
 */
#include "registration3d/engine/reg_save_logs.h"

#include <cmath>
#include <ctime>
#include <unistd.h>

#include "core/settings.h"
#include "export/engine/derived_log.h"
#include "formats/file_names.h"
#include "platform/ReplacingFile.h"
#include "platform/c_locale.h"
#include "platform/file_replace.h"

namespace {

constexpr const char* kMinimumKey = "Minimum for CS to Image Conversion";
constexpr const char* kMaximumKey = "Maximum for CS to Image Conversion";

std::string Words(const RegLogWords& w) {
    return FormatC("%s %s %s.", w.voi ? "VOI" : "no-VOI",
                   w.originalRange ? "original-data-range" : "User-data-range",
                   w.originalResolution ? "original resolution" : "loaded-resolution");
}

std::string TransformText(const RegLogTransform& t) {
    return FormatC("Transform: %f, %f, %f, %f, %f, %f. ", t.shift[0], t.shift[1], t.shift[2],
                   t.angle[0], t.angle[1], t.angle[2]);
}

// The old log goes first, so a failed copy never leaves a stale one that looks fresh.
bool CopyLog(const std::string& source, const std::string& log) {
    unlink(log.c_str());
    std::string contents;
    if (!ReadWholeFile(source, contents)) return false;
    ReplacingFile file;
    return file.Create(log.c_str()) == 0 && file.Write(contents.data(), contents.size()) == 0 &&
           file.Commit(false) == 0;
}

// Must follow CopyLog, since it edits the log at its final path. Deleting each section before
// refilling it keeps entries of the source's own naming or conversion from surviving beside the
// new ones.
bool WriteHeaderSections(const std::string& log, const std::string& series, int digits,
                         const std::string& sourceLog, const std::string& description,
                         const RegLogStamp& stamp) {
    const char* f = log.c_str();
    DeleteIniSection(f, "File name convention");
    bool ok = WriteIniInt(f, "File name convention", "Filename Index Length", digits) != 0;
    // The non-short-circuit &= still runs each write after an earlier one has failed, so the log
    // gets as many entries as possible while the result stays false.
    ok &= WriteIniString(f, "File name convention", "Filename Prefix",
                         GetFileName(series).c_str()) != 0;
    DeleteIniSection(f, "Image conversion");
    ok &= WriteIniString(f, "Image conversion", "Converted by", stamp.program.c_str()) != 0;
    ok &= WriteIniString(f, "Image conversion", "Conversion time", stamp.time.c_str()) != 0;
    ok &= WriteIniString(f, "Image conversion", "Original configuration file",
                         sourceLog.c_str()) != 0;
    ok &= WriteIniString(f, "Image conversion", "Conversion description",
                         description.c_str()) != 0;
    return ok;
}

}  // namespace

std::string TargetConversionDescription(const RegLogWords& words, bool flipX, bool flipY,
                                        const RegLogTransform& transform) {
    return "As target image(3D reg): " + Words(words) + (flipX ? "Flipped in X. " : "") +
           (flipY ? "Flipped in Y. " : "") + TransformText(transform);
}

std::string ReferenceConversionDescription(const RegLogWords& words) {
    // At the loaded resolution the VOI and range words are left out of the text altogether.
    if (!words.originalResolution) return "Saved as reference image(3D reg).";
    return "As reference image(3D reg): " + Words(words);
}

std::string DifferenceConversionDescription(const RegLogWords& words, bool flipX, bool flipY,
                                            const RegLogTransform& transform) {
    return "Saved as diff image(3D reg): " + Words(words) + (flipX ? "Target flipped in X. " : "") +
           (flipY ? "Target flipped in Y. " : "") + TransformText(transform);
}

RegLogStamp RegLogStamp::Now() {
    return {DerivedLogProgramText(4), DerivedLogDateText(std::time(nullptr))};
}

std::string RegSourceLogPath(const std::string& datasetFile, int digits) {
    // Counts the digits plus four characters for a dot and a three-letter extension: with 4
    // digits, "scan0012.bmp" loses 8 characters and gives "scan.log". A name shorter than the cut
    // is kept whole and just gets ".log" appended.
    const size_t cut = size_t(digits) + 4;
    const std::string stem =
        datasetFile.size() >= cut ? datasetFile.substr(0, datasetFile.size() - cut) : datasetFile;
    return stem + ".log";
}

bool WriteRegChannelLog(const std::string& series, int digits, const std::string& sourceLog,
                        const std::string& description, const RegChannelWindow& window,
                        const RegLogStamp& stamp) {
    const std::string log = series + ".log";
    // Stops here on a failed copy, so no log holding only header entries is made, unlike the
    // difference log, which carries on.
    if (!CopyLog(sourceLog, log)) return false;
    bool ok = WriteHeaderSections(log, series, digits, sourceLog, description, stamp);
    const int full = window.bytesPerPixel == 2 ? 65535 : 255;
    // A window covering the whole grey range leaves the stored values' meaning unchanged, so the
    // copied limits and HU scale stay valid as they are.
    if (window.asDisplayed && (window.low != 0 || window.high != full)) {
        const char* f = log.c_str();
        const float min = ReadIniFloat(f, "Reconstruction", kMinimumKey, 0.0f);
        const float max = ReadIniFloat(f, "Reconstruction", kMaximumKey, 0.0f);
        // Missing keys both read as 0, so a log without usable limits fails this test and gets
        // none invented; the HU scale is still removed below.
        if (max - min > 0.000001f) {
            // Keeps the source's limits under names with a leading semicolon, apart from the live
            // keys that are overwritten next. Both were read beforehand, so the order of writes
            // cannot disturb the result.
            ok &= WriteIniFloat(f, "Reconstruction", ";Minimum for CS to Image Conversion", min, 6) != 0;
            ok &= WriteIniFloat(f, "Reconstruction", ";Maximum for CS to Image Conversion", max, 6) != 0;
            const float span = max - min;
            // Maps the window ends linearly into the old limits, because the written greys now
            // span only the window. With 8 bits, limits 0 to 0.05 and a window of 51 to 204, the
            // new limits are 0.01 and 0.04.
            ok &= WriteIniFloat(f, "Reconstruction", kMinimumKey,
                                float(window.low) * span / float(full) + min, 6) != 0;
            ok &= WriteIniFloat(f, "Reconstruction", kMaximumKey,
                                float(window.high) * span / float(full) + min, 6) != 0;
        }
        DeleteIniKey(f, "Reconstruction", "HU Calibration scale");
    }
    return ok;
}

bool WriteRegDifferenceLog(const std::string& series, int digits, const std::string& sourceLog,
                           const std::string& description, const RegDifferenceLimits& limits,
                           const RegLogStamp& stamp) {
    const std::string log = series + ".log";
    bool ok = CopyLog(sourceLog, log);
    ok &= WriteHeaderSections(log, series, digits, sourceLog, description, stamp);
    const char* f = log.c_str();
    // The target's calibration does not describe a difference, so it goes first; unless the test
    // below passes, the log ends up with no limits.
    DeleteIniKey(f, "Reconstruction", kMinimumKey);
    DeleteIniKey(f, "Reconstruction", kMaximumKey);
    DeleteIniKey(f, "Reconstruction", "HU Calibration scale");
    const float d = limits.targetMax - limits.targetMin;
    // One span d can scale the difference only if both volumes share the same limits, here within
    // 0.001, and were written in their original range.
    if (limits.originalRange && d > 0.001f &&
        std::fabs(limits.referenceMax - limits.targetMax) < 0.001f &&
        std::fabs(limits.referenceMin - limits.targetMin) < 0.001f) {
        const bool wide = limits.differenceBytes == 2;
        // Gives one grey step the size d / full range and puts zero at the middle grey. With d =
        // 2.55 in 8 bits the limits are -1.28 and 1.27, so grey 128 reads as 0; 16 bits does the
        // same at 32768.
        ok &= WriteIniFloat(f, "Reconstruction", kMinimumKey,
                            wide ? d * 32768.0f / -65535.0f : d * 128.0f / -255.0f, 6) != 0;
        ok &= WriteIniFloat(f, "Reconstruction", kMaximumKey,
                            wide ? d * 32767.0f / 65535.0f : d * 127.0f / 255.0f, 6) != 0;
    }
    return ok;
}

bool WriteRegConversionDescription(const std::string& series, const std::string& description) {
    return WriteIniString((series + ".log").c_str(), "Image conversion", "Conversion description",
                          description.c_str()) != 0;
}

std::string RegLogFailureText(const std::string& series) {
    return FormatC("\nFailed writing the log of %s. ", series.c_str());
}
