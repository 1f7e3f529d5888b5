#pragma once
// Finding the three balls in one projection's working image: tracking each ball from the centre
// it had in the projection before, or scanning the whole image for blobs of a ball's size. The
// ball entry text of each ball found is appended in the order found.
#include <cstdint>
#include <string>

#include "scantools/engine/ball_types.h"

// Fills the working image (row stride x height bytes) from the display bitmap's rows as they lie:
// a micro-XRF image smoothed and cut below a twentieth of its top, any other image inverted so
// that what the display shows dark becomes a ball candidate.
void FillBallWorkingImage(BallImage& work, const uint8_t* bits, bool xrf);

// The half-width of the horizontal re-centring: a ball moves further between projections the
// fewer projections a turn has.
int BallRecentringHalfWidth(int stride, int projectionCount);

// Tracks ball i = 0, 1, 2 from its carried centre; the balls found. `entry` receives the ball
// entry text of each ball found.
int TrackBalls(BallImage& work, const BallCentres& carried, const BallSearchLimits& limits,
               int halfWidth, std::string& entry);

// Visits every pixel in row order from row 0 and takes every blob of a ball's size and shape; the
// balls found (so ball 1 is the lowest). `found` receives their entry text; `details` the same in
// a run of more than one projection, else a line per blob examined.
int ScanForBalls(BallImage& work, const BallSearchLimits& limits, bool singleProjection,
                 std::string& found, std::string& details);
