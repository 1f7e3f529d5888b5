#pragma once
// The records of a registration volume over a dataset of 16 x 12 pixels and 8 slices of
// 10 micrometres, with a wanted volume of the same grid whose start shows the dataset's centre.
#include "document/engine/registration_volume.h"

namespace tq::test {

struct RegistrationRecords {
    ImgDscpGlobal global;
    Img3DRecord img3D;
    DatasetInfo ds{};

    RegistrationRecords() {
        global.width = 16;
        global.height = 12;
        global.NrSlice = 8;
        global.centreX = 8;
        global.centreY = 6;
        global.pixelSizeX = global.pixelSizeY = global.pixelSizeZ = 0.01f;
        img3D.pImgDscpGlobal = &global;
        img3D.width = 16;
        img3D.height = 12;
        img3D.depth = 8;
        img3D.stride = 16;
        img3D.startX = 8;
        img3D.startY = 6;
        img3D.pixelSizeX = img3D.pixelSizeY = img3D.pixelSizeZ = 0.01f;
        ds.iTotalSeq = 8;
        ds.iSeqStep = 1;
    }
    RegistrationRecords(const RegistrationRecords&) = delete;
    RegistrationRecords& operator=(const RegistrationRecords&) = delete;
};

}  // namespace tq::test
