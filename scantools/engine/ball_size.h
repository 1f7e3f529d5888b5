#pragma once
// The expected size of a ball in the projections: its radius in pixels and the pixel-count
// limits of one ball, widened by how much nearer to or further from the source a ball at the
// edge of the field of view can be.
struct BallSize {
    float a0 = 0;   // U / (U + V), into 0.1 .. 1.0
    float aY = 0;   // U / (U - V), into 1.0 .. 5.0
    int radius = 0;
    int minPixels = 0;
    int maxPixels = 0;
};

// `pixelSize` in micrometres, `diameter` too; `objectToSource` in millimetres. U is the
// object-to-source distance and V half the field of view, both in micrometres.
BallSize ComputeBallSize(float diameter, float pixelSize, int imageWidth, float objectToSource);
