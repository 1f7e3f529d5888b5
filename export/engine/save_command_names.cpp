/*
 * Supplies the names, titles, messages and small decisions behind the save commands for the three
 * viewing planes. An orientation is reduced to a table index by Plane, so the tags, plane names
 * and message texts share one order: transaxial, coronal, sagittal. The functions keep no state
 * and depend only on their arguments and these constant tables.
 */
#include "export/engine/save_command_names.h"

#include <cmath>

#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

const char* const kPlaneTag[3] = {"Tra", "Cor", "Sag"};

// Rows are indexed by Plane and the strings fill the struct by position, so neither order may
// change alone. The transaxial row leaves the two overlay refusals empty.
constexpr PlaneSaveTexts kTexts[3] = {
    {"", "",
     "Data are kept in memory because of 3D rotation.  ",
     "\nFailed loading data into memory. Try with reduced resoultion or select a VOI. ",
     "Failed saving transaxial images", "\nFailed saving transaxial(X-Y) view.", "TRA. "},
    {"Saving overlaid coronal(X-Z) images is not provided.",
     "Saving single overlaid coronal(X-Z) image is not provided.",
     "Saving coronal(X-Z) images with rotation applied requires 3D-data to be kept in memory.",
     "\nFailed loading. Do you want to select a VOI w/o reduced resolution?. ",
     "Failed saving coronal(X-Z) images", "\nFailed saving coronal(X-Z) view.", "COR. "},
    {"Saving overlaid sagittal(Z-Y) images is not provided.",
     "Saving single overlaid sagittal(Z-Y) image is not provided.",
     "Saving sagittal(Z-Y) images with rotation applied requires 3D-data to be kept in memory.",
     "\nFailed loading data into memory. Do you want to select a VOI w/o reduced resolution?. ",
     "Failed saving sagittal(Z-Y) images", "\nFailed saving sagittal(Z-Y) view.", "SAG. "},
};

// Any orientation other than 1 or 2 counts as transaxial, which keeps table lookups in range.
int Plane(int orientation) { return orientation == 1 || orientation == 2 ? orientation : 0; }

}  // namespace

std::string DefaultSavePrefix(const SavePrefixInputs& in) {
    const auto digits = static_cast<int8_t>(in.indexLength);
    // With a single bin or an overlay there is no bin to choose, so the file's own prefix will do.
    if (in.bins <= 1 || in.overlay) return GetDatasetPrefix(in.filePath, digits);
    uint16_t stampNumber = 0, stampCount = 1;
    StampKind kind = kNoStamp;
    const int sequence =
        ParseSequenceNumber(in.filePath, &stampNumber, &stampCount, &kind, digits);
    // `binEntry` counts from 1, with 0 for no choice: entry 3 means bin 2. In view mode 1, or
    // without a choice, the number stamped in the file name is kept.
    const int bin = in.viewMode != 1 && in.binEntry != 0 ? in.binEntry - 1 : stampNumber;
    std::string name;
    // The name is rebuilt for the chosen bin only if the file has a sequence number and a part or
    // time-bin stamp with a count above 1. Otherwise it stays empty and the plain prefix is used
    // below.
    if (sequence >= 0 && stampCount > 1 && (kind == kPartStamp || kind == kTimeBinStamp))
        name = MakeSeriesFileName(GetAdjacentFileName(in.filePath, false, digits),
                                  GetFileExt(in.filePath), sequence, kind,
                                  static_cast<uint16_t>(bin), stampCount, digits);
    if (name.empty()) name = GetDatasetPrefix(in.filePath, digits);
    return GetDatasetPrefix(name, digits);
}

SaveNaming DatasetSaveNaming(int orientation, int viewMode, int resize, const int voi[3]) {
    static const char* const kNames[3] = {"transaxial(X-Y)", "coronal(X-Z)", "sagittal(Z-Y)"};
    const int p = Plane(orientation);
    const char* tag = kPlaneTag[p];
    const std::string fill = p == 0 ? "(smoothed)" : "";
    SaveNaming naming;
    // A VOI takes precedence over resizing. A sagittal VOI of 100, 80, 50 gives "_x100y80z50_Sag";
    // a coronal view resized by 2 gives "_RS2_Cor".
    if (viewMode == 3) {
        naming.suffix = FormatC("_x%dy%dz%d_%s", voi[0], voi[1], voi[2], tag);
        naming.title = FormatC("Save VOI%s in %s view as a new dataset", fill.c_str(), kNames[p]);
    } else if (resize >= 2) {
        naming.suffix = FormatC("_RS%d_%s", resize, tag);
        // Only the coronal title spells "resampled" in full.
        naming.title = FormatC("Save %s %s images%s as a new dataset",
                               p == 1 ? "resampled" : "resamped", kNames[p], fill.c_str());
    } else {
        naming.suffix = std::string("_") + tag;
        naming.title = FormatC("Save %s images%s as a new dataset", kNames[p], fill.c_str());
    }
    return naming;
}

