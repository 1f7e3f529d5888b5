#pragma once
// A document with a volume set up as the loader leaves it (in memory or in a page store), the
// recording frame, and a stand-in view holding three real image windows sized for its planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace tq::test {

class NavigationFixture : public ::testing::Test {
protected:
    static constexpr int kW = 37, kH = 29, kS = 23;  // a width that is no multiple of 4

    void SetUp() override {
        frame.view.windows[ImageWindowId::Transaxial] = &windows[0];
        frame.view.windows[ImageWindowId::Coronal] = &windows[1];
        frame.view.windows[ImageWindowId::Sagittal] = &windows[2];
        doc.SetFrame(&frame);
    }

    void TearDown() override { doc.beforeReslice = nullptr; }

    // The fields the loader sets, then the windows as the view lays them out.
    void Loaded(int bytes, int w = kW, int h = kH, int s = kS) {
        doc.nVolWidth = w;
        doc.nVolHeight = h;
        doc.nVolSlices = s;
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.iUpdateMask = 7;
        LayOutWindows(w, h, s, bytes);
    }

    // The windows sized for the planes of a width x height x slices volume.
    void LayOutWindows(int width, int height, int slices, int bytes) {
        const SIZE sizes[] = {{width, height}, {width, slices}, {slices, height}};
        for (int i = 0; i < 3; ++i) {
            windows[i].bExtended = 1;
            windows[i].dib.Create(sizes[i], 8, 0, 0, 255, -1, -1, 50, bytes == 2, nullptr);
            windows[i].CreateDisplayImage(bytes);
        }
    }

    void LoadInMemory() {
        doc.pImg3D = std::make_unique<VolumeBuffer>();
        FillVolume8(*doc.pImg3D, kW, kH, kS);
        doc.bImg3DInRam = 1;
        Loaded(1);
    }

    void LoadInPages() {
        ASSERT_TRUE(FillPages(doc.memMgr, kW, kH, kS, 2, folder.path().string()));
        Loaded(2);
    }

    // The display bits of window i at (column, row), rows from the picture's bottom.
    uint8_t Bit(int i, int column, int row) const {
        const auto& dib = windows[i].dib;
        return dib.GetBits()[size_t(row) * dib.GetBytesPerLine() + size_t(column)];
    }

    bool Logged(const std::string& call) const {
        return std::find(frame.log.begin(), frame.log.end(), call) != frame.log.end();
    }

    TempDir folder;
    RecordingFrame frame;
    CImageWinEx windows[3];
    CTarvelDoc doc;
};

}  // namespace tq::test
