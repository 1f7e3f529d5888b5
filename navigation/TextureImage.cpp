#include "navigation/TextureImage.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

#include "display/engine/CDib.h"
#include "navigation/engine/slice_view_geometry.h"
#include "navigation/engine/texture_scale.h"

std::unique_ptr<TextureImage> LoadTextureImage(const CDib* bitmap, int largestSide, int rescale,
                                               uint8_t* error) {
    GLint maxTexture = 0;
    if (rescale) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    return MakeTextureImage(bitmap, largestSide, maxTexture, rescale, error);
}

std::unique_ptr<TextureImage> MakeTextureImage(const CDib* bitmap, int largestSide,
                                               int maxTexture, int rescale, uint8_t* error) {
    if (error != nullptr) *error = kTextureOk;
    SIZE size{0, 0};
    std::unique_ptr<uint8_t[]> pixels = bitmap != nullptr ? bitmap->CopyBitsRgb(&size) : nullptr;
    if (!pixels || size.cx < 1 || size.cy < 1) {
        if (error != nullptr) *error = kTextureNoPixels;
        return nullptr;
    }
    auto image = std::make_unique<TextureImage>();
    image->width = size.cx;
    image->height = size.cy;
    image->data = std::move(pixels);
    if (!rescale) return image;

    const int width = TextureSide(image->width, std::min(largestSide, maxTexture));
    const int height = TextureSide(image->height, std::min(largestSide, maxTexture));
    if (width == image->width && height == image->height) return image;
    std::unique_ptr<uint8_t[]> scaled(new (std::nothrow)
                                          uint8_t[static_cast<size_t>(width) * height * 3]);
    if (!scaled) {
        if (error != nullptr) *error = kTextureRescaleFailed;
        return nullptr;
    }
    ScaleRgbImage(image->data.get(), image->width, image->height, scaled.get(), width, height);
    image->width = width;
    image->height = height;
    image->data = std::move(scaled);
    return image;
}
