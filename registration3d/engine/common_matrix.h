#pragma once
// The grid on which both volumes of a 3D registration are shown and compared (the common matrix)
// and the reduced previews of every channel on it.
#include <cstdint>

#include "document/engine/registration_volume.h"

// Makes the reference's pixel size x, pixel size y and slice spacing an exact integer fraction
// or multiple of the target's wherever the two are within 1 % of such a ratio (the ratio of the
// larger to the smaller has a fraction below 0.01). Only the reference changes.
void SnapReferencePixelSizes(const ImgDscpGlobal& target, ImgDscpGlobal& reference);

// The common matrix at the defining side's x pixel size (isotropic) covering both sides: the
// other side's extent is taken once it exceeds the defining side's by 5 pixels; the width is a
// multiple of 4; the z origin is the smaller, the slices reach the farther end.
ImgDscpGlobal BuildCommonMatrix(const ImgDscpGlobal& defining, const ImgDscpGlobal& other);

// The preview grid: n common pixels per preview voxel and its dimensions.
struct PreviewSize {
    int32_t n = 1;
    int32_t x = 0, y = 0, z = 0;
};

// Reduces the common matrix so that all channels of both sides (`bytesPerVoxel` bytes per common
// voxel together) fit about previewDim³ bytes, and 90 % of `freeBytes`. A matrix that fits in
// 1.5 times the budget keeps its full size at n = 1.
PreviewSize ReducePreviews(const ImgDscpGlobal& common, double bytesPerVoxel, int previewDim,
                           double freeBytes);

// The bytes per common voxel of a side's channels: bytes per pixel above 3 count as 1.
double ChannelBytes(int channels, int bytesPerPixel);

// Prepares a channel's preview record on the grid: the side's description and conversion range,
// the dimensions and pixel sizes, the centre and the centring offsets in the side's pixels, the
// z origin, and a zeroed voxel block in place of any earlier block or page store. False when the
// block cannot be had (the record then holds no block).
bool PreparePreviewRecord(Img3DRecord& record, ImgDscpGlobal* side, const ImgDscpGlobal& common,
                          const PreviewSize& size);
