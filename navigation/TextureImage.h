#pragma once
// A slice bitmap as the 3D view uploads it: red, green, blue and an opaque alpha byte a pixel,
// rows back to back in the bitmap's stored (bottom-up) order, which is OpenGL's order of texture
// rows. Four bytes, not three: the driver keeps a texel in four, and copies a picture already in
// that layout as it stands instead of spreading every pixel out.
#include <cstdint>
#include <memory>

#include "navigation/engine/texture_scale.h"

class CDib;

struct TextureImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> data;
};

enum TextureImageError : uint8_t {
    kTextureOk = 0,
    kTextureNoPixels = 1,
    kTextureRescaleFailed = 2
};

// The bitmap's pixels; with `rescale` resized to powers of two of at most
// min(largestSide, GL_MAX_TEXTURE_SIZE) a side (a side already a power of two is kept as it is).
// Null when the bitmap gives no pixels or the rescaling fails; the reason goes to `error`. Needs
// a current OpenGL context.
std::unique_ptr<TextureImage> LoadTextureImage(const CDib* bitmap, int largestSide, int rescale,
                                               uint8_t* error = nullptr);

// The same in steps, with the driver's largest texture side given: the size is settled at once,
// the pixels are filled a band of rows at a time on any thread (no OpenGL context needed), so
// the three slices of a drag step are made together on the band pool. The bitmap must outlive
// the maker. A `recycled` texture of the same byte count lends its block, which spares the
// page faults of a fresh one on every thread that fills it.
class TextureMaker {
public:
    static constexpr int kBandRows = 64;

    TextureMaker(const CDib* bitmap, int largestSide, int maxTexture, int rescale,
                 std::unique_ptr<TextureImage> recycled = nullptr);

    // The texture's rows, 0 when there is nothing to fill.
    int Rows() const { return image_ ? image_->height : 0; }
    // Only the rows of a resized picture are worth sharing among threads: a plain copy is bound
    // by memory, and waiting for workers a busy machine has set aside costs more than they save.
    bool Resizes() const { return scale_ != nullptr; }
    // Texture rows [first, last); bands may run at once.
    void FillRows(int first, int last) const;
    // The filled texture, or null with the reason in `error`.
    std::unique_ptr<TextureImage> Take(uint8_t* error);

private:
    const CDib* bitmap_;
    RgbaRows source_{};
    uint8_t error_ = kTextureOk;
    std::unique_ptr<TextureImage> image_;
    std::unique_ptr<TextureScale> scale_;  // none when the bitmap's size is kept
};
