#pragma once
// A document holding an 8-bit volume in memory as the loader leaves it, with the view's three
// plane windows sized for it, for the panels' tests.
#include <memory>

#include "display/CImageWinEx.h"
#include "document/CTarvelDoc.h"
#include "tests/support/test_volumes.h"

namespace tq::test {

inline void LoadVolumeInMemory(CTarvelDoc& doc, CImageWinEx (&windows)[3], int width, int height,
                               int slices) {
    doc.pImg3D = std::make_unique<VolumeBuffer>();
    FillVolume8(*doc.pImg3D, width, height, slices);
    doc.bImg3DInRam = 1;
    doc.nVolWidth = doc.nImageWidth = width;
    doc.nVolHeight = doc.nImageHeight = height;
    doc.nVolSlices = doc.nVolSlicesTotal = doc.nSeqImages = slices;
    doc.bVolumeLoaded = 1;
    doc.iViewMode = kView3D;
    doc.bShowCoronal = doc.bShowSagittal = 1;
    doc.iUpdateMask = 7;
    doc.iSeqStep = 1;
    doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10.0f;
    const SIZE sizes[] = {{width, height}, {width, slices}, {slices, height}};
    for (int i = 0; i < 3; ++i) {
        windows[i].bExtended = 1;
        windows[i].dib.Create(sizes[i], 8, 0, 0, 255, -1, -1, 50, 0, nullptr);
        windows[i].CreateDisplayImage(1);
    }
}

}  // namespace tq::test
