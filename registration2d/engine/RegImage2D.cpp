/*
 * Prepares loaded 2D images for display and works out the grid both share. An image goes through
 * Shape, then its samples are filled in, then SetLoadedDefaults counts them into the histogram, so
 * that order matters. MakeRegGrid reads the sizes and pixel sizes of the two images, and
 * NeedsResampling compares their sizes with the grid it built. The Geometry methods hand an image
 * or the grid on in the form the resampler takes.
 */
#include "registration2d/engine/RegImage2D.h"

#include <algorithm>

namespace {

// Half-up rounding of a non-negative value, as the grid and the region rules round.
int RoundHalfUp(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

void RegImage2D::Shape(int w, int h, int bitsPerPixel) {
    width = w;
    height = h;
    centreX = float(w) * 0.5f;
    centreY = float(h) * 0.5f;
    bytesPerPixel = bitsPerPixel / 8;
    rowBytes = w * bytesPerPixel;
    // Both factors are widened before the product, which can exceed an int.
    samples.assign(size_t(rowBytes) * size_t(h), 0);
    palette.clear();
    if (bytesPerPixel == 1) {
        palette.resize(256);
        for (int k = 0; k < 256; ++k) {
            const auto v = static_cast<uint8_t>(k);
            palette[size_t(k)] = RGBQUAD{v, v, v, 0};
        }
    }
}

void RegImage2D::SetLoadedDefaults() {
    windowLow = 0;
    windowHigh = bytesPerPixel == 2 ? 65535 : 255;
    lowerMarker = 0;
    upperMarker = 255;
    weight = 100;
    histogram.assign(256, 0.0f);
    // Without whole-byte pixels there are no samples to count, so the bins stay at zero.
    if (bytesPerPixel <= 0) return;
    // 16-bit samples count by their high byte; grey and colour by the first byte of a pixel.
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* p = samples.data();
    if (bytesPerPixel == 2) {
        const auto* s = reinterpret_cast<const uint16_t*>(p);
        // Sample 4660 (0x1234) counts in bin 18 (0x12).
        for (size_t k = 0; k < pixels; ++k) histogram[s[k] >> 8] += 1.0f;
    } else {
        const size_t step = size_t(bytesPerPixel);
        for (size_t k = 0; k < pixels; ++k) histogram[p[k * step]] += 1.0f;
    }
}

RegImageGeometry RegImage2D::Geometry() const {
    return RegImageGeometry{width, height, IsColour() ? 3 : 1, 0, centreX, centreY, pixelSizeX,
                            pixelSizeY};
}

RegImageGeometry RegGrid2D::Geometry(int samplesPerPixel) const {
    return RegImageGeometry{width, height, samplesPerPixel, 0, centreX, centreY, pixelSizeX,
                            pixelSizeY};
}

// A metre has 1000 mm, so 2000 pixels per metre give 0.5 mm. The lower bound also keeps a density
// of 0 out of the division.
float PixelSizeFromDensity(double pixelsPerMetre) {
    return pixelsPerMetre < 1.0 ? 0.001f : float(1000.0 / pixelsPerMetre);
}

// Per axis the larger of the base image's size and the other's extent in base pixels. A base 512
// wide at 0.5 mm and another image 400 wide at 1 mm give 400 x 1 / 0.5 = 800 columns.
RegGrid2D MakeRegGrid(const RegImage2D& target, const RegImage2D& reference,
                      bool useTargetResolution) {
    const RegImage2D& base = useTargetResolution ? target : reference;
    const RegImage2D& other = useTargetResolution ? reference : target;
    RegGrid2D grid;
    grid.pixelSizeX = base.pixelSizeX;
    grid.pixelSizeY = base.pixelSizeY;
    // Without a pixel size the extents cannot be compared, so the base image's own size stands.
    if (grid.pixelSizeX > 0)
        grid.width = std::max(base.width, RoundHalfUp(double(other.width) * other.pixelSizeX /
                                                      grid.pixelSizeX));
    else
        grid.width = base.width;
    if (grid.pixelSizeY > 0)
        grid.height = std::max(base.height, RoundHalfUp(double(other.height) * other.pixelSizeY /
                                                        grid.pixelSizeY));
    else
        grid.height = base.height;
    grid.centreX = float(grid.width) * 0.5f;
    grid.centreY = float(grid.height) * 0.5f;
    return grid;
}

bool NeedsResampling(const RegImage2D& target, const RegImage2D& reference,
                     const RegGrid2D& grid) {
    return target.width != reference.width || target.height != reference.height ||
           target.width != grid.width || target.height != grid.height;
}
