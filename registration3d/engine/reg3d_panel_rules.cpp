/*
 * Plain calculations behind a registration panel, with no state kept between calls. RegListRow and
 * RegListRowImage are two directions of one list layout: reference rows first, then target rows,
 * then a single fused row. The VOI functions depend on a ReferencePlacement, so PlaceReference has
 * to run first; PlaceStoredVoi then turns a stored VOI into boxes on three windows, and
 * StoredVoiFromBoxes reads a VOI out of such boxes.
 */
#include "registration3d/engine/reg3d_panel_rules.h"

#include <cmath>
#include <cstdlib>

#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

// 203 gives 3, while 0 and 200 both give 1, the row that holds the place of an empty side. A
// negative count also ends at 1.
int Rows(int count) {
    const int n = count % 100;
    return n > 0 ? n : 1;
}

}  // namespace

// With 2 reference and 3 target channels, the reference takes rows 0 and 1, the target rows 2 to 4
// and the fused image row 5. Only a negative channel is refused, so the caller keeps the channel
// below its side's count.
int RegListRow(int kind, int channel, int targetCount, int referenceCount) {
    const int r = Rows(referenceCount), t = Rows(targetCount);
    switch (kind) {
    case 0:
        return channel < 0 ? -1 : r + channel;
    case 1:
        return channel < 0 ? -1 : channel;
    case 2:
        return r + t;
    default:
        return -1;
    }
}

std::pair<int, int> RegListRowImage(int row, int targetCount, int referenceCount) {
    const int r = Rows(referenceCount), t = Rows(targetCount);
    // Row r + t is the fused row itself, so the list is left only above it. A placeholder row
    // comes back as channel 0 of its side.
    if (row < 0 || row > r + t) return {4, -1};
    if (row < r) return {1, row};
    if (row < r + t) return {0, row - r};
    return {2, 0};
}

std::string RegistrationTitle(const std::string& target, int targetDigits,
                              const std::string& reference, int referenceDigits) {
    // The temporaries behind both c_str() pointers live until the whole expression ends, so
    // FormatC still reads valid text. The digit counts have to fit in an int8_t.
    return FormatC("3D reg: %s <> %s", GetDatasetPrefix(target, int8_t(targetDigits)).c_str(),
                   GetDatasetPrefix(reference, int8_t(referenceDigits)).c_str());
}

std::string FusedTitle(const std::string& firstTarget, int digits) {
    // The 4 stands for a dot and a three-letter extension: "scan0001.bmp" with 4 digits keeps 12 -
    // 4 - 4 = 4 characters, "scan". The arithmetic is signed so that a shorter path gives a
    // negative number and an empty prefix instead of wrapping round.
    const long keep = long(firstTarget.size()) - digits - 4;
    return (keep > 0 ? firstTarget.substr(0, size_t(keep)) : std::string()) + "_Fusion_" +
           MakeDigitPattern(0, digits, false) + ".bmp";
}

// A scheme outside 0 and 1 goes to 0, so an unknown value rejoins the cycle.
int NextFusionScheme(int scheme, bool colourScale2D) {
    if (scheme == 0) return 1;
    if (scheme == 1) return colourScale2D ? 2 : 0;
    return 0;
}

// The factor 0.02 makes an even blend neutral: weight 100 at 50 percent stays 100 on both sides.
// At 80 percent the target gets 160 and the reference 40.
int BlendedWeight(int weight, int blendPercent, bool target) {
    const int share = target ? blendPercent : 100 - blendPercent;
    return int(weight * share * 0.02 + 0.5);
}

bool KeyRange(int32_t low, int32_t high, int bytesPerPixel, int& low8, int& high8) {
    // Compared before the shift, so a narrow 16-bit window whose ends meet in one 8-bit value is
    // still accepted. On false, low8 and high8 keep their old values.
    if (high < low) return false;
    const int shift = bytesPerPixel == 2 ? 8 : 0;
    low8 = low >> shift;
    high8 = high >> shift;
    return true;
}

float PreviewZCentre(const Img3DRecord& p) {
    if (p.pImgDscpGlobal == nullptr) return p.depth * 0.5f;
    // Keeps the division below away from a zero or tiny pixel size.
    if (p.pixelSizeZ < 1e-6f) return 0;
    const ImgDscpGlobal& d = *p.pImgDscpGlobal;
    return (d.NrSlice * 0.5f * d.pixelSizeZ + d.zOrigin - p.zPosition) / p.pixelSizeZ;
}

