#pragma once
// The automatic display range of the ball search: a lower and an upper grey value (16-bit data)
// that leave the three balls dark and isolated, from a histogram of grey values.
#include <cstdint>

#include "scantools/engine/ball_types.h"

// The histogram window of 4r around a ball centre (truncated), held inside the image margin of
// 10 pixels of a width x height image.
BallSearchWindow BallCentreWindow(float x, float y, int radius, int width, int height);

// Counts the pixels of the windows (bounds inclusive, rows as the image holds them) into `bins`
// zeroed counts by their high byte (value div 256); the parts of a window outside the image are
// left out.
void BallWindowHistogram(const CImg<unsigned short, float>& image, const BallSearchWindow* windows,
                         int windowCount, uint32_t* histogram, int bins);

// The lower value from the first bin with a count; the upper one where the running sum first
// holds the three balls' pixels of radius r, or later where it holds twice that or the counts
// rise again past the valley after the peak. Each value is written only where found (bin x
// (65535 div bins)); true when an upper value was found. An empty histogram sets nothing.
bool BallThresholdFromHistogram(const uint32_t* histogram, int bins, int radius, int& lower,
                                int& upper);
