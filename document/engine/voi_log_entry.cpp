/*
 * Keeps one VOI as a single line of text in an ini-style log, in micrometres, so that it can be
 * read back at another voxel size. FormatVoiLogEntry writes groups of three numbers, commas inside
 * a group and semicolons between groups, and ScanGroups takes the same pattern apart. KeyOf gives
 * writer and reader the same section and key for a mode. Both public functions check their input
 * and the log's existence before they touch the entry.
 */
#include "document/engine/voi_log_entry.h"

#include <cmath>
#include <filesystem>

#include "core/settings.h"
#include "platform/c_locale.h"

namespace {

struct EntryKey {
    const char* section;
    const char* key;
};

// Modes other than the registration one share the general entry.
EntryKey KeyOf(int mode) {
    if (mode == kRegistrationVoiEntry)
        return {"Co-registration", "Last-used 3D Registration VOI"};
    return {"Last-used Parameters", "Last-used General VOI"};
}

// The numbers of "a, b, c; d, e, f; ..." up to the first that does not follow the pattern.
int ScanGroups(const std::string& text, float numbers[15]) {
    const char* p = text.c_str();
    int count = 0;
    while (count < 15) {
        char* end = nullptr;
        const double v = StrToDoubleC(p, &end);
        if (end == p) break;
        numbers[count++] = static_cast<float>(v);
        p = end;
        // After the 3rd, 6th, 9th and 12th number a semicolon must follow, otherwise a comma. A
        // wrong separator ends the scan, but the number before it still counts.
        if (count == 15 || *p != (count % 3 == 0 ? ';' : ',')) break;
        ++p;
    }
    return count;
}

}  // namespace

bool FormatVoiLogEntry(const float pixelSize[3], const int start[3], const int size[3],
                       const int extent[3], const RegPose* pose, int mode, std::string& text) {
    auto group = [&](const int v[3]) {
        // Voxel 100 at 2.5 micrometres is written as 250.000000.
        return FormatC("%.6f, %.6f, %.6f", double(float(v[0]) * pixelSize[0]),
                       double(float(v[1]) * pixelSize[1]), double(float(v[2]) * pixelSize[2]));
    };
    text = group(start) + "; " + group(size) + "; " + group(extent);
    // Nine numbers are a complete entry; the fourth group is left out for the identity and for
    // other modes.
    if (mode != kGeneralVoiEntry || pose == nullptr ||
        std::fabs(double(pose->rotation.w) - 1.0) <= 1e-7)
        return true;
    float a, b, c;
    // `text` already holds the first nine numbers here, so a caller must not use it after false;
    // WriteVoiToLog drops it.
    if (!pose->GetEulerAngles(&a, &b, &c, false)) return false;
    text += FormatC("; %.6f, %.6f, %.6f", double(a), double(b), double(c));
    return true;
}

bool WriteVoiToLog(std::string& error, const std::string& logPath, const float* pixelSize,
                   const int* start, const int* size, const int* extent, const RegPose* pose,
                   int mode) {
    error.clear();
    if (logPath.empty() || !pixelSize || !start || !size || !extent) {
        error = "\nInvalid input (null pointer(s)!";
        return false;
    }
    if (!std::filesystem::is_regular_file(logPath)) {
        error = FormatC("\nThe given log file does not exist: %s!", logPath.c_str());
        return false;
    }
    std::string text;
    if (!FormatVoiLogEntry(pixelSize, start, size, extent, pose, mode, text)) {
        error = "\nOrientation is given, but is invalid!";
        return false;
    }
    const EntryKey k = KeyOf(mode);
    return WriteIniString(logPath.c_str(), k.section, k.key, text.c_str()) != 0;
}

bool ReadVoiFromLog(std::string& error, const std::string& logPath, const float* pixelSize,
                    int* start, int* size, int* extent, RegPose* pose, int mode) {
    error.clear();
    // `size` is not tested because it is optional here: a null pointer just leaves the size out.
    // WriteVoiToLog does require it.
    if (logPath.empty() || !pixelSize || !start || !extent) {
        error = "\nInvalid input (null pointer(s)!";
        return false;
    }
    if (!std::filesystem::is_regular_file(logPath)) {
        error = FormatC("\nThe given log file does not exist: %s!", logPath.c_str());
        return false;
    }
    // The voxel sizes are divisors below.
    if (pixelSize[0] < 1e-6f || pixelSize[1] < 1e-6f || pixelSize[2] < 1e-6f) {
        error = "\nCurrent pixel size in microns are invalid!";
        return false;
    }
    const EntryKey k = KeyOf(mode);
    const std::string value = ReadIniText(logPath.c_str(), k.section, k.key, 255);
    if (value.empty()) {
        error = FormatC("No VOI information found in %s.", logPath.c_str());
        return false;
    }
    float n[15];
    const int count = ScanGroups(value, n);
    // With fewer than nine numbers the result is still true, so a caller that needs to notice this
    // has to preset its values.
    if (count >= 9) {
        for (int a = 0; a < 3; ++a) {
            // Rounded, not truncated: the stored decimals may give 99.99999 for voxel 100, which a
            // plain cast would turn into 99.
            start[a] = static_cast<int>(std::lround(n[a] / pixelSize[a]));
            if (size) size[a] = static_cast<int>(std::lround(n[3 + a] / pixelSize[a]));
            extent[a] = static_cast<int>(std::lround(n[6 + a] / pixelSize[a]));
        }
    }
    if (pose != nullptr) {
        pose->Reset();
        // Just twelve numbers carry an orientation; 13 to 15 leave the identity as nine do.
        if (count == 12) pose->SetEulerAngles(n[9], n[10], n[11]);
    }
    return true;
}
