#pragma once
// The document's volumes of interest with the geometry they are given in, so that they can be
// expressed in full-resolution voxels or in another loaded volume. Records only: the list's
// operations come with the VOI subsystem.
#include <cstdint>

struct VoiRecord {
    int32_t xStart, yStart, zStart;    // voxels of the loaded volume
    int32_t nWidth, nHeight, nSlices;  // below 1: not a VOI (ends the list)
    int32_t iType;
    int32_t iSpare;
    char szLabel[16];
};
static_assert(sizeof(VoiRecord) == 48);

struct VoiList {
    int32_t nCapacity;
    int32_t nVoi;
    int32_t nCurWidth, nCurHeight, nCurSlices;
    int32_t nGlobalWidth, nGlobalHeight, nGlobalSlices;
    int32_t iOffsetX, iOffsetY, iOffsetZ;
    int32_t iDownX, iDownY, iDownZ;
    int32_t iStartSeq;
    int32_t iSeqStep;
    float fPixelX, fPixelY, fPixelZ;  // micrometres, full resolution
    int32_t iReserved;
    VoiRecord* pVoi;  // nCapacity records, allocated with new[], owned
};
