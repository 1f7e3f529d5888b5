#pragma once
// The rules of the save-VOI options dialog without its widgets: the box's sides pushed to the
// edge of the displayed volume or into the rotated volume's margin, the central boxes, the
// starting box, the output down-sampling, the output names and the summary lines.
#include <cstdint>
#include <string>
#include <vector>

// One axis of the box in display pixels: offset o, size s, the displayed volume's extent L and
// the rotated volume's margin m below 0 (and beyond L).
struct VoiAxis {
    int offset = 0;
    int size = 0;
    int limit = 0;
    int margin = 0;
};

// The four extension check boxes of an axis as the box sets them.
struct VoiAxisChecks {
    bool equalMinus = false;  // "Extend (=)": the side lies on the volume's edge
    bool equalPlus = false;
    bool plusMinus = false;  // "Extend (+)": the side lies in the margin
    bool plusPlus = false;
};
VoiAxisChecks VoiChecksOf(const VoiAxis& a);

// The handlers of the extension check boxes, with the box's new state; the far edge stays on
// every minus-side change.
void ExtendEqualMinus(VoiAxis& a, bool checked);
void ExtendEqualPlus(VoiAxis& a, bool checked);
void ExtendPlusMinus(VoiAxis& a, bool checked);
void ExtendPlusPlus(VoiAxis& a, bool checked);

// The central box of `percent` (50, 80 or 100) and the whole rotated volume.
void ResetVoiAxis(VoiAxis& a, int percent);
void ExtendAllVoiAxis(VoiAxis& a);

// The box the dialog starts with, brought into the volume: a negative offset through the
// minus handlers, a far side past the limit through the plus handlers, "Extend (+)" where the
// axis has a margin, else "Extend (=)".
void BringVoiAxisInside(VoiAxis& a);

// Output factors from the "Resize X/Y:" entry `index` (factor index + 1): x and y alike, z
// divided by the series' index step.
void VoiOutputResize(int index, int indexStep, uint8_t& x, uint8_t& y, uint8_t& z);

// "Tra", "Cor" or "Sag" added to the name: from the dataset prefix when the output name is
// shorter than 4 characters, else in the output name's folder. The example is
// "<name>0000.<ext>".
std::string VoiOutputName(const std::string& outputName, const std::string& prefixPath,
                          int orientation);
std::string VoiExampleName(const std::string& outputName, int fileType);

// Everything the summary list reports.
struct VoiSummaryInput {
    bool gated = false;
    int totalSeq = 0, firstIndex = 0, indexStep = 1;
    int imageWidth = 0, imageHeight = 0;
    float pixelSize = 1;
    int resizeX = 1, resizeZ = 1;
    int bytesPerPixel = 1;
    int volWidth = 0, volHeight = 0, volSlices = 0;
    int voiWidth = 0, voiHeight = 0, voiSlices = 0;
    int outResizeX = 1, outResizeZ = 1;
    float maxMemoryMB = 0;
};
std::vector<std::string> VoiSummaryLines(const VoiSummaryInput& in);
