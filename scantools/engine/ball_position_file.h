#pragma once
// The ball position file ("<prefix>_BallPos.txt"): a profile file with the ball centres of every
// projection of a 3-ball calibration scan (section "Ball positions", keys "View %d  " in the
// order of a counter-clockwise turn) and the run header of the scan geometry (section
// "Calibration parameters"), which the scanner's calibration program reads.
#include <string>

#include "formats/scan_log.h"
#include "scantools/engine/ball_types.h"

inline constexpr char kBallPositionsSection[] = "Ball positions";
inline constexpr char kCalibrationSection[] = "Calibration parameters";

// The dataset prefix: the path without its `indexLength` digits and its four-character extension.
std::string BallDatasetPrefix(const std::string& filePath, int indexLength);
std::string BallPositionFilePath(const std::string& filePath, int indexLength);

// Projection p's view number: p for a counter-clockwise scan (direction 1), else count - p - 1.
int BallViewNumber(int projection, int direction, int projectionCount);
std::string BallViewKey(int view);  // "View %d  "

// The numbers of `text` read as "%f %f ..." (or "%f, %f, ..." with `commas`) into at most `count`
// values: how many were read, as sscanf counts them.
int ReadBallNumbers(const char* text, float* values, int count, bool commas);
// "  %.3f %.3f    " for each of the first `balls` balls of `centres`.
std::string BallEntryText(const float* centres, int balls);
// True when `text` is a ball entry: exactly six numbers, read into `centres`.
bool ParseBallEntry(const std::string& text, BallCentres& centres);

// The detector pixel size of the run header, in micrometres.
float BallDetectorPixelSize(const AcqInfo& acq);

// What a run that writes the file says about itself.
struct BallRunHeader {
    int first = 0;            // first projection
    int count = 0;            // projections of the run
    bool newFile = true;      // delete the old file first
    const float* distances = nullptr;  // 1-2, 2-3, 1-3 in micrometres, or none
    float ballDiameter = 1000.0f;
    int projectionCount = 0;  // the dataset's projections, for the view numbers
};

// Writes the run header; returns the run's starting view: the first projection, or in a
// continued file the first projection from the stored "Starting view" on that has a ball entry.
int WriteBallRunHeader(const std::string& path, const AcqInfo& acq, const BallRunHeader& run);

// The entry of projection p: the text under its view key ("" when there is none).
std::string ReadBallEntry(const std::string& path, int projection, int direction,
                          int projectionCount);
// Whether projection p has a ball entry (six numbers); failure texts do not count, so that the
// calibration program never reads one as ball centres.
bool HasBallEntry(const std::string& path, int projection, int direction, int projectionCount);

// After a run that did `done` of its `count` projections from `first` (starting view `start`):
// "Number of views" runs from the starting view to the last projection of the unbroken run of
// ball entries after the done ones.
void CorrectBallNumberOfViews(const std::string& path, int first, int count, int done, int start,
                              int direction, int projectionCount);

// The phantom values a ball position file holds. Returns false (nothing changed) without the
// file; else sets the diameter and the spiral views, and the three distances only when all three
// read, returning false when "Distances in micron" is there but malformed.
bool ReadBallPositionFile(const std::string& path, float distances[3], float& ballDiameter,
                          int& spiralFirst, int& spiralLast);
