/*
 * Turns a bitmap into a four-byte-per-pixel texture in three steps: the constructor settles the
 * size and obtains the block, FillRows writes row ranges into it, and Take hands it over.
 * LoadTextureImage runs them in that order through the band pool. Take has to wait until the bands
 * are finished, because it empties the maker.
 */
#include "navigation/TextureImage.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

#include "core/band_pool.h"
#include "display/engine/CDib.h"
#include "navigation/engine/slice_view_geometry.h"

std::unique_ptr<TextureImage> LoadTextureImage(const CDib* bitmap, int largestSide, int rescale,
                                               uint8_t* error) {
    // Stays 0 without rescaling, where the maker does not read it, so that path makes no OpenGL
    // query.
    GLint maxTexture = 0;
    if (rescale) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    TextureMaker maker(bitmap, largestSide, maxTexture, rescale);
    BandPool::Shared().Run(maker.Rows(), maker.Resizes() ? TextureMaker::kBandRows : maker.Rows(),
                           [&maker](int first, int last) { maker.FillRows(first, last); });
    return maker.Take(error);
}

TextureMaker::TextureMaker(const CDib* bitmap, int largestSide, int maxTexture, int rescale,
                           std::unique_ptr<TextureImage> recycled)
    : bitmap_(bitmap) {
    // The rows of CDib::CopyBitsRgb, converted one at a time as they are needed.
    const int width = bitmap != nullptr ? bitmap->RgbRowWidth() : 0;
    const int height = width > 0 ? static_cast<int>(bitmap->GetDimensions(false).cy) : 0;
    if (width < 1 || height < 1) {
        error_ = kTextureNoPixels;
        return;
    }
    source_ = {[](const void* dib, int y, uint8_t* row) {
                   static_cast<const CDib*>(dib)->CopyRowRgb(y, row, 4);
               },
               bitmap, width, height};
    auto image = std::make_unique<TextureImage>();
    image->width = width;
    image->height = height;
    if (rescale) {
        image->width = TextureSide(width, std::min(largestSide, maxTexture));
        image->height = TextureSide(height, std::min(largestSide, maxTexture));
    }
    const bool resized = image->width != width || image->height != height;
    const size_t bytes = static_cast<size_t>(image->width) * image->height * 4;
    // Only the byte count has to match, not the shape: the block of a 512 x 256 texture serves a
    // 256 x 512 one.
    if (recycled && recycled->data &&
        static_cast<size_t>(recycled->width) * recycled->height * 4 == bytes)
        image->data = std::move(recycled->data);
    else
        image->data.reset(new (std::nothrow) uint8_t[bytes]);
    // The nothrow allocation yields null instead of an exception. image_ then stays null, so
    // Rows() is 0 and Take returns null with this reason.
    if (!image->data) {
        error_ = resized ? kTextureRescaleFailed : kTextureNoPixels;
        return;
    }
    if (resized)
        scale_ = std::make_unique<TextureScale>(width, height, image->width, image->height);
    image_ = std::move(image);
}

// Bands write disjoint rows of one block and change no member, so they need no lock.
void TextureMaker::FillRows(int first, int last) const {
    if (scale_) {
        scale_->ScaleRows(source_, image_->data.get(), first, last);
        return;
    }
    const size_t row = static_cast<size_t>(image_->width) * 4;
    for (int y = first; y < last; ++y) bitmap_->CopyRowRgb(y, image_->data.get() + y * row, 4);
}

std::unique_ptr<TextureImage> TextureMaker::Take(uint8_t* error) {
    if (error != nullptr) *error = error_;
    return std::move(image_);
}
