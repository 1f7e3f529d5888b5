/*
 * Turns a registration pair into the text rows of the data information list and carries typed
 * pixel sizes back into the pair. A state of 0, 1 or 2 for each side decides which cells get real
 * values and which sizes may be changed. Sizes are stored in millimetres and shown or typed in
 * micrometres, so a factor of 1000 stands at each crossing. For a change, DataInfoSizesValid
 * judges the typed numbers; 2D then has one storing step, while 3D has a question first and the
 * storing step after it.
 */
#include "registration2d/engine/RegDataInfoPair.h"

#include <cmath>

#include "document/engine/registration_volume.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

const char* const kNotLoaded = "- not loaded -";
const char* const kNone = "---";

std::string Dimensions(int w, int h) { return FormatC("%d x %d", w, h); }

std::string Micrometres(double x, double y) { return FormatC("%.3f x %.3f", x * 1000.0, y * 1000.0); }

// Whole slices of `length` in steps of `unit`; 0 where there is no unit.
int Slices(float length, float unit) { return unit > 0 ? int(length / unit + 0.5f) : 0; }

// Callers use both preview pointers without another test once this is true, so the null checks
// here must stay.
bool BothLoaded3D(const RegDataInfoPair& p) {
    return DataInfoSideState3D(p.target3D) == 2 && DataInfoSideState3D(p.reference3D) == 2 &&
           p.bLoaded && p.target3D.preview && p.reference3D.preview;
}

std::string SidePrefix(const RegDataInfoSide3D& s) {
    return DataInfoSideState3D(s) == 0 ? kNotLoaded
                                       : GetDatasetPrefix(s.firstPath, int8_t(s.digits));
}

std::string SideSize(const RegDataInfoSide3D& s) {
    return DataInfoSideState3D(s) == 0 || !s.dscp ? kNone
                                                  : Dimensions(s.dscp->width, s.dscp->height);
}

std::string SidePixel(const RegDataInfoSide3D& s) {
    if (DataInfoSideState3D(s) == 0 || !s.dscp) return kNone;
    std::string text = Micrometres(s.dscp->pixelSizeX, s.dscp->pixelSizeY);
    // A file without a density has no original size to name.
    if (s.densityX > 0) {
        // Density is in pixels per metre, so 1e6 divided by it gives micrometres: 100000 gives 10.
        // A missing y density falls back on the x size. The original is named only when the
        // current x size is more than 0.001 away from it.
        const double origX = 1e6 / s.densityX;
        const double origY = s.densityY > 0 ? 1e6 / s.densityY : origX;
        if (std::fabs(s.dscp->pixelSizeX * 1000.0 - origX) > 0.001)
            text += FormatC("(orig: %.3f x %.3f)", origX, origY);
    }
    return text;
}

// Tells how many file pixels one preview pixel spans: a preview of 0.04 mm over a file of 0.01 mm
// gives 4.0. The tests on the file's sizes keep the division from meeting zero.
std::string SideRatio(const RegDataInfoSide3D& s) {
    if (DataInfoSideState3D(s) != 2 || !s.dscp || !s.preview || s.dscp->pixelSizeX <= 0 ||
        s.dscp->pixelSizeY <= 0)
        return kNone;
    return FormatC("%.1f x %.1f", s.preview->pixelSizeX / s.dscp->pixelSizeX,
                   s.preview->pixelSizeY / s.dscp->pixelSizeY);
}

std::string SideZRange(const RegDataInfoSide3D& s) {
    if (DataInfoSideState3D(s) == 0 || !s.dscp) return kNone;
    const ImgDscpGlobal& d = *s.dscp;
    const int first = Slices(d.zOrigin, d.pixelSizeZ);
    const int step = Slices(d.pixelSizeZ, d.pixelSizeX);
    return FormatC("[%d-%d](step: %d)", first, first + step * (d.NrSlice - 1), step);
}

// Both sizes are in micrometres. The tolerance keeps rounding in the typed text from counting as a
// change.
bool Differs(float a, float b) { return std::fabs(a - b) > 0.001f; }

}  // namespace

