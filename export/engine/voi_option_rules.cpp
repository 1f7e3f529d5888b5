/*
 * Moves the ends of a box axis by integer arithmetic on its offset, size, limit and margin, then
 * turns the chosen box into factors, names and report text. The handlers edit the axis in place
 * and take the wanted check state as an argument. VoiChecksOf derives those states afresh from the
 * numbers, so no state is kept between calls. BringVoiAxisInside chains the two, feeding the
 * derived states back to the handlers.
 */
#include "export/engine/voi_option_rules.h"

#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};

}  // namespace

// The = and + states of one side exclude each other, since a side cannot lie both on the edge and
// past it. With limit 100, offset -5 and size 105 set only plusMinus and equalPlus.
VoiAxisChecks VoiChecksOf(const VoiAxis& a) {
    VoiAxisChecks c;
    c.equalMinus = a.offset == 0;
    c.equalPlus = a.offset + a.size == a.limit;
    c.plusMinus = a.offset < 0;
    c.plusPlus = a.offset + a.size > a.limit;
    return c;
}

// Size takes up the change before offset is overwritten, so the sum of both survives: offset 10,
// size 50 becomes 0 and 60. Unchecking moves the side 4 pixels inside, 0 and 100 becoming 4 and
// 96; a side already inside is left alone.
void ExtendEqualMinus(VoiAxis& a, bool checked) {
    if (checked) {
        a.size += a.offset;
        a.offset = 0;
    } else if (a.offset <= 0) {
        a.size += a.offset - 4;
        a.offset = 4;
    }
}

void ExtendEqualPlus(VoiAxis& a, bool checked) {
    const int L = a.limit;
    if (checked) {
        a.size = L - a.offset;
        // An offset beyond the limit leaves no room for a box, so a default one starting at a
        // quarter of the extent replaces it: limit 100 gives offset 25, size 75, or 71 in the
        // unchecked case below.
        if (a.size < 0) {
            a.size = L - L / 4;
            a.offset = L / 4;
        }
    } else if (a.size >= L - a.offset) {
        a.size = L - a.offset - 4;
        if (a.size < 0) {
            a.size = L - L / 4 - 4;
            a.offset = L / 4;
        }
    }
}

// The size must grow before the offset changes: offset 10, size 50 and margin 20 give -20 and 80,
// still ending at 60. Unchecking only acts on a side below 0 and puts it on the edge.
void ExtendPlusMinus(VoiAxis& a, bool checked) {
    if (checked) {
        a.size += a.offset + a.margin;
        a.offset = -a.margin;
    } else if (a.offset < 0) {
        a.size += a.offset;
        a.offset = 0;
    }
}

// Only the size changes here. Checked, the box ends at limit + margin wherever it starts;
// unchecked, a box reaching the limit or more is cut to end on it.
void ExtendPlusPlus(VoiAxis& a, bool checked) {
    if (checked)
        a.size = a.limit - a.offset + a.margin;
    else if (a.size >= a.limit - a.offset)
        a.size = a.limit - a.offset;
}

// Any percentage other than 50 and 80 gives the full extent. A limit of 512 gives 128 and 256 for
// 50, 51 and 409 for 80; multiplying by 8 before dividing keeps the truncation to less than one
// pixel.
void ResetVoiAxis(VoiAxis& a, int percent) {
    const int L = a.limit;
    if (percent == 50) {
        a.offset = L / 4;
        a.size = L / 2;
    } else if (percent == 80) {
        a.offset = L / 10;
        a.size = 8 * L / 10;
    } else {
        a.offset = 0;
        a.size = L;
    }
}

void ExtendAllVoiAxis(VoiAxis& a) {
    a.offset = -a.margin;
    a.size = a.limit + 2 * a.margin;
}

void BringVoiAxisInside(VoiAxis& a) {
    const bool below = a.offset < 0;
    // Both tests are taken before anything moves. The minus handlers keep the far edge, so this
    // answer still holds after the first step.
    const bool beyond = a.offset + a.size > a.limit;
    if (below) {
        // With a margin the derived state is true and the side goes out to -margin. Without one
        // equalMinus is false for a negative offset, so the uncheck branch runs: offset -10, size
        // 50 become 4 and 36.
        const VoiAxisChecks c = VoiChecksOf(a);
        if (a.margin > 0)
            ExtendPlusMinus(a, c.plusMinus);
        else
            ExtendEqualMinus(a, c.equalMinus);
    }
    if (beyond) {
        // The states are derived again because the minus step may have changed offset and size.
        const VoiAxisChecks c = VoiChecksOf(a);
        if (a.margin > 0)
            ExtendPlusPlus(a, c.plusPlus);
        else
            ExtendEqualPlus(a, c.equalPlus);
    }
}

