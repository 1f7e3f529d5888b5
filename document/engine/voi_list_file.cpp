/*
 * Stores VOI lists as ini text and reads them back, with positions and sizes in full-resolution
 * voxels. The writer builds the whole text in memory and replaces the file in one go; the reader
 * looks up key by key and fills a list whose downsampling factors are 1. The one-VOI functions go
 * through the same pair with a temporary list and convert between the file's voxel size and the
 * caller's. A list filled by ReadVoiListFile owns its records, so its callers here release it on
 * each path, also after a count of 0.
 */
#include "document/engine/voi_list_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/settings.h"
#include "document/engine/voi_list_ops.h"
#include "platform/c_locale.h"
#include "platform/file_replace.h"

namespace {

constexpr char kDimension[] = "Image Dimension For VOI";
constexpr char kVoiList[] = "VOI List";
constexpr char kAlpha[] = "Global Rotation Alpha In Degree";
constexpr char kBeta[] = "Global Rotation Beta In Degree";
constexpr char kGamma[] = "Global Rotation Gamma In Degree";
// A count above this is a damaged file, not a list to allocate for.
constexpr int kMostVois = 65535;

// The stored angles of a pose that is not the identity; false for the identity.
bool RotationAngles(const RegPose& pose, float angles[3]) {
    if (std::fabs(double(pose.rotation.w) - 1.0) <= 1e-7) return false;
    // A pose that yields no angles is handled like the identity: the file is then written without
    // the three rotation keys.
    if (!pose.GetEulerAngles(&angles[0], &angles[1], &angles[2], false)) return false;
    // Angles that add up to 0.0001 degrees or less count as no rotation.
    return std::fabs(angles[0]) + std::fabs(angles[1]) + std::fabs(angles[2]) > 1e-4f;
}

// Collects the text of an ini file in the order of the calls; a key belongs to the section begun
// last, so Section has to come before its keys.
struct IniText {
    std::string text;
    void Section(const char* name) { text += FormatC("[%s]\r\n", name); }
    void Key(const std::string& key, const std::string& value) {
        text += key + "=" + value + "\r\n";
    }
    void Int(const char* key, int value) { Key(key, FormatC("%d", value)); }
    void Float(const char* key, float value) { Key(key, FormatDecimals(value, 6)); }
};

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Converts from the list's current, possibly cropped and downsampled voxels to full resolution:
// the offset is added before the factor is applied. With iOffsetX 5 and iDownX 2, an xStart of 10
// becomes 30 and a width of 20 becomes 40. Returning the count keeps an empty list that was
// written (0) apart from a failed write (-1).
int WriteVoiListFile(const std::string& path, const VoiList& list, const RegPose* pose) {
    IniText ini;
    ini.Section(kDimension);
    ini.Int("File Convention Version", 1);
    ini.Int("Global Image Width", list.nGlobalWidth);
    ini.Int("Global Image Height", list.nGlobalHeight);
    ini.Int("Global Image Slices", list.nGlobalSlices);
    ini.Int("Global Image Start Sequence", list.iStartSeq);
    ini.Int("Global Image Sequence Step", list.iSeqStep);
    ini.Float("Global Pixel Size In Micron X", list.fPixelX);
    ini.Float("Global Pixel Size In Micron Y", list.fPixelY);
    ini.Float("Global Pixel Size In Micron Z", list.fPixelZ);
    ini.Int("Current Image Width", list.nCurWidth);
    ini.Int("Current Image Height", list.nCurHeight);
    ini.Int("Current Image Slices", list.nCurSlices);
    ini.Int("Downsampling Factor In X", list.iDownX);
    ini.Int("Downsampling Factor In Y", list.iDownY);
    ini.Int("Downsampling Factor In Z", list.iDownZ);
    float angles[3];
    if (pose != nullptr && RotationAngles(*pose, angles)) {
        ini.Float(kAlpha, angles[0]);
        ini.Float(kBeta, angles[1]);
        ini.Float(kGamma, angles[2]);
    }
    ini.Section(kVoiList);
    // A list without records still gives a complete file, with both sections and a count of 0.
    const int count = list.pVoi != nullptr ? std::max(0, int(list.nVoi)) : 0;
    for (int i = 0; i < count; ++i) {
        const VoiRecord& v = list.pVoi[i];
        // The order is type, width, height, slices, then the x, y and z starts; ReadVoiListFile
        // takes the numbers by position, so both must change together.
        ini.Key(FormatC("ROI %d Dimension", i),
                FormatC("%d %d %d %d %d %d %d", v.iType, v.nWidth * list.iDownX,
                        v.nHeight * list.iDownY, v.nSlices * list.iDownZ * list.iSeqStep,
                        (v.xStart + list.iOffsetX) * list.iDownX,
                        (v.yStart + list.iOffsetY) * list.iDownY,
                        (v.zStart + list.iOffsetZ) * list.iDownZ));
        // A label may fill szLabel to its last byte without a terminator; the extra zero byte ends
        // the string in that case.
        char label[sizeof v.szLabel + 1] = {};
        std::memcpy(label, v.szLabel, sizeof v.szLabel);
        ini.Key(FormatC("ROI %d Name", i), label);
    }
    ini.Int("Number of VOI", count);
    return WriteWholeFile(path, ini.text) ? count : -1;
}

std::string VoiLabelPrefix(const VoiList& list) {
    if (list.nVoi < 1 || list.pVoi == nullptr) return {};
    // The length is bounded because a label of full length need not end in a zero.
    std::string candidate(list.pVoi[0].szLabel, strnlen(list.pVoi[0].szLabel, 16));
    if (candidate.empty()) return {};
    candidate.pop_back();
    for (int i = 1; i < list.nVoi; ++i) {
        // Numbers run from 1 while records count from 0: after "Tumor1", record 1 has to be
        // "Tumor2" and record 9 "Tumor10".
        const std::string expected = candidate + FormatC("%d", i + 1);
        const std::string label(list.pVoi[i].szLabel, strnlen(list.pVoi[i].szLabel, 16));
        if (strcasecmp(expected.c_str(), label.c_str()) != 0) return {};
    }
    return candidate;
}

int ReadVoiListFile(const std::string& path, VoiList& list, std::string& prefix, RegPose* pose) {
    prefix.clear();
    const char* file = path.c_str();
    const int n = ReadIniInt(file, kVoiList, "Number of VOI", 0);
    // A count outside the range stops the test before InitVoiList has emptied the list, so the
    // release below makes sure that no old VOIs remain.
    if (n < 1 || n > kMostVois || InitVoiList(list, n, nullptr) != n) {
        ReleaseVoiList(list);
        return 0;
    }
    list.nGlobalWidth = ReadIniInt(file, kDimension, "Global Image Width", 0);
    list.nGlobalHeight = ReadIniInt(file, kDimension, "Global Image Height", 0);
    list.nGlobalSlices = ReadIniInt(file, kDimension, "Global Image Slices", 0);
    list.iStartSeq = ReadIniInt(file, kDimension, "Global Image Start Sequence", 0);
    list.iSeqStep = ReadIniInt(file, kDimension, "Global Image Sequence Step", 0);
    list.fPixelX = ReadIniFloat(file, kDimension, "Global Pixel Size In Micron X", 0);
    list.fPixelY = ReadIniFloat(file, kDimension, "Global Pixel Size In Micron Y", 0);
    list.fPixelZ = ReadIniFloat(file, kDimension, "Global Pixel Size In Micron Z", 0);
    if (pose != nullptr) {
        pose->Reset();
        // -1000 stands for a missing key. All three angles have to be present, otherwise the pose
        // stays at the identity set by Reset.
        const float a = ReadIniFloat(file, kDimension, kAlpha, -1000);
        const float b = ReadIniFloat(file, kDimension, kBeta, -1000);
        const float c = ReadIniFloat(file, kDimension, kGamma, -1000);
        if (a > -360 && b > -360 && c > -360) pose->SetEulerAngles(a, b, c);
    }
    // The stored numbers are already in full-resolution voxels, so the current volume is the
    // global one and no factor applies.
    list.nCurWidth = list.nGlobalWidth;
    list.nCurHeight = list.nGlobalHeight;
    list.nCurSlices = list.nGlobalSlices;
    list.iDownX = list.iDownY = list.iDownZ = 1;
    // The writer multiplies the slice count by the series' step: undone here so that a list
    // read back keeps its size.
    const int step = list.iSeqStep >= 1 ? list.iSeqStep : 1;

    int stored = 0;
    for (; stored < n; ++stored) {
        const std::string dimension =
            ReadIniText(file, kVoiList, FormatC("ROI %d Dimension", stored).c_str(), 255);
        int v[7];
        // Catches text after the seventh number: sscanf then returns 8 and the entry is refused,
        // while trailing blanks still give 7. Fewer than seven numbers are refused too.
        char extra;
        if (dimension.empty() ||
            std::sscanf(dimension.c_str(), "%d %d %d %d %d %d %d %c", &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &extra) != 7)
            break;
        const std::string name =
            ReadIniText(file, kVoiList, FormatC("ROI %d Name", stored).c_str(), 255);
        // The name is part of the entry: a VOI without one ends the reading, even when its
        // dimensions are good.
        if (name.empty()) break;
        VoiRecord& r = list.pVoi[stored];
        r.iType = v[0];
        r.nWidth = v[1];
        r.nHeight = v[2];
        // 8 slices with iDownZ 2 and a step of 3 are stored as 48 and come back as 16, the
        // full-resolution count.
        r.nSlices = v[3] / step;
        r.xStart = v[4];
        r.yStart = v[5];
        r.zStart = v[6];
        // Longer names are cut to fit, and the label read here is always terminated.
        std::snprintf(r.szLabel, sizeof r.szLabel, "%s", name.c_str());
    }
    // Set before VoiLabelPrefix, which goes by nVoi. It may be less than nCapacity when reading
    // ended early; the records behind it stay zero or partly unused.
    list.nVoi = stored;
    prefix = VoiLabelPrefix(list);
    return stored;
}

// `index` counts from 0, while the error text shows it from 1. `pixelSize` is a divisor and must
// not be 0. On failure start, size and extent are left as they were, but `pose` may already hold
// the file's rotation.
bool ReadVoiFromListFile(std::string& error, const std::string& path, const float pixelSize[3],
                         int start[3], int size[3], int extent[3], RegPose* pose, int index) {
    error.clear();
    VoiList list{};
    std::string prefix;
    const int count = ReadVoiListFile(path, list, prefix, pose);
    if (count < 1) {
        error = FormatC("No VOI found in file: %s.", FileName(path).c_str());
        ReleaseVoiList(list);
        return false;
    }
    if (index < 0 || index >= count) {
        error = FormatC("VOI #%d nod found in file (%d VOI's available): %s.", index + 1, count,
                        FileName(path).c_str());
        ReleaseVoiList(list);
        return false;
    }
    const VoiRecord& v = list.pVoi[index];
    // Voxels of the caller per voxel of the file: 10 micrometres in the file and 20 asked for give
    // 0.5, so a start of 101 becomes 50.5 and is rounded to 51.
    const double r[3] = {double(list.iDownX) * list.fPixelX / pixelSize[0],
                         double(list.iDownY) * list.fPixelY / pixelSize[1],
                         double(list.iDownZ) * list.fPixelZ / pixelSize[2]};
    const int s[3] = {v.xStart, v.yStart, v.zStart};
    const int z[3] = {v.nWidth, v.nHeight, v.nSlices};
    const int e[3] = {list.nCurWidth, list.nCurHeight, list.nCurSlices};
    for (int a = 0; a < 3; ++a) {
        start[a] = RoundHalfAway(s[a] * r[a]);
        size[a] = RoundHalfAway(z[a] * r[a]);
        extent[a] = RoundHalfAway(e[a] * r[a]);
    }
    ReleaseVoiList(list);
    return true;
}

bool WriteVoiToListFile(std::string& error, const std::string& path, const float pixelSize[3],
                        const int start[3], const int size[3], const int extent[3],
                        const RegPose* pose) {
    error.clear();
    // One record on the stack; its type is 0 and its label is the fixed text "VOI".
    VoiRecord record{start[0], start[1], start[2], size[0], size[1], size[2], 0, 0, "VOI"};
    VoiList list{};
    list.nCapacity = list.nVoi = 1;
    list.nCurWidth = list.nGlobalWidth = extent[0];
    list.nCurHeight = list.nGlobalHeight = extent[1];
    list.nCurSlices = list.nGlobalSlices = extent[2];
    // With factors and step of 1 the writer's multiplications leave the caller's numbers
    // unchanged.
    list.iDownX = list.iDownY = list.iDownZ = 1;
    list.iSeqStep = 1;
    list.fPixelX = pixelSize[0];
    list.fPixelY = pixelSize[1];
    list.fPixelZ = pixelSize[2];
    // Borrowed, not owned: this list must not be given to ReleaseVoiList, which would call
    // delete[] on a local variable.
    list.pVoi = &record;
    if (WriteVoiListFile(path, list, pose) == 1) return true;
    error = FormatC("\nFailed to write the VOI file: %s!", FileName(path).c_str());
    return false;
}

int DescribeVoiListFile(const std::string& path, std::string& description) {
    description.clear();
    // Anything but an existing regular file counts as a list of 0 VOIs, with an empty description.
    if (path.empty() || !std::filesystem::is_regular_file(path)) return 0;
    VoiList list{};
    std::string prefix;
    const int n = ReadVoiListFile(path, list, prefix, nullptr);
    if (n > 0) {
        description = FormatC("%d VOI's ", n);
        if (!prefix.empty())
            description += FormatC("named %s1, %s2, ... etc. ", prefix.c_str(), prefix.c_str());
        else
            description += FormatC("named individually: %s, ... etc ", list.pVoi[0].szLabel);
    }
    // Released after the text is built, because the first label is read from the records.
    ReleaseVoiList(list);
    return n;
}
