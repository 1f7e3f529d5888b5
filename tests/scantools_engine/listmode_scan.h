/*
 * Gives the tests real image files to read and a matching track to work on. A ListmodeScan fills
 * the fixture's fields and has the dataset written while it is constructed; a ScanTrack then takes
 * its layout from that fixture, so the scan has to be built first.
 */
#pragma once
// A small listmode scan written by the dataset fixture into a test's folder, and a gating track
// over it.
#include <string>
#include <vector>

#include "document/engine/gating_roi_track.h"
#include "scantools/engine/gating_layout.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace tq::test {

struct ListmodeScan {
    TempDir dir;
    DatasetFixture fixture;
    std::vector<std::string> paths;

    explicit ListmodeScan(int steps = 36, int frames = 12, int frameDigits = 4, int indexLength = 4,
                          int size = 64, bool shiftTags = false) {
        fixture.folder = dir.file("scan");
        fixture.prefix = "lung";
        fixture.width = fixture.height = size;
        fixture.count = steps;
        fixture.indexLength = indexLength;
        fixture.projections = true;
        // The steps share 180 degrees: 36 steps give 5 degrees each, 8 give 22.5.
        fixture.rotationStep = 180.0f / static_cast<float>(steps);
        fixture.pixelSizeUm = 50;
        fixture.listmodeFrames = frames;
        fixture.frameDigits = frameDigits;
        fixture.shiftTags = shiftTags;
        paths = WriteDataset(fixture);
    }
    const std::string& Frame(int step, int frame) const {
        // Files are counted frame by frame within a step: with 12 frames, step 2 frame 3 is entry
        // 27.
        return paths[static_cast<size_t>(step * fixture.listmodeFrames + frame)];
    }
};

// A track of the scan's layout with its benchmarks at the given steps and places.
struct ScanTrack {
    GatingRoiTrack t{};
    ScanTrack(const ListmodeScan& scan, std::vector<int32_t> steps, std::vector<int32_t> xs,
              std::vector<int32_t> ys, int32_t roiWidth, int32_t roiHeight, int32_t shape) {
        AllocateGatingRoiTrack(t, static_cast<int32_t>(steps.size()));
        for (size_t i = 0; i < steps.size(); ++i) {
            // xs and ys are read up to the length of steps, so neither may be shorter.
            t.pBenchmarkStep[i] = steps[i];
            t.pRoiX[i] = xs[i];
            t.pRoiY[i] = ys[i];
        }
        t.nSteps = scan.fixture.count;
        t.nFramesPerStep = scan.fixture.listmodeFrames;
        t.fScanStepDeg = scan.fixture.rotationStep;
        t.fPixelSizeMm = scan.fixture.pixelSizeUm / 1000;
        t.nProjWidth = scan.fixture.width;
        t.nProjHeight = scan.fixture.height;
        t.nRoiWidth = roiWidth;
        t.nRoiHeight = roiHeight;
        t.iRoiShape = shape;
    }
    ~ScanTrack() { FreeGatingRoiTrack(t); }
    // The destructor frees the track's arrays, so a copy would free the same arrays twice.
    ScanTrack(const ScanTrack&) = delete;
    ScanTrack& operator=(const ScanTrack&) = delete;
};

}  // namespace tq::test