void VoiOutputResize(int index, int indexStep, uint8_t& x, uint8_t& y, uint8_t& z) {
    const int factor = index + 1;
    x = y = uint8_t(factor);
    // The factor for z never drops to 0, and a step below 1 is not divided by. Index 5 with step 2
    // gives 6, 6 and 3.
    z = uint8_t(factor < indexStep || indexStep < 1 ? 1 : factor / indexStep);
}

std::string VoiOutputName(const std::string& outputName, const std::string& prefixPath,
                          int orientation) {
    const char* suffix = orientation == 0 ? "Tra" : orientation == 1 ? "Cor" : "Sag";
    if (outputName.size() < 4) return FormatC("%s_%s", prefixPath.c_str(), suffix);
    return FormatC("%s%s_%s", GetFolder(outputName, true).c_str(),
                   GetFileName(prefixPath).c_str(), suffix);
}

std::string VoiExampleName(const std::string& outputName, int fileType) {
    // A type outside the table falls back to its first entry instead of reading past the array.
    return FormatC("%s0000.%s", outputName.c_str(),
                   kExtensions[fileType >= 0 && fileType < 4 ? fileType : 0]);
}

std::vector<std::string> VoiSummaryLines(const VoiSummaryInput& in) {
    std::vector<std::string> lines;
    lines.push_back("Saving VOI: no processing (smoothing, Gamma LUT) will be applied.");
    lines.push_back(
        "            By default, current dynamic range (intensity as shown) will be applied.  ");
    lines.push_back("            Unless 16-bit TIF is chosen as output file format: original "
                    "dynamic range will be kept.  ");
    lines.push_back(FormatC("Original dataset%s: %d(%d---%d,+%d)slices of %dx%d. ",
                            in.gated ? "(4D)" : "", in.totalSeq, in.firstIndex,
                            in.firstIndex + in.totalSeq * in.indexStep, in.indexStep,
                            in.imageWidth, in.imageHeight));
    const double p = in.pixelSize;
    lines.push_back(FormatC("            Voxel(um^3): %.3f x %.3f x %.3f.", in.resizeX * p,
                            in.resizeX * p, in.resizeZ * p * in.indexStep));
    lines.push_back(FormatC("Current display%s: ", in.bytesPerPixel == 3 ? "(RGB)" : ""));
    lines.push_back(FormatC("            %dx%dx%d, X/Y resizing: %d, Z resizing: %d",
                            in.volSlices, in.volWidth, in.volHeight, in.resizeX, in.resizeZ));
    lines.push_back("  ");
    // Zero factors count as 1, as they are divisors below.
    const int outX = in.outResizeX > 0 ? in.outResizeX : 1;
    const int outZ = in.outResizeZ > 0 ? in.outResizeZ : 1;
    // Display pixels times the display factor are source voxels, which the output factor then
    // divides: 100 pixels at display factor 2 and output factor 4 give 50.
    const uint16_t s = uint16_t(in.voiSlices * in.resizeZ / outZ);
    const uint16_t w = uint16_t(in.voiWidth * in.resizeX / outX);
    const uint16_t h = uint16_t(in.voiHeight * in.resizeX / outX);
    std::string selected = FormatC("Selected VOI: %d slices of %dx%d.", s, w, h);
    if (outX == 1 && outZ == 1)
        selected += "At original resolution.";
    else
        selected += FormatC("  Voxel(um^3): %.3f x %.3f x %.3f ", outX * p, outX * p,
                            outZ * p * in.indexStep);
    lines.push_back(selected);
    lines.push_back(FormatC("VOI size: %.3f MB; maximum memory to use: ~%.3f MB",
                            double(w) * h * s * in.bytesPerPixel / 1000000.0,
                            in.maxMemoryMB * 0.8));
    lines.push_back("If short of memory, saving will be done in smaller pieces.");
    return lines;
}
