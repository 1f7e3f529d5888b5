#pragma once
// What the oblique plane samplers need to fill any band of output rows: where each pixel lies in
// the volume and how the volume's voxels are addressed. Built once per plane by
// core/oblique_plane.cpp; the bands (core/plane_bands.h) only read it.
#include <cstddef>
#include <cstdint>

// Pixel (i, j) samples (x0, y0, z0) + i * (ux, uy, uz) + j * (vx, vy, vz), in grid voxels.
struct PlaneSteps {
    double x0, y0, z0;
    double ux, uy, uz;
    double vx, vy, vz;
};

// The grid indices one axis of the buffer covers: lo is its first voxel, last the last one that
// interpolation reads, end one past the last one that nearest sampling takes.
struct AxisRange {
    int lo = 0;
    int last = -1;
    int end = 0;
};

struct PlaneGrid {
    PlaneSteps steps;
    AxisRange x, y, z;
    const uint8_t* base = nullptr;  // voxel (lo, lo, lo)
    size_t stride = 0;              // bytes per row
    size_t sliceBytes = 0;
    int samplesPerVoxel = 1;   // samples copied per pixel: 3 for colour, else 1
    int width = 0;             // output pixels per row
    bool interpolate = false;  // trilinear (one sample per voxel only)
    bool runs = false;         // rows may take their inside stretch without tests
    bool axisCopy = false;     // every pixel lies on a voxel: copy instead of sampling
};
