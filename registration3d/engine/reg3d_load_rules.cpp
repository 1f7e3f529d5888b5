/*
 * Derives display ranges from histograms, builds bounded caption texts and compares dataset paths.
 * NarrowToDataLevel applies the level found by RegistrationDataLevel to a preview, while
 * PoseCaption supplies text that FillDisplaySelection can copy into its fixed fields.
 */
#include "registration3d/engine/reg3d_load_rules.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/c_locale.h"
#include "registration3d/engine/reg3d_volumes.h"

int RegistrationDataLevel(const float histogram[256]) {
    int top = 0;
    double total = 0;
    for (int b = 255; b >= 1; --b) {
        if (top == 0 && histogram[b] > 0) top = b;
        total += histogram[b];
    }
    if (top <= 1) return top;
    const double threshold = 0.001 * total;
    double sum = 0;
    for (int j = top; j >= 2; --j) {
        sum += histogram[j];
        // With 10000 counted voxels the threshold is 10. If the sum from the top first exceeds it
        // at bin 150, the level is 151, unless 150 is itself the top bin.
        if (sum > threshold) return j == top ? top : j + 1;
    }
    return 2;
}

void NarrowToDataLevel(Img3DRecord& preview) {
    if ((preview.outputKind != 1 && preview.outputKind != 2) || preview.histogram == nullptr)
        return;
    const int level = RegistrationDataLevel(preview.histogram);
    const int32_t full = FullScale(preview.outputKind);
    preview.dataLow = 0;
    if (level < 255) {
        // Multiplying before dividing keeps the integer precision: level 128 gives half of full
        // scale.
        preview.dataHigh = level * full / 256;
        preview.displayHigh = preview.dataHigh;
    } else {
        preview.dataHigh = full;
    }
}

std::string PoseCaption(const RigidTransParams& pose, bool loaded) {
    if (!loaded) return {};
    std::string text =
        FormatC("Shifts(pixel): %.1f, %.1f, %.1f, rotation(deg): %.1f, %.1f, %.1f", pose.shift[0],
                pose.shift[1], pose.shift[2], pose.angle[0], pose.angle[1], pose.angle[2]);
    if (text.size() > 63) text.resize(63);
    return text;
}

namespace {

template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    // One byte is held back for the terminator, so longer text is cut, not overrun.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The 4 covers an extension with its dot: "scan0001.tif" with 4 digits loses 8 characters and
// leaves "scan". A path no longer than the cut is compared whole.
std::string WithoutDigits(const std::string& path, int digits) {
    const size_t cut = size_t(digits) + 4;
    return path.size() > cut ? path.substr(0, path.size() - cut) : path;
}

}  // namespace

void FillDisplaySelection(RegDisplaySelection& block, int shown, int channel,
                          const std::string& pose, const std::string& referenceName,
                          const std::string& referenceSize, const std::string& targetSize) {
    // Clearing first leaves zeros, not stale text, behind each terminator.
    std::memset(&block, 0, sizeof block);
    block.shown = uint8_t(shown);
    block.channelView = uint8_t(channel);
    CopyCut(block.szPose, pose);
    CopyCut(block.szReferenceName, referenceName);
    CopyCut(block.szReferenceSize, referenceSize);
    CopyCut(block.szTargetSize, targetSize);
}

bool SameDataset(const std::string& target, int targetDigits, const std::string& reference,
                 int referenceDigits) {
    if (targetDigits != referenceDigits) return false;
    return strcasecmp(WithoutDigits(target, targetDigits).c_str(),
                      WithoutDigits(reference, referenceDigits).c_str()) == 0;
}
