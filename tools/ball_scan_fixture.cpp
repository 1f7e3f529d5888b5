/*
 * Renders projections of three orbiting balls from formulas and writes them as a TIFF series with
 * a matching scan log. WriteBallScan calls RenderBallProjection for one projection after another,
 * reusing a single picture buffer, and collects the returned centres beside the paths, so both
 * vectors share the projection index. The geometry behind the pictures is then repeated in the
 * log, where step, direction and optical axis must agree with the rendering.
 */
#include "tools/ball_scan_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/settings.h"
#include "formats/scan_log.h"
#include "tools/dataset_fixture.h"

namespace {

constexpr float kPi = 3.1415926f;
// The balls' heights above the image centre and their angles on the orbit.
constexpr float kHeights[3] = {-0.3f, 0.0f, 0.3f};
// Radians, about 120 degrees apart.
constexpr float kPhases[3] = {0.0f, 2.1f, 4.2f};

}  // namespace

BallScanCentres RenderBallProjection(const BallScanFixture& f, int p, uint16_t* pixels) {
    const float turn = (f.clockwise ? -1.0f : 1.0f) * 2 * kPi * float(p) / float(f.count);
    BallScanCentres centres{};
    for (int b = 0; b < 3; ++b) {
        const float angle = turn + kPhases[b];
        // With the default fixture, ball 0 of projection 0 lies at x = 64 + 30 = 94 and y = 64 -
        // 38.4 + 0 = 25.6.
        centres[2 * b] = float(f.width) / 2 + f.orbitRadiusPx * std::cos(angle);
        centres[2 * b + 1] =
            float(f.height) / 2 + kHeights[b] * float(f.height) + f.tiltPx * std::sin(angle);
    }
    const float background = f.microXrf ? 2000.0f : 50000.0f;
    const float r2 = f.ballRadiusPx * f.ballRadiusPx;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            // Four samples a pixel: the edge of a ball is partly covered.
            float value = 0;
            for (int s = 0; s < 4; ++s) {
                // Whole coordinates are pixel centres, so the samples sit a quarter pixel to
                // either side of x and y.
                const float sx = float(x) + (s % 2 ? 0.25f : -0.25f);
                const float sy = float(y) + (s / 2 ? 0.25f : -0.25f);
                float path = 0;  // through the balls, in radii
                for (int b = 0; b < 3; ++b) {
                    const float dx = sx - centres[2 * b], dy = sy - centres[2 * b + 1];
                    const float d2 = dx * dx + dy * dy;
                    // Chord of the ray through the ball, from 2 radii at its centre down to 0 at
                    // the rim. At the centre, absorption takes 50000 down to about 916 and
                    // micro-XRF raises 2000 to 62000.
                    if (d2 < r2) path += 2 * std::sqrt(r2 - d2) / f.ballRadiusPx;
                }
                value += f.microXrf ? background + 30000.0f * path
                                    : background * std::exp(-2.0f * path);
            }
            // Mean of the four samples. The clamp matters in micro-XRF, where the paths of
            // overlapping balls add up past 65535 and would not fit the pixel.
            pixels[static_cast<size_t>(y) * f.width + x] =
                static_cast<uint16_t>(std::lround(std::min(value / 4, 65535.0f)));
        }
    return centres;
}

BallScanWritten WriteBallScan(const BallScanFixture& f) {
    std::filesystem::create_directories(f.folder);
    DatasetFixture images;
    images.folder = f.folder;
    images.prefix = f.prefix;
    images.format = FixtureFormat::Tif16;
    images.count = f.count;
    BallScanWritten written;
    std::vector<uint16_t> picture(static_cast<size_t>(f.width) * f.height);
    for (int p = 0; p < f.count; ++p) {
        written.centres.push_back(RenderBallProjection(f, p, picture.data()));
        written.paths.push_back(FixtureImagePath(images, p));
        WriteFixtureImage(written.paths.back(), FixtureFormat::Tif16, picture.data(), f.width,
                          f.height, f.pixelSizeUm, 0, 0);
    }
    AcqInfo acq{};
    std::snprintf(acq.scannerLabel, sizeof acq.scannerLabel, "%s", f.scanner.c_str());
    std::strcpy(acq.acquisitionTime, "17 Dec 2026  02:00:00");
    acq.rotationRange = 360;
    // 36 projections give 10 degrees; the last one stands at 350, so it does not repeat the first.
    acq.rotationStep = 360.0f / float(f.count);
    acq.objectToSource = f.objectToSourceMm;
    acq.cameraToSource = f.cameraToSourceMm;
    acq.imagePixelSize = f.pixelSizeUm;
    acq.cameraPixelSize = f.cameraPixelSizeUm;
    acq.tableFeed = f.tableFeedUm;
    acq.columns = static_cast<uint16_t>(f.width);
    acq.rows = static_cast<uint16_t>(f.height);
    acq.opticalAxis = static_cast<int16_t>(f.height / 2);
    acq.rotationDirection = f.clockwise ? -1 : 1;
    acq.imageFormatCode = 1;
    written.logPath = f.folder + '/' + f.prefix + ".log";
    if (!WriteScanLog(written.logPath.c_str(), acq))
        throw std::runtime_error("cannot write scan log " + written.logPath);
    // The optional keys go into the log that WriteScanLog has just written.
    const char* log = written.logPath.c_str();
    if (f.cameraBinning > 0)
        WriteIniString(log, "Acquisition", "Camera binning",
                       (std::to_string(f.cameraBinning) + "x" + std::to_string(f.cameraBinning))
                           .c_str());
    if (!f.typeOfScan.empty()) WriteIniString(log, "Acquisition", "Type Of Scan", f.typeOfScan.c_str());
    if (f.microXrf) WriteIniString(log, "Acquisition", "Mode", "micro-XRF");
    return written;
}
