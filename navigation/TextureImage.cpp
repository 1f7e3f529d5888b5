#include "navigation/TextureImage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <new>

#include "display/engine/CDib.h"
#include "navigation/engine/slice_view_geometry.h"

std::unique_ptr<TextureImage> LoadTextureImage(const CDib* bitmap, int largestSide, int rescale,
                                               uint8_t* error) {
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

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const int width = TextureSide(image->width, std::min<int>(largestSide, maxTexture));
    const int height = TextureSide(image->height, std::min<int>(largestSide, maxTexture));
    if (width == image->width && height == image->height) return image;
    std::unique_ptr<uint8_t[]> scaled(new (std::nothrow)
                                          uint8_t[static_cast<size_t>(width) * height * 3]);
    // gluScaleImage reads and writes rows at the default alignment of 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!scaled || gluScaleImage(GL_RGB, image->width, image->height, GL_UNSIGNED_BYTE,
                                 image->data.get(), width, height, GL_UNSIGNED_BYTE,
                                 scaled.get()) != 0) {
        glGetError();
        if (error != nullptr) *error = kTextureRescaleFailed;
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->data = std::move(scaled);
    return image;
}
