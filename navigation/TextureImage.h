#pragma once
// A slice bitmap as the 3D view uploads it: red, green, blue bytes, rows back to back in the
// bitmap's stored (bottom-up) order, which is OpenGL's order of texture rows.
#include <cstdint>
#include <memory>

class CDib;

struct TextureImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> data;
};

enum TextureImageError : uint8_t { kTextureOk = 0, kTextureNoPixels = 1, kTextureRescaleFailed = 2 };

// The bitmap's pixels; with `rescale` resized to powers of two of at most
// min(largestSide, GL_MAX_TEXTURE_SIZE) a side (a side already a power of two is kept as it is).
// Null when the bitmap gives no pixels or the rescaling fails; the reason goes to `error`. Needs
// a current OpenGL context.
std::unique_ptr<TextureImage> LoadTextureImage(const CDib* bitmap, int largestSide, int rescale,
                                               uint8_t* error = nullptr);

// The same with the driver's largest texture side given, so that it needs no OpenGL context and
// can run on any thread.
std::unique_ptr<TextureImage> MakeTextureImage(const CDib* bitmap, int largestSide,
                                               int maxTexture, int rescale, uint8_t* error);
