#pragma once
// Brings an image onto another pixel grid: destination pixel (j, i) looks at the source at
// centre + (j - destination centre) x (destination pixel size / source pixel size), per axis,
// with the pixel sizes carried in the geometries' scales. Bilinear inside; the last source row
// and column copy their pixel; everything outside keeps the destination's value. Packed rows;
// each sample of a pixel (samplesPerPixel of the source) is treated alike.
#include <cstdint>

#include "registration2d/engine/cRigidReg.h"

bool ResampleImage8(const uint8_t* source, uint8_t* destination, const RegImageGeometry& from,
                    const RegImageGeometry& to);
bool ResampleImage16(const uint16_t* source, uint16_t* destination, const RegImageGeometry& from,
                     const RegImageGeometry& to);
