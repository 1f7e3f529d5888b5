/*
 * Holds copies of a dataset's channel images and the settings for showing them. Load checks its
 * arguments, clears the set, copies each buffer and writes the count, sizes and type last, so a
 * copy that fails midway leaves an empty set. SetScheme and SetWindow first ask IsValid and then
 * change one channel or all of them.
 */
#include "display/engine/ChannelSet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/pixel_transpose.h"
#include "formats/grey_ramp.h"

namespace {

constexpr int kPaletteEntries = 256;

// One channel image from a caller's packed rows; false when it cannot be held.
template <class T, class U>
bool FillChannel(CImg<T, U>& image, const T* source, int width, int height, int samples,
                 bool transpose) {
    const int outWidth = transpose ? height : width;
    const int outHeight = transpose ? width : height;
    image = CImg<T, U>(outWidth * samples, outHeight, 4);
    if (image.rows == nullptr) return false;
    // Counted in elements, not bytes, which is why the stride is divided by sizeof(T) and the
    // memcpy length multiplied by it. A 5 by 3 colour image has a pitch of 15 and transposes to 5
    // rows of 9 samples.
    const size_t sourcePitch = static_cast<size_t>(width) * samples;
    if (transpose) {
        CopyTransposed(source, sourcePitch, image.rows[0], image.stride / sizeof(T), outHeight,
                       outWidth, samples);
    } else {
        for (int r = 0; r < height; ++r)
            std::memcpy(image.rows[r], source + r * sourcePitch, sourcePitch * sizeof(T));
    }
    return true;
}

}  // namespace

bool ChannelSet::IsValid() const {
    if (nChannels < 1 || nWidth < 0 || nHeight < 0 || iDataType < kChannel8Bit ||
        iDataType > kChannelColour)
        return false;
    return iDataType == kChannel16Bit ? img16[0].rows != nullptr : img8[0].rows != nullptr;
}

int ChannelSet::Kind() const {
    if (nChannels == 0 || nWidth < 0 || nHeight < 0 || iDataType < kChannel8Bit ||
        iDataType > kChannelColour)
        return 0;
    // A 16-bit image decides here whatever iDataType says, while IsValid looks for the image that
    // iDataType names.
    if (img16[0].rows != nullptr) return kChannel16Bit;
    return img8[0].rows != nullptr ? iDataType : 0;
}

void ChannelSet::Clear(bool keepPalettes) {
    iDataType = kChannel8Bit;
    fPixelSizeX = fPixelSizeY = fPixelSizeZ = 0;
    iSizeTag = nChannels = nWidth = nHeight = 0;
    // Goes through all slots rather than nChannels, because Load calls this after a failure, when
    // images are filled but nChannels is still 0.
    for (int i = 0; i < kMaxChannels; ++i) {
        img16[i].Free();
        img8[i].Free();
        win[i] = ChannelWindow{};
        iWeight[i] = 0;
        if (!keepPalettes) palette[i].reset();
    }
}

bool ChannelSet::Load(int count, int width, int height, int type, const void* const* buffers,
                      const RGBQUAD* const* palettes, bool transpose) {
    if (count < 1 || count > kMaxChannels || width < 1 || height < 1 || buffers == nullptr ||
        type < kChannel8Bit || type > kChannelColour)
        return false;
    // Checked before Clear, so refused arguments leave the current set untouched.
    if (std::any_of(buffers, buffers + count, [](const void* b) { return b == nullptr; }))
        return false;
    // This deletes the set's own palettes, so the palettes argument must not point at them.
    Clear(false);
    const int samples = type == kChannelColour ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        // The full data range is shown on the full display range, with scheme 0 and linear gamma.
        win[i] = ChannelWindow{0, type == kChannel16Bit ? 65535 : 255, 0, 255, 0, 50, 0};
        iWeight[i] = 100;
        const bool filled =
            type == kChannel16Bit
                ? FillChannel(img16[i], static_cast<const unsigned short*>(buffers[i]), width,
                              height, 1, transpose)
                : FillChannel(img8[i], static_cast<const unsigned char*>(buffers[i]), width, height,
                              samples, transpose);
        if (filled && type == kChannel8Bit) {
            // The non-throwing form lets a failed allocation take the same path as a failed image:
            // clear the set and return false.
            palette[i].reset(new (std::nothrow) RGBQUAD[kPaletteEntries]);
            if (!palette[i]) {
                Clear(false);
                return false;
            }
            if (palettes && palettes[i])
                std::copy(palettes[i], palettes[i] + kPaletteEntries, palette[i].get());
            else
                FillGreyRamp(palette[i].get(), kPaletteEntries, false);
        }
        if (!filled) {
            Clear(false);
            return false;
        }
    }
    nChannels = count;
    nWidth = transpose ? height : width;
    nHeight = transpose ? width : height;
    iDataType = type;
    return true;
}

bool ChannelSet::SetScheme(int scheme, const RGBQUAD* table, int channel) {
    if (!IsValid() || channel < 0 || channel > nChannels) return false;
    // Turns the 1-based channel into a half-open range: channel 2 gives 1 to 2, and channel 0 with
    // three channels gives 0 to 3.
    const int first = channel == 0 ? 0 : channel - 1;
    const int last = channel == 0 ? nChannels : channel;
    for (int c = first; c < last; ++c) {
        // A code outside -2..24 keeps the old scheme, but the table is still handled and the call
        // still succeeds.
        if (scheme >= -2 && scheme <= 24) win[c].iScheme = scheme;
        // A null table drops the palette. A given one must hold 256 entries and is copied only
        // where a palette exists; Load makes them for 8-bit channels.
        if (!table)
            palette[c].reset();
        else if (palette[c])
            std::copy(table, table + kPaletteEntries, palette[c].get());
    }
    return true;
}

bool ChannelSet::SetWindow(int dataLow, int dataHigh, int dispLow, int dispHigh, int gamma,
                           int channel, const int32_t* extra) {
    if (!IsValid() || iDataType == kChannelColour || dataHigh < dataLow || dispHigh < dispLow ||
        dispHigh > 255 || dataHigh > 65535 || channel < 0 || channel > nChannels)
        return false;
    const int first = channel == 0 ? 0 : channel - 1;
    const int last = channel == 0 ? nChannels : channel;
    for (int c = first; c < last; ++c) {
        // An equal pair passes the check above but keeps the old window, so data 0, 0 with display
        // 10, 200 changes only the display window, along with the gamma.
        if (dataLow < dataHigh) {
            win[c].iDataLow = dataLow;
            win[c].iDataHigh = dataHigh;
        }
        if (dispLow < dispHigh) {
            win[c].iDispLow = dispLow;
            win[c].iDispHigh = dispHigh;
        }
        win[c].iGamma = gamma;
        if (extra) win[c].iExtra = *extra;
    }
    return true;
}