ReferencePlacement PlaceReference(const ImgDscpGlobal& reference, const Img3DRecord& preview) {
    ReferencePlacement p;
    // With an unusable preview pixel size the extents stay 0, and the offsets below become the
    // preview's centre.
    if (preview.pixelSizeX > 0 && preview.pixelSizeY > 0 && preview.pixelSizeZ > 0) {
        // In double: equal pixel sizes must give the dataset's own count, not one less.
        p.extent[0] = int32_t(reference.width * double(reference.pixelSizeX) / preview.pixelSizeX);
        p.extent[1] = int32_t(reference.height * double(reference.pixelSizeY) / preview.pixelSizeY);
        p.extent[2] = int32_t(reference.NrSlice * double(reference.pixelSizeZ) / preview.pixelSizeZ);
    }
    // Negative when the reference is larger than the preview along that axis.
    p.offset[0] = (preview.width - p.extent[0]) * 0.5f;
    p.offset[1] = (preview.height - p.extent[1]) * 0.5f;
    p.offset[2] = (preview.depth - p.extent[2]) * 0.5f;
    return p;
}

bool PlaceStoredVoi(const int32_t start[3], const int32_t size[3], const int32_t storedExtent[3],
                    const ReferencePlacement& ref, int32_t X, int32_t Y, int32_t Z, int32_t ht,
                    int32_t hc, RegVoiBoxes& b) {
    int32_t o[3], s[3];
    for (int k = 0; k < 3; ++k) {
        o[k] = int32_t(start[k] + ref.offset[k] + 0.5f);
        // The real ratio: an integer quotient places a VOI of size 0 once the stored extent is
        // the larger. A VOI stored without an extent keeps its size.
        const double ratio = storedExtent[k] > 0 ? double(ref.extent[k]) / storedExtent[k] : 1.0;
        s[k] = int32_t(ratio * size[k] + 0.5);
    }
    // Tested before anything is written, so a refused VOI leaves b as it was.
    if (o[0] < 0 || o[1] < 0 || o[2] < 0 || o[0] + s[0] > X || o[1] + s[1] > Y || o[2] + s[2] > Z)
        return false;
    b.t[0] = o[0];
    b.t[1] = o[0] + s[0];
    // Voxel y counts up from the bottom and window rows count down from the top, so the box is
    // mirrored: with ht 100, start 10 and size 20 give rows 70 to 90.
    b.t[2] = ht - o[1] - s[1];
    b.t[3] = ht - o[1];
    b.c[0] = o[0];
    b.c[1] = o[0] + s[0];
    b.c[2] = hc - o[2] - s[2];
    b.c[3] = hc - o[2];
    // The sagittal window has z running to the right and y upwards, and takes its height from ht
    // like the transaxial one.
    b.s[0] = o[2];
    b.s[1] = o[2] + s[2];
    b.s[2] = ht - o[1] - s[1];
    b.s[3] = ht - o[1];
    return true;
}

// The sagittal box is not read: x and y come from the transaxial box and z from the coronal one,
// so the windows' boxes must agree before the call.
void StoredVoiFromBoxes(const RegVoiBoxes& b, const ReferencePlacement& ref, int32_t ht,
                        int32_t hc, int32_t start[3], int32_t size[3], int32_t extent[3]) {
    start[0] = int32_t(b.t[0] - ref.offset[0] + 0.5f);
    start[1] = int32_t((ht - b.t[3]) - ref.offset[1] + 0.5f);
    start[2] = int32_t((hc - b.c[3]) - ref.offset[2] + 0.5f);
    size[0] = std::abs(b.t[1] - b.t[0]);
    size[1] = std::abs(b.t[3] - b.t[2]);
    size[2] = std::abs(b.c[3] - b.c[2]);
    // Storing the current extent makes the size ratio 1 when the VOI is placed again with the same
    // placement.
    for (int k = 0; k < 3; ++k) extent[k] = ref.extent[k];
}

std::vector<std::pair<std::string, std::string>> TransParamRows(bool valid,
                                                                const RigidTransParams& p,
                                                                int flipX, int flipY,
                                                                const std::string& reference) {
    static const char* const names[9] = {
        "Shift in X (um)", "Shift in Y (um)",     "Shift in Z (um)",
        "Alpha (degree)",  "Beta  (degree)",      "Gamma (degree)",
        "Target flipped in X", "Target flipped in Y", "Reference dataset"};
    std::vector<std::pair<std::string, std::string>> rows;
    for (int k = 0; k < 9; ++k) {
        std::string value = "---";
        // An invalid transformation still yields all nine names, so the list keeps its layout.
        if (valid) {
            if (k < 3)
                value = FormatC("%.3f", p.shift[k]);
            else if (k < 6)
                value = FormatC("%.3f", p.angle[k - 3]);
            else if (k < 8)
                value = (k == 6 ? flipX : flipY) > 0 ? "Yes" : "No";
            else
                value = reference.empty() ? "Unknown" : reference;
        }
        rows.emplace_back(names[k], value);
    }
    return rows;
}
