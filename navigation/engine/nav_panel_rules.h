#pragma once
// The navigation panel's decisions without its widgets: the colour-scale notice, the inverted
// sliders, the frames of the loaded bins, the band and cursor of the navigation image and the
// quick-navigation texts.
#include <cstdint>
#include <string>

#include "platform/registered_messages.h"

// "update_colorscale" as the panel applies it: gamma -1 leaves the document's gamma.
struct ColorScaleChange {
    int scheme = 0;
    int lower = 0;
    int upper = 0;
    int gamma = -1;
};
ColorScaleChange ColorScaleChangeFromNotice(WPARAM wParam, LPARAM lParam);

// Vertical sliders have their minimum at the top; the panel shows larger values higher.
inline int InvertSlider(int count, int value) { return count - value - 1; }
// A 2D series' Z slider spans the found numbers, the last at the top.
inline int ImageFromSlider2D(int firstFound, int lastFound, int position) {
    return firstFound + lastFound - position;
}

// The frame a loaded bin holds (its table entry - 1); -1 for a bin outside the table or an
// entry that names no frame.
int FrameOfBin(const uint16_t* binTable, int bins, int frames, int bin);
// What the X, Y and Z sliders hand to the navigation as the bin: the current bin's frame when
// the table holds it, else the current bin.
int NavigationBin(const uint16_t* binTable, int bins, int frames, int currentBin);
// The loaded bin that holds `frame`; -1 when none does.
int BinOfFrame(const uint16_t* binTable, int bins, int frame);

// The rows of the navigation image the loaded part spans (integer parts of number x ratio).
struct NavBand {
    int top = 0;
    int bottom = 0;
};
NavBand NavImageBand(int firstNumber, int endNumber, float ratio);

// "Invalid image sequence ..." / "Invalid gate index ..." and the prompts' messages.
std::string QuickNavigateMessage2D(int firstFound, int lastFound, int width, int height, int step,
                                   int frames, bool withBin);
std::string QuickNavigateMessage3D(int firstIndex, int lastIndex, int step, int width, int height,
                                   int resizeX, int resizeY, int resizeZ, int bins, bool withBin);
std::string InvalidImageText(int image, int firstFound, int lastFound);
std::string InvalidGateText(int gate, int frames);
