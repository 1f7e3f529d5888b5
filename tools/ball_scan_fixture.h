#pragma once
// A 3-ball calibration scan: projections of three dense balls one above the other on a tilted
// circular orbit, written as numbered 16-bit TIFF projections with a scan log, and the exact
// centre of every ball in every projection (rows bottom-up, as the image buffers hold them).
#include <array>
#include <string>
#include <vector>

struct BallScanFixture {
    std::string folder;                          // created when missing
    std::string prefix = "balls";
    int width = 128;
    int height = 128;
    int count = 36;                  // projections 0 .. count - 1 over 360 degrees
    float ballRadiusPx = 6.0f;       // in projection pixels
    float pixelSizeUm = 10.0f;
    float orbitRadiusPx = 30.0f;     // the balls' distance from the rotation axis
    float tiltPx = 4.0f;             // how far the orbit's ellipse opens vertically
    std::string scanner = "Korvane5120 micro-CT";
    bool clockwise = false;
    float tableFeedUm = 0;
    float cameraPixelSizeUm = 0;
    int cameraBinning = 0;
    float objectToSourceMm = 100;
    float cameraToSourceMm = 200;
    std::string typeOfScan;  // "Type Of Scan" of the log, when not empty
    bool microXrf = false;   // "Mode" = "micro-XRF": bright balls on a dark background
};

// x1, y1, x2, y2, x3, y3 of one projection; ball 1 is the bottom ball.
using BallScanCentres = std::array<float, 6>;

struct BallScanWritten {
    std::vector<std::string> paths;
    std::vector<BallScanCentres> centres;
    std::string logPath;
};

// Writes the scan; throws std::runtime_error naming a file it could not write.
BallScanWritten WriteBallScan(const BallScanFixture& fixture);

// The 16-bit projection p (bottom-up rows) and its centres, without writing anything.
BallScanCentres RenderBallProjection(const BallScanFixture& fixture, int p, uint16_t* pixels);
