#pragma once
// A micro-CT phantom of spheres and Z-axis cylinders with known grey values, drawn as
// cross-sections (the grey value of the voxel) or as parallel-beam projections (the intensity
// that passes through). Pictures are bottom-up rows of 16-bit values, as the image writers take.
#include <cstdint>
#include <vector>

struct PhantomShape {
    bool cylinder;      // along Z from z - halfLength to z + halfLength; a sphere otherwise
    float x, y, z;      // centre in voxels of the volume
    float radius;       // voxels
    float halfLength;   // cylinders only
    uint16_t grey;      // value inside; later shapes cover earlier ones
    float attenuation;  // per voxel of path, for projections
};

// Two spheres inside a cylinder inside a wider cylinder, scaled to the volume: every shape lies
// wholly inside it, and the grey values 12000, 24000, 40000 and 60000 tell them apart.
std::vector<PhantomShape> DefaultPhantom(int width, int height, int depth);

// Cross-section z: each pixel holds the grey value of the last shape that holds its centre, 0
// outside every shape.
void RenderCrossSection(const std::vector<PhantomShape>& shapes, int width, int height, float z,
                        uint16_t* pixels);

// The projection at `degrees` around the Z axis through the volume's centre, detector rows along
// Z: 65535 x exp(-sum of attenuation x path length) per pixel.
void RenderProjection(const std::vector<PhantomShape>& shapes, int width, int height, float degrees,
                      uint16_t* pixels);
