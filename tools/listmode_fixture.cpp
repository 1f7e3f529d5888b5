// The listmode scans of the dataset fixture: projections of the phantom with a disc that
// "breathes" from frame to frame.
#include "tools/listmode_fixture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "formats/file_names.h"
#include "formats/tif_file.h"
#include "tools/phantom.h"

// The centre lies 30% of the way across and down the picture, with the row counted from the top.
// The radius is a tenth of the width but at least 2, so tiny pictures still show a disc: 32x32
// gives centre 9.6, 9.6 and radius 3.2.
ListmodeDisc ListmodeDiscOf(int width, int height) {
    return ListmodeDisc{0.3f * static_cast<float>(width), 0.3f * static_cast<float>(height),
                        std::max(2.0f, static_cast<float>(width) / 10)};
}

// One full sine cycle is spread over the frames of a step, and each step starts 0.2 radians
// further on. The result stays between 0.01 and 0.09: step 0 with 4 frames gives 0.05, 0.09, 0.05,
// 0.01. `frames` must not be zero.
float ListmodeDiscAttenuation(int step, int frame, int frames) {
    const double phase = 2 * 3.14159265358979 * frame / frames + 0.2 * step;
    return static_cast<float>(0.05 + 0.04 * std::sin(phase));
}

// The frame stamp comes before the step index, each padded to its own digit count.
std::string ListmodeFramePath(const DatasetFixture& fixture, int step, int frame) {
    return fixture.folder + '/' + fixture.prefix + '~' +
           MakeDigitPattern(frame, fixture.frameDigits, false) + '~' +
           MakeDigitPattern(step, fixture.indexLength, false) + ".tif";
}

// Paths are returned step by step, with the frames of a step in order. The first failed write
// throws and leaves the files already written in place.
std::vector<std::string> WriteListmodeScan(const DatasetFixture& f) {
    const int width = f.width, height = f.height;
    const size_t pixels = static_cast<size_t>(width) * height;
    // Detector rows run along Z, so the phantom's depth is the picture height.
    const std::vector<PhantomShape> phantom = DefaultPhantom(width, height, height);
    const ListmodeDisc disc = ListmodeDiscOf(width, height);
    const TifShiftRecord shift{kListmodeRowShift, kListmodeColumnShift, 0, 0, 0, 0};
    const TifExtraShift extra{0, 0, kListmodeExtraRow, kListmodeExtraColumn, 0, 0};
    std::vector<uint16_t> projection(pixels), frame(pixels);
    std::vector<std::string> paths;
    for (int step = 0; step < f.count; ++step) {
        RenderProjection(phantom, width, height, step * f.rotationStep, projection.data());
        for (int k = 0; k < f.listmodeFrames; ++k) {
            const float a = ListmodeDiscAttenuation(step, k, f.listmodeFrames);
            // Each frame starts again from the clean projection, otherwise the disc's darkening
            // would pile up from frame to frame.
            frame = projection;
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column) {
                    const float dx = static_cast<float>(column) - disc.column;
                    const float dy = static_cast<float>(row) - disc.row;
                    // This is the squared half chord of a sphere, so the path below is twice its
                    // root and the disc fades towards its rim.
                    const float inside = disc.radius * disc.radius - dx * dx - dy * dy;
                    if (inside <= 0) continue;
                    // Buffers are bottom-up: row from the top r is buffer row height - 1 - r.
                    uint16_t& v = frame[static_cast<size_t>(height - 1 - row) * width + column];
                    // The factor is below 1 because the attenuation is positive, so the product
                    // still fits 16 bits. At the centre of a 3.2 radius disc with 0.09 it is
                    // exp(-0.576), about 0.56.
                    v = static_cast<uint16_t>(
                        std::lround(v * std::exp(-a * 2 * std::sqrt(inside))));
                }
            paths.push_back(ListmodeFramePath(f, step, k));
            int error = 0;
            if (!WriteTif(paths.back().c_str(), frame.data(), 2, width, height, f.pixelSizeUm,
                          f.pixelSizeUm, 0, nullptr, nullptr, f.shiftTags ? &shift : nullptr,
                          &error, nullptr, 0, 0, 0, f.shiftTags ? &extra : nullptr))
                throw std::runtime_error("cannot write the image " + paths.back());
        }
    }
    // Written last, so a scan that threw above gets no log from this call.
    WriteFixtureScanLog(f.folder + '/' + f.prefix + ".log", f.rotationStep, f.pixelSizeUm, width,
                        height, false);
    return paths;
}