// A path of three characters or fewer counts as no file at all, even if the loaded flag is set.
int DataInfoSideState2D(bool loaded, const std::string& path, bool ready) {
    if (!loaded || path.size() <= 3) return 0;
    return ready ? 2 : 1;
}

int DataInfoSideState3D(const RegDataInfoSide3D& s) {
    // The digit count must be above 3 and shorter than the path, otherwise the side counts as not
    // loaded. Being positive by then, it can be cast to size_t for the comparison.
    if (s.channels == 0 || s.digits <= 3 || size_t(s.digits) >= s.firstPath.size()) return 0;
    // Loading the previews adds 100 to the channel count, so 2 channels read as 2 before (state 1)
    // and 102 after (state 2).
    return s.channels < 101 ? 1 : 2;
}

int TargetState(const RegDataInfoPair& p) {
    return p.b3D ? DataInfoSideState3D(p.target3D)
                 : DataInfoSideState2D(p.bTargetLoaded, p.strTargetPath, p.bReady);
}

int ReferenceState(const RegDataInfoPair& p) {
    return p.b3D ? DataInfoSideState3D(p.reference3D)
                 : DataInfoSideState2D(p.bReferenceLoaded, p.strReferencePath, p.bReady);
}

DataInfoTable DataInfoRows2D(const RegDataInfoPair& p) {
    const int ts = TargetState(p), rs = ReferenceState(p);
    // The "Loaded" column describes the common grid, so it needs both sides ready; the other two
    // columns depend on their own side alone.
    const bool both = ts == 2 && rs == 2 && p.bReady && p.grid;
    auto name = [](int state, const std::string& path) {
        return state == 0 ? std::string(kNotLoaded) : GetFileName(path);
    };
    auto size = [](int state, const RegImage2D* image) {
        return state == 0 || !image ? std::string(kNone) : Dimensions(image->width, image->height);
    };
    auto pixel = [](int state, const RegImage2D* image) {
        return state == 0 || !image ? std::string(kNone)
                                    : Micrometres(image->pixelSizeX, image->pixelSizeY);
    };
    return {
        {"Filename", kNone, name(ts, p.strTargetPath), name(rs, p.strReferencePath)},
        {"X x Y", both ? Dimensions(p.grid->width, p.grid->height) : kNotLoaded,
         size(ts, p.target), size(rs, p.reference)},
        {"Pixel (um)", both ? Micrometres(p.grid->pixelSizeX, p.grid->pixelSizeY) : kNone,
         pixel(ts, p.target), pixel(rs, p.reference)},
    };
}

DataInfoTable DataInfoRows3D(const RegDataInfoPair& p) {
    const RegDataInfoSide3D &t = p.target3D, &r = p.reference3D;
    const bool both = BothLoaded3D(p);
    const Img3DRecord* ref = r.preview;
    const Img3DRecord* tar = t.preview;
    std::string ratio = kNone;
    // This ratio is taken against the common pixel size, unlike the two side columns, which use
    // their own file's size. The asterisk points to the text from DataInfoNote.
    if (both && p.common && p.common->pixelSizeX > 0 && p.common->pixelSizeY > 0)
        ratio = FormatC("%.1f x %.1f*", tar->pixelSizeX / p.common->pixelSizeX,
                        tar->pixelSizeY / p.common->pixelSizeY);
    std::string zRange = kNone;
    if (both) {
        // The z position is counted in x pixel sizes: 0.5 mm at 0.01 mm is slice 50, and a depth
        // of 100 then gives [50-149](100 slices).
        const int first = Slices(ref->zPosition, ref->pixelSizeX);
        zRange = FormatC("[%d-%d](%d slices)", first, first + ref->depth - 1, ref->depth);
    }
    return {
        {"Prefix", kNone, SidePrefix(t), SidePrefix(r)},
        {"X x Y", both ? Dimensions(ref->width, ref->height) : kNotLoaded, SideSize(t),
         SideSize(r)},
        {"Pixel (um)", both ? Micrometres(ref->pixelSizeX, ref->pixelSizeY) : kNone,
         SidePixel(t), SidePixel(r)},
        {"Pixel (ratio)", ratio, SideRatio(t), SideRatio(r)},
        {"Z-range", zRange, SideZRange(t), SideZRange(r)},
    };
}

