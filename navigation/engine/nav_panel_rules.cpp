/*
 * Stateless helpers turn the panel's raw input into values for the navigation. The bin table holds
 * 1-based frame numbers, so the lookups convert between loaded bins and 0-based frames, and
 * NavigationBin builds on FrameOfBin. The remaining functions scale image numbers to rows and
 * format the load prompts and range errors.
 */
#include "navigation/engine/nav_panel_rules.h"

#include "core/message_params.h"
#include "platform/c_locale.h"

ColorScaleChange ColorScaleChangeFromNotice(WPARAM wParam, LPARAM lParam) {
    const ColorScaleNotice notice = DecodeColorScaleNotice(wParam, lParam);
    return {notice.scheme, notice.lower, notice.upper, notice.gamma == 0 ? -1 : notice.gamma};
}

int FrameOfBin(const uint16_t* binTable, int bins, int frames, int bin) {
    if (bin < 0 || bin >= bins) return -1;
    const int entry = binTable[bin];
    // Entry 0 and entries above `frames` name no frame: with 4 frames, entry 4 gives frame 3 and
    // entry 5 gives -1.
    return entry >= 1 && entry <= frames ? entry - 1 : -1;
}

int NavigationBin(const uint16_t* binTable, int bins, int frames, int currentBin) {
    const int frame = FrameOfBin(binTable, bins, frames, currentBin);
    return frame >= 0 ? frame : currentBin;
}

int BinOfFrame(const uint16_t* binTable, int bins, int frame) {
    // The scan runs upwards, so the lowest bin wins when several hold the same frame.
    for (int bin = 0; bin < bins; ++bin)
        if (binTable[bin] == frame + 1) return bin;
    return -1;
}

NavBand NavImageBand(int firstNumber, int endNumber, float ratio) {
    // The casts cut towards zero: 10 x 0.25 = 2.5 gives row 2.
    return {static_cast<int>(static_cast<float>(firstNumber) * ratio),
            static_cast<int>(static_cast<float>(endNumber) * ratio)};
}

std::string QuickNavigateMessage2D(int firstFound, int lastFound, int width, int height, int step,
                                   int frames, bool withBin) {
    std::string text =
        FormatC("Dataset loaded: [%d, %d] of %d X %d", firstFound, lastFound, width, height);
    if (step > 1) text += FormatC(". Seq. step: %d", step);
    if (withBin && frames > 1) text += FormatC(". #Gates: %d", frames);
    return text;
}

std::string QuickNavigateMessage3D(int firstIndex, int lastIndex, int step, int width, int height,
                                   int resizeX, int resizeY, int resizeZ, int bins, bool withBin) {
    std::string text = FormatC("Dataset loaded: [%d, %d, +%d] of %d X %d", firstIndex, lastIndex,
                               step, width, height);
    // One factor above 1 is enough to print all three.
    if (resizeX > 1 || resizeY > 1 || resizeZ > 1)
        text += FormatC(". Resized: (%d, %d, %d)", resizeX, resizeY, resizeZ);
    if (withBin && bins > 1) text += FormatC(". #Gates: %d", bins);
    return text;
}

std::string InvalidImageText(int image, int firstFound, int lastFound) {
    return FormatC("Invalid image sequence: %d. Should be within range [%d, %d].", image,
                   firstFound, lastFound);
}

std::string InvalidGateText(int gate, int frames) {
    // The gate range is half-open, so the last valid index is frames - 1, while the image range
    // above includes both ends.
    return FormatC("\nInvalid gate index: %d. Should be within range [%d, %d).", gate, 0, frames);
}