SaveNaming SingleImageNaming(int orientation, int viewMode, int resizeX, const int voi[3], int n) {
    static const char* const kNames[3] = {"transaxial(X-Y)", "coronal(X-Z)", "sagittal(Z-Y)"};
    const int p = Plane(orientation);
    const char* tag = kPlaneTag[p];
    SaveNaming naming;
    // Tested before the other modes, and the only suffix that leaves out the number n.
    if (p == 0 && viewMode == 1) {
        naming.suffix = "_Sng_";
        naming.title = "Save current image as a single image";
    } else if (viewMode == 3) {
        naming.suffix = FormatC("_x%dy%dz%d_%s%d", voi[0], voi[1], voi[2], tag, n);
        naming.title = FormatC("Save current partial %s view as a single image", kNames[p]);
    } else if (resizeX >= 2) {
        naming.suffix = FormatC("_RS%d_%s%d", resizeX, tag, n);
        naming.title = p == 0 ? std::string("Save current transaxial(X-Y) view as a single image")
                              : FormatC("Save current resamped %s view as a single image",
                                        kNames[p]);
    } else {
        naming.suffix = p == 0 ? FormatC("_TraSng%d", n) : FormatC("_%s%d", tag, n);
        naming.title = FormatC("Save current %s view as a single image", kNames[p]);
    }
    return naming;
}

int SingleImageNumber(int orientation, const SingleImagePosition& at) {
    // Coronal numbers count from the far end, as in OrthogonalFileNumber: with height 800, row 0
    // is 799.
    if (orientation == 1) return at.volHeight - at.curY - 1;
    if (orientation == 2) return at.curX;
    // A VOI position is offset by its first slice but not multiplied by resizeZ. With step 1 and
    // first number 1, curZ 5 in a VOI from 100 gives 106, while curZ 5 at resizeZ 2 gives 11.
    if (at.viewMode == 3) return (at.voiZ + at.curZ) * at.seqStep + at.seqFirst;
    return at.curZ * at.resizeZ * at.seqStep + at.seqFirst;
}

int SaveDataKind(int viewMode, int bitCount, int volumeBytes, bool volumeInMemory,
                 bool volumeIs8Bit) {
    // 8 bits give 1 and 16 give 2, as do 32; 24 bits give 3, which SaveFilterList treats as
    // colour.
    const int twoD = bitCount == 32 ? 2 : bitCount / 8;
    if (viewMode == 1) return twoD;
    if (volumeBytes != 1 && volumeInMemory) return volumeIs8Bit ? 1 : twoD;
    return volumeBytes;
}

bool SaveNeedsRotation(int orientation, const RegPose& pose) {
    // An axis2.z of 1 means Z has not tilted. A turn about Z alone therefore needs no 3D rotation
    // for transaxial images, whereas for the other planes any turn does.
    if (Plane(orientation) == 0) return std::fabs(double(pose.axis2.z) - 1.0) >= 1e-6;
    return std::fabs(double(pose.rotation.w) - 1.0) > 1e-7;
}

// The reference points into a constant table and stays valid for the whole run.
const PlaneSaveTexts& PlaneTexts(int orientation) { return kTexts[Plane(orientation)]; }

std::string RotationWarning(int orientation) {
    return std::string(PlaneTexts(orientation).rotationWarning) + "\n This implies: " +
           "\n       Output can only be in a 8-bit format (BMP, JPG or PNG)." +
           "\n       If Gamma function is used for display, it will not be taken into account." +
           "\nContinue? ";
}

std::string SavedDatasetHistory(int orientation, int resizeX, int resizeY, int resizeZ,
                                const RegPose& pose) {
    std::string text = std::string("...") + PlaneTexts(orientation).word;
    // One reduced axis is enough to note all three factors.
    if (resizeX > 1 || resizeY > 1 || resizeZ > 1)
        text += FormatC("Resized(%dx%dx%d):3D mean. ", resizeX, resizeY, resizeZ);
    float a = 0, b = 0, c = 0;
    // The angles are left out when the pose is unrotated or cannot be split into Euler angles. The
    // first is shown as its complement, so 30 reads 330.000.
    if (std::fabs(double(pose.rotation.w) - 1.0) > 1e-7 && pose.GetEulerAngles(&a, &b, &c, false))
        text += FormatC("Rotated(deg): (%.3f, %.3f, %.3f). ", 360.0 - a, double(b), double(c));
    return text;
}