DataInfoTable DataInfoRows(const RegDataInfoPair& p) {
    return p.b3D ? DataInfoRows3D(p) : DataInfoRows2D(p);
}

std::string DataInfoNote(const RegDataInfoPair& p) {
    if (!p.b3D || !BothLoaded3D(p)) return {};
    return FormatC("*Relative to original pixel size in %s volume (the common pixel size)",
                   p.bUseTargetResolution ? "target" : "reference");
}

// A side in state 0, or one without its descriptor or image, gives 0. The change tests below
// compare typed sizes with this value.
float CurrentReferencePixelSize(const RegDataInfoPair& p) {
    if (ReferenceState(p) == 0) return 0.0f;
    if (p.b3D) return p.reference3D.dscp ? p.reference3D.dscp->pixelSizeX * 1000.0f : 0.0f;
    return p.reference ? p.reference->pixelSizeX * 1000.0f : 0.0f;
}

float CurrentTargetPixelSize(const RegDataInfoPair& p) {
    if (TargetState(p) == 0) return 0.0f;
    if (p.b3D) return p.target3D.dscp ? p.target3D.dscp->pixelSizeX * 1000.0f : 0.0f;
    return p.target ? p.target->pixelSizeX * 1000.0f : 0.0f;
}

bool DataInfoSizesValid(const RegDataInfoPair& p, float newReference, float newTarget) {
    // A side in state 0 is left out of the test, so whatever number its field holds cannot block
    // the other side.
    return !(ReferenceState(p) != 0 && newReference < 0.001f) &&
           !(TargetState(p) != 0 && newTarget < 0.001f);
}

// The images are only read through const pointers, so the new sizes are left in the pair for the
// opener to use when it loads again. bModified is raised here but never cleared.
void ApplyDataInfoSizes2D(RegDataInfoPair& p, float newReference, float newTarget) {
    if (ReferenceState(p) != 0 && Differs(newReference, CurrentReferencePixelSize(p))) {
        p.fNewReferencePixelSize = newReference;
        p.bModified = true;
    }
    if (TargetState(p) != 0 && Differs(newTarget, CurrentTargetPixelSize(p))) {
        p.fNewTargetPixelSize = newTarget;
        p.bModified = true;
    }
}

// Must run before ApplyDataInfoSizes3D: once the new sizes are stored, nothing differs any more
// and no change would be found.
std::string DataInfoConfirmation3D(RegDataInfoPair& p, float newReference, float newTarget) {
    std::string text;
    bool changed = false;
    const float reference = CurrentReferencePixelSize(p), target = CurrentTargetPixelSize(p);
    if (ReferenceState(p) != 0 && Differs(newReference, reference)) {
        text += FormatC("Reference image pixel size will be modified: %.6f -> %.6f micron. ",
                        reference, newReference);
        changed = true;
    }
    if (TargetState(p) != 0 && Differs(newTarget, target)) {
        text += FormatC("\nTarget image pixel size will be modified: %.6f -> %.6f micron. ", target,
                        newTarget);
        changed = true;
    }
    // A plain assignment, so a flag left from an earlier round is cleared too. Sides that are
    // merely named (state 1) can change size without a reload, as no preview was built from them.
    p.bModified = changed && (ReferenceState(p) == 2 || TargetState(p) == 2);
    return text + (p.bModified ? "Datasets will be reloaded after modification. Continue?"
                               : "Continue?");
}

void ApplyDataInfoSizes3D(RegDataInfoPair& p, float newReference, float newTarget) {
    auto apply = [](RegDataInfoSide3D& side, float micrometres) {
        if (DataInfoSideState3D(side) == 0 || !side.dscp) return;
        // One typed size serves both x and y. With 10 typed and an index step of 2, x and y become
        // 0.010 mm and the slice spacing 0.020 mm; z must come second because it uses the new x.
        side.dscp->pixelSizeX = side.dscp->pixelSizeY = micrometres / 1000.0f;
        side.dscp->pixelSizeZ = float(side.seqStep) * side.dscp->pixelSizeX;
    };
    apply(p.reference3D, newReference);
    apply(p.target3D, newTarget);
}
