#pragma once
// A side of a 3D registration pair as pre-load leaves it, for the data-information tests:
// 100 x 80 pixels of 10 µm, 50 slices from index 20 in steps of `step`, read from files of
// 100000 pixels per metre, with a first preview of 50 x 40 x 25 at 20 µm from slice 10.
#include "document/engine/registration_volume.h"
#include "registration2d/engine/RegDataInfoPair.h"

namespace tq::test {

struct RegSide3D {
    ImgDscpGlobal dscp;
    Img3DRecord preview;
    RegDataInfoSide3D side;

    RegSide3D(const char* path, int channels, int step = 1) {
        dscp.width = 100;
        dscp.height = 80;
        dscp.NrSlice = 50;
        dscp.pixelSizeX = dscp.pixelSizeY = 0.010f;
        dscp.pixelSizeZ = float(step) * dscp.pixelSizeX;
        dscp.zOrigin = 20 * dscp.pixelSizeZ;
        preview.width = 50;
        preview.height = 40;
        preview.depth = 25;
        preview.pixelSizeX = preview.pixelSizeY = 0.020f;
        preview.zPosition = 10 * preview.pixelSizeX;
        side = {&dscp, step, &preview, channels, 4, path, 100000, 100000};
    }
    RegSide3D(const RegSide3D&) = delete;
    RegSide3D& operator=(const RegSide3D&) = delete;
};

}  // namespace tq::test
