// Channel mode of an image window: loading the target and reference channels, their settings,
// and the composition of one channel or the blend of all of them into the display bitmap.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "core/band_pool.h"
#include "core/rigid_rows.h"
#include "display/engine/ImageWindowModel.h"
#include "display/engine/color_schemes.h"
#include "display/engine/display_window_table.h"

namespace {

// The modes are also what bits 8 and 9 of iDisplayMode hold, above the channel index: the
// reference's channel 2 is stored as 2 + 256 * 1 = 258.
constexpr int kModeTarget = 0;
constexpr int kModeReference = 1;
constexpr int kModeBlend = 2;
constexpr int kBlendTwoTables = 1;
constexpr int kBlendColourMap = 2;

// A channel's colours premultiplied by its share of the blend, blue, green, red.
struct ShareTable {
    // With the share already multiplied in, blending a pixel costs one lookup and three additions.
    float colour[256][3];
};

// Reads 256 entries, so the caller must have checked the table's size. A share of 0.25 turns a
// component of 200 into 50.
void FillShareTable(ShareTable& out, const RGBQUAD* table, float share) {
    for (int i = 0; i < 256; ++i) {
        out.colour[i][0] = static_cast<float>(table[i].rgbBlue) * share;
        out.colour[i][1] = static_cast<float>(table[i].rgbGreen) * share;
        out.colour[i][2] = static_cast<float>(table[i].rgbRed) * share;
    }
}

// The display byte of every pixel of one channel row, through the channel's data window.
struct ChannelBytes {
    // Sized for 16-bit samples; 8-bit samples index only the first 256 entries, so one buffer
    // serves both kinds. `mapped` tells the pixel loops whether to consult it.
    std::vector<uint8_t> table = std::vector<uint8_t>(kWindowTable16);
    bool mapped = false;

    // A 16-bit sample has to go through the table, since it would otherwise index beyond the 256
    // colours.
    void Prepare16(const ChannelWindow& w, uint8_t gamma) {
        BuildWindowTable16(table.data(), w.iDataLow, w.iDataHigh, gamma, LinearRounding::Nearest);
        mapped = true;
    }
    // A window over the whole byte range changes nothing, so the lookup is dropped; 10 to 255
    // needs it. The flag is assigned anew on each call because one object is reused from channel
    // to channel.
    void Prepare8(const ChannelWindow& w) {
        mapped = w.iDataLow > 0 || w.iDataHigh < 255;
        if (mapped) BuildWindowTable8(table.data(), w.iDataLow, w.iDataHigh);
    }
};

// The colour table a grey channel is blended with: two fixed tables for blend type 1, the custom
// colour of each channel when all share one scheme, else the channel's own scheme; grey with
// colour channels involved.
ColorScheme BlendScheme(const ChannelWindow& cw, bool isTarget, int type, bool colourInvolved,
                        bool sameScheme) {
    if (colourInvolved) return 0;
    if (type == kBlendTwoTables) return isTarget ? 0 : 1;
    // Scheme 18 is the one for which FillChannelShares hands over the channel's iExtra bytes as
    // its colour, which keeps channels of one common scheme distinguishable in the blend.
    return sameScheme ? 18 : cw.iScheme;
}

// The channel's colours under its display window times its share; false when no colour table
// can be made.
bool FillChannelShares(ShareTable& out, const ChannelWindow& cw, ColorScheme scheme, float share) {
    // A small bitmap is created just to have its colour table built under the display window. The
    // colours are copied out with the share applied, so the bitmap can go at return.
    CDib tableDib;
    uint8_t custom[4];
    std::memcpy(custom, &cw.iExtra, sizeof custom);
    tableDib.Create({16, 16}, 8, scheme, cw.iDispLow, cw.iDispHigh, -1, -1, 50, 1,
                    scheme == 18 ? custom : nullptr);
    // FillShareTable reads 256 entries without a check of its own.
    if (!tableDib.GetColorTable() || tableDib.GetPaletteSize() < 256) return false;
    FillShareTable(out, tableDib.GetColorTable(), share);
    return true;
}

// A grey channel seen as pixels of three floats, its share of each colour, as SampleRigidRow
// reads its source.
template <class Sample>
struct SharedColourPixels {
    const Sample* const* rows;
    const ShareTable& shares;
    const uint8_t* table;  // data window lookup, or null when the samples are display bytes

    // Returns a pointer into the share table, so nothing is copied and the table must outlive the
    // sampler. A null lookup is allowed only where samples stay below 256.
    const float* At(int32_t ix, int32_t iy) const {
        const unsigned v = rows[iy][ix];
        return shares.colour[table ? table[v] : v];
    }
};

// One grey target channel and one grey reference channel, both covering the w x h bitmap, blended
// at the brightness v in one pass over the output rows, bands of rows on the shared pool: the
// target's colours are sampled under the pose (`plan`, null for none) straight from its channel,
// so no float copy of the picture is made or turned. The bytes equal those of the general road,
// which accumulates the target into a float picture, turns it and adds the reference.
template <class TargetSample, class ReferenceSample>
void BlendTwoGreyRows(const SharedColourPixels<TargetSample>& target,
                      const SharedColourPixels<ReferenceSample>& reference, const RigidRows* plan,
                      bool bilinear, float v, uint8_t* bits, size_t rowBytes, int32_t w,
                      int32_t h) {
    const size_t elements = static_cast<size_t>(w) * 3;
    // Each band has its own two row buffers and writes only the output rows it was given, so the
    // bands share nothing that changes and need no lock.
    BandPool::Shared().Run(h, 16, [&](int first, int last) {
        // Both rows' colours side by side first, so that the sum and its conversion run over
        // contiguous floats.
        std::vector<float> moved(elements), under(elements);
        float* t = moved.data();
        float* r = under.data();
        for (int32_t y = first; y < last; ++y) {
            if (plan)
                SampleRigidRow<3>(target, t, w, h, plan->Row(y), bilinear, false);
            else
                for (int32_t x = 0; x < w; ++x)
                    std::memcpy(t + 3 * x, target.At(x, y), 3 * sizeof(float));
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(r + 3 * x, reference.At(x, y), 3 * sizeof(float));
            uint8_t* out = bits + static_cast<size_t>(y) * rowBytes;
            // Adding 0.5 before the cut to int rounds to nearest, and the minimum stops bright
            // sums from wrapping: at v = 2 a sum of 110.2 gives 220, and one of 140 gives 280,
            // stored as 255. No lower bound is needed, as shares and brightness are positive.
            for (size_t i = 0; i < elements; ++i)
                out[i] =
                    static_cast<uint8_t>(std::min(255, static_cast<int>(v * (t[i] + r[i]) + 0.5f)));
        }
    });
}

}  // namespace

// Loads one set of channels. A target must be in place before a reference is accepted, and
// resetWindow counts only for a target: with it the whole picture state goes, both sets included;
// without it only the old target is cleared and the reference stays.
bool ImageWindowModel::LoadChannels(int count, int width, int height, int type,
                                    const void* const* buffers, const RGBQUAD* const* palettes,
                                    int reference, int resetWindow) {
    // Comes before the checks, so even a refused load leaves the overlay at identity with its
    // centre and drag copy cleared.
    ResetOverlay();
    if (reference) {
        if (!bChannelsLoaded || !setTarget.IsValid()) return false;
    } else if (resetWindow) {
        // Keeping the user's settings also keeps iViewType, which the load below still needs to
        // decide on transposing.
        Reset(true, false);
    } else {
        setTarget.Clear(false);
    }
    ChannelSet& set = reference ? setReference : setTarget;
    const bool loaded = set.Load(count, width, height, type, buffers, palettes, iViewType == 2);
    if (loaded) bChannelsLoaded = 1;
    return loaded;
}

// Channels count from 1 here; 0 addresses all of them and sets each to 100, whatever `weight`
// says. Weights are relative, since the blend divides by their sum: 100 and 300 give shares of
// 0.25 and 0.75.
bool ImageWindowModel::SetChannelWeight(int weight, int channel, int reference) {
    ChannelSet& set = reference ? setReference : setTarget;
    if (channel < 0 || channel > set.nChannels) return false;
    if (channel == 0)
        std::fill(set.iWeight, set.iWeight + set.nChannels, 100);
    else
        set.iWeight[channel - 1] = weight;
    return true;
}

bool ImageWindowModel::SetChannelScheme(int scheme, const RGBQUAD* palette, int channel,
                                        int reference) {
    return (reference ? setReference : setTarget).SetScheme(scheme, palette, channel);
}

bool ImageWindowModel::SetChannelWindow(int dataLow, int dataHigh, int dispLow, int dispHigh,
                                        int channel, int gamma, int reference,
                                        const int32_t* extra) {
    // The set takes gamma before the channel, the reverse of this method's own order.
    return (reference ? setReference : setTarget)
        .SetWindow(dataLow, dataHigh, dispLow, dispHigh, gamma, channel, extra);
}

void ImageWindowModel::SetChannelPixelSize(float x, float y, float z, int tag, int reference) {
    ChannelSet& set = reference ? setReference : setTarget;
    set.fPixelSizeX = x;
    set.fPixelSizeY = y;
    set.fPixelSizeZ = z;
    set.iSizeTag = tag;
    // The reference's sizes become the window's at once; those of the target are taken over when
    // ComposeSingle shows it.
    if (reference) {
        fPixelSize[0] = x;
        fPixelSize[1] = y;
        fPixelSize[2] = x;
    }
}

// A mode above 3 keeps the current mode and a negative channel keeps the current channel. With
// iDisplayMode at 258, mode 4 and channel -1 show channel 2 of the reference again. Mode 3 is
// refused, as is a channel the chosen set does not have.
int ImageWindowModel::ComposeDisplay(int mode, int channel, float* scale, int type,
                                     uint16_t dataLow, uint16_t dataHigh, uint8_t gamma,
                                     const float* overlay, const OverlayCentre* centre) {
    if (!bChannelsLoaded || mode < 0 || mode == 3) return 0;
    const int m = mode > 3 ? (iDisplayMode >> 8) & 3 : mode;
    int c = channel < 0 ? iDisplayMode & 0xFF : channel;
    if (m > kModeBlend) return 0;
    ChannelSet& set = m == kModeReference ? setReference : setTarget;
    if (m == kModeBlend)
        c = 0;
    else if (c >= set.nChannels)
        return 0;
    // Stored before anything is drawn, so a later failure still leaves the new mode and channel as
    // the current ones.
    if (c + 256 * m != iDisplayMode && c <= 7) iDisplayMode = c + 256 * m;
    // A new centre cancels the transform kept so far, and must do so before the next step, which
    // may store a new one. A transform is accepted only while the target is shown; the blend uses
    // the one kept.
    if (centre) {
        SetOverlayIdentity();
        xfCentre = *centre;
    }
    if (overlay && m == kModeTarget) std::memcpy(xfOverlay, overlay, sizeof xfOverlay);
    // An empty data window or a gamma outside 1 to 99 leaves the channel's stored window alone, so
    // a caller can pass zeros to redraw. The set counts channels from 1, hence c + 1.
    if (m != kModeBlend && dataLow < dataHigh && gamma >= 1 && gamma <= 99)
        set.SetWindow(dataLow, dataHigh, 0, 0, gamma, c + 1, nullptr);
    if (dib.GetDimensions(false).cy == 0 || dib.GetBytesPerLine() == 0) return 0;
    // The tables and row buffers are allocated on the way; running out of memory becomes a plain 0
    // for the caller.
    try {
        return m == kModeBlend ? ComposeBlend(scale, type, gamma) : ComposeSingle(set, c, m, gamma);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Draws one channel straight into the bitmap: each sample goes through the data window or is
// copied, then the target is moved in place if the overlay asks for it. Bitmap pixels outside the
// channel's extent are not written by the copy.
int ImageWindowModel::ComposeSingle(const ChannelSet& set, int c, int m, uint8_t gamma) {
    const int kind = set.Kind();
    if (kind == 0) return 0;
    fPixelSize[0] = set.fPixelSizeX;
    fPixelSize[1] = set.fPixelSizeY;
    fPixelSize[2] = set.fPixelSizeX;
    const SIZE size = dib.GetDimensions(false);
    const size_t rowBytes = dib.GetBytesPerLine();
    uint8_t* bits = dib.GetBits();
    const ChannelWindow& w = set.win[c];
    const int samples = kind == kChannelColour ? 3 : 1;
    // Only the part of the picture that both the channel and the bitmap hold is drawn.
    const int32_t rows = std::min(size.cy, set.nHeight);
    // Capped by the row length too, so that a colour channel cannot run past the rows of a grey
    // bitmap: 100 pixels need 300 bytes, and a row of 100 bytes takes only the first 100.
    const int32_t count = static_cast<int32_t>(
        std::min<size_t>(static_cast<size_t>(std::min(size.cx, set.nWidth)) * samples, rowBytes));

    std::vector<uint8_t> table(kWindowTable16);
    if (kind == kChannel16Bit) {
        BuildWindowTable16(table.data(), w.iDataLow, w.iDataHigh, gamma, LinearRounding::Nearest);
        for (int32_t r = 0; r < rows; ++r)
            MapThroughTable(set.img16[c].rows[r], bits + r * rowBytes, count, table.data());
    } else {
        // Colour bytes are never windowed. For grey bytes an empty window, or one covering 0 to
        // 255, means a plain copy.
        const bool narrowed = kind == kChannel8Bit && w.iDataLow < w.iDataHigh &&
                              !(w.iDataLow < 1 && w.iDataHigh > 254);
        if (narrowed) BuildWindowTable8(table.data(), w.iDataLow, w.iDataHigh);
        for (int32_t r = 0; r < rows; ++r) {
            if (narrowed)
                MapThroughTable(set.img8[c].rows[r], bits + r * rowBytes, count, table.data());
            else
                std::memcpy(bits + r * rowBytes, set.img8[c].rows[r], static_cast<size_t>(count));
        }
    }
    if (m == kModeTarget && !OverlayIsIdentity()) {
        Image8 view;
        // The view lies on the bitmap's own rows, so the transform changes the picture itself. Its
        // width counts samples, three to a colour pixel, and the sample count passed on keeps the
        // colours of a pixel together.
        if (view.Attach(bits, {size.cx * samples, size.cy}, 4, nullptr, 0)) {
            bool done = false;
            view.RigidTransform(&done, xfOverlay[kAngle], xfOverlay[kShiftX], xfOverlay[kShiftY],
                                xfOverlay[kScaleX], xfOverlay[kScaleY], bBilinear,
                                static_cast<unsigned char>(samples), 1.0f, nullptr, false, nullptr);
        }
    }
    return 1;
}

// Accumulates weighted colours as floats, moves the target's part, adds the reference and converts
// to bytes at the end. The bitmap is written only in that last step, so a failure before it leaves
// the old picture standing. It needs a three-byte bitmap and both sets valid.
int ImageWindowModel::ComposeBlend(float* scale, int type, uint8_t gamma) {
    const SIZE size = dib.GetDimensions(false);
    const size_t rowBytes = dib.GetBytesPerLine();
    uint8_t* bits = dib.GetBits();
    if (!bRgb || !bits || rowBytes < static_cast<size_t>(size.cx) * 3) return 0;
    const ChannelSet* sets[2] = {&setTarget, &setReference};
    float total = 0;
    for (const ChannelSet* s : sets)
        for (int i = 0; i < s->nChannels; ++i) total += static_cast<float>(s->iWeight[i]);
    // The shares are divided by this sum, so a blend without weight is refused here.
    if (total < 1) return 0;
    if (!setTarget.IsValid() || !setReference.IsValid()) return 0;

    bool sameScheme = true;
    // -100 marks that no grey channel has been seen yet. Colour channels are passed over, as their
    // scheme plays no part; schemes 3, 3 and 5 give false, and a single grey channel gives true.
    int firstScheme = -100;
    for (const ChannelSet* s : sets) {
        if (s->iDataType == kChannelColour) continue;
        for (int i = 0; i < s->nChannels; ++i) {
            if (firstScheme == -100) firstScheme = s->win[i].iScheme;
            sameScheme = sameScheme && s->win[i].iScheme == firstScheme;
        }
    }
    const bool colourInvolved =
        setTarget.Kind() == kChannelColour || setReference.Kind() == kChannelColour;

    const int32_t w = size.cx, h = size.cy;
    // The one-pass road needs the brightness beforehand, because the automatic value depends on
    // the maximum of the finished sum. A result of -1 means the pair does not suit it and the
    // general road below takes over.
    if (type != kBlendColourMap && !colourInvolved && scale && *scale >= 1e-6f) {
        const int fused = ComposeBlendTwoGrey(total, *scale, type, gamma, sameScheme);
        if (fused >= 0) {
            if (fused == 0) return 0;
            FinishBlend(*scale, type);
            return 1;
        }
    }
    // Zero-filled blocks of huge pages: a fresh buffer costs no clearing and few page faults.
    const bool colourMap = type == kBlendColourMap;
    CImg<float, float> accumulator(colourMap ? 0 : w * 3, h, 4);
    CImg<float, float> planes[2] = {CImg<float, float>(colourMap ? w : 0, h, 4),
                                    CImg<float, float>(colourMap ? w : 0, h, 4)};
    // Only the buffers this blend type uses are checked; the others were asked for with no width.
    if ((colourMap ? planes[1].rows : accumulator.rows) == nullptr ||
        (colourMap && planes[0].rows == nullptr))
        return 0;
    ShareTable shares;
    ChannelBytes bytes;

    for (int which = 0; which < 2; ++which) {
        const ChannelSet& set = *sets[which];
        const bool isTarget = which == 0;
        const int32_t rows = std::min(h, set.nHeight);
        const int32_t columns = std::min(w, set.nWidth);
        for (int c = 0; c < set.nChannels; ++c) {
            if (set.iWeight[c] <= 0) continue;
            const float share = static_cast<float>(set.iWeight[c]) / total;
            const ChannelWindow& cw = set.win[c];
            if (set.iDataType == kChannelColour) {
                // The colour map takes one grey value from each side, which a colour channel does
                // not have.
                if (type == kBlendColourMap) continue;
                for (int32_t y = 0; y < rows; ++y) {
                    const uint8_t* in = set.img8[c].rows[y];
                    float* acc = accumulator.rows[y];
                    for (int32_t i = 0; i < columns * 3; ++i)
                        acc[i] += static_cast<float>(in[i]) * share;
                }
                continue;
            }
            if (set.iDataType == kChannel16Bit)
                bytes.Prepare16(cw, gamma);
            else
                bytes.Prepare8(cw);
            if (type == kBlendColourMap) {
                CImg<float, float>& plane = planes[isTarget ? 0 : 1];
                for (int32_t y = 0; y < rows; ++y) {
                    float* out = plane.rows[y];
                    for (int32_t x = 0; x < columns; ++x) {
                        const unsigned v = set.iDataType == kChannel16Bit ? set.img16[c].rows[y][x]
                                                                          : set.img8[c].rows[y][x];
                        out[x] = static_cast<float>(bytes.mapped ? bytes.table[v] : v) * share;
                    }
                }
                continue;
            }
            if (!FillChannelShares(
                    shares, cw, BlendScheme(cw, isTarget, type, colourInvolved, sameScheme), share))
                return 0;
            for (int32_t y = 0; y < rows; ++y) {
                float* acc = accumulator.rows[y];
                if (set.iDataType == kChannel16Bit) {
                    const uint16_t* in = set.img16[c].rows[y];
                    for (int32_t x = 0; x < columns; ++x, acc += 3) {
                        // Two lookups: the data window turns the 16-bit sample into a display
                        // byte, which then picks the colour with its share.
                        const float* col = shares.colour[bytes.table[in[x]]];
                        acc[0] += col[0];
                        acc[1] += col[1];
                        acc[2] += col[2];
                    }
                } else {
                    const uint8_t* in = set.img8[c].rows[y];
                    for (int32_t x = 0; x < columns; ++x, acc += 3) {
                        const float* col = shares.colour[bytes.mapped ? bytes.table[in[x]] : in[x]];
                        acc[0] += col[0];
                        acc[1] += col[1];
                        acc[2] += col[2];
                    }
                }
            }
        }
        // At this point the accumulator holds the target alone, which is why the sets must be
        // visited in this order. The turning point is given in pixel indices, so a width of 101
        // has its middle at 50 and a width of 100 at 49.5.
        if (isTarget && !OverlayIsIdentity()) {
            // Only the target moves; the reference is added afterwards where it lies.
            const float centre[2] = {static_cast<float>(w - 1) / 2 + xfCentre.x,
                                     static_cast<float>(h - 1) / 2 + xfCentre.y};
            bool done = false;
            (colourMap ? planes[0] : accumulator)
                .RigidTransform(&done, xfOverlay[kAngle], xfOverlay[kShiftX], xfOverlay[kShiftY],
                                xfOverlay[kScaleX], xfOverlay[kScaleY], bBilinear,
                                static_cast<unsigned char>(colourMap ? 1 : 3), 1.0f, centre, false,
                                nullptr);
        }
    }

    float automatic = 0;
    // Bound to the caller's variable when there is one, so an automatically found brightness
    // travels back and can be passed in for the next blend.
    float& brightness = scale ? *scale : automatic;
    if (type == kBlendColourMap) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* out = bits + y * rowBytes;
            const float* target = planes[0].rows[y];
            const float* ref = planes[1].rows[y];
            // Pixels are stored blue first, so the red output goes to byte 2. Both grey values are
            // brought from 0..255 to 0..1.
            for (int32_t x = 0; x < w; ++x, out += 3)
                HueToRgb(&out[2], &out[1], &out[0], ref[x] / 255, target[x] / 255);
        }
    } else {
        float v;
        if (brightness < 1e-6f) {
            float top = 0;
            for (int32_t y = 0; y < h; ++y)
                top = std::max(top,
                               *std::max_element(accumulator.rows[y], accumulator.rows[y] + w * 3));
            // Scales the brightest component to full: a maximum of 170 gives 1.5. A black picture
            // gets 1 instead of a division by zero.
            v = top > 0 ? 255 / top : 1;
            brightness = v;
        } else {
            // A given brightness applies only to grey channels of differing schemes or to another
            // blend type. Under a common scheme the factor is 2, which makes up for two equal
            // shares of one half: 255 * 0.5 * 2 = 255.
            v = colourInvolved ? 1 : (sameScheme && type == 0 ? 2 : brightness);
        }
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* out = bits + y * rowBytes;
            const float* acc = accumulator.rows[y];
            for (int32_t i = 0; i < w * 3; ++i)
                out[i] = static_cast<uint8_t>(std::min(255, static_cast<int>(v * acc[i] + 0.5f)));
        }
    }
    FinishBlend(brightness, type);
    return 1;
}

// Both blend roads end here. The pixel sizes are the reference's because the reference stays where
// it lies and the target is moved onto it.
void ImageWindowModel::FinishBlend(float brightness, int type) {
    fBlendScale = brightness;
    iBlendType = type;
    fPixelSize[0] = setReference.fPixelSizeX;
    fPixelSize[1] = setReference.fPixelSizeY;
    fPixelSize[2] = setReference.fPixelSizeX;
}

int ImageWindowModel::ComposeBlendTwoGrey(float total, float brightness, int type, uint8_t gamma,
                                          bool sameScheme) {
    const SIZE size = dib.GetDimensions(false);
    const int32_t w = size.cx, h = size.cy;
    const ChannelSet* sets[2] = {&setTarget, &setReference};
    // The row loops read w pixels in each of h rows without clipping, so both channels must cover
    // the bitmap. Returning before anything has changed lets the general road start afresh.
    for (const ChannelSet* s : sets)
        if (s->nChannels != 1 || s->iDataType == kChannelColour || s->iWeight[0] <= 0 ||
            s->nWidth < w || s->nHeight < h)
            return -1;
    // One table set for each channel, since both are read side by side in the single pass; the
    // general road handles one channel at a time and reuses its set.
    ShareTable shares[2];
    ChannelBytes bytes[2];
    for (int which = 0; which < 2; ++which) {
        const ChannelSet& set = *sets[which];
        const ChannelWindow& cw = set.win[0];
        if (set.iDataType == kChannel16Bit)
            bytes[which].Prepare16(cw, gamma);
        else
            bytes[which].Prepare8(cw);
        if (!FillChannelShares(shares[which], cw,
                               BlendScheme(cw, which == 0, type, false, sameScheme),
                               static_cast<float>(set.iWeight[0]) / total))
            return 0;
    }
    RigidRows plan;
    const float centre[2] = {static_cast<float>(w - 1) / 2 + xfCentre.x,
                             static_cast<float>(h - 1) / 2 + xfCentre.y};
    // The plan is used only when Prepare accepts the transform; otherwise the pose is null and the
    // target is drawn where it lies. The width is given in floats, three to a pixel.
    const bool moved =
        !OverlayIsIdentity() &&
        plan.Prepare(xfOverlay[kAngle], xfOverlay[kShiftX], xfOverlay[kShiftY], xfOverlay[kScaleX],
                     xfOverlay[kScaleY], 1.0f, centre[0], centre[1], nullptr, w * 3, h);
    // Must follow the same rule as the general road, or the two would give different bytes for the
    // same settings. Its colour case cannot occur here.
    const float v = sameScheme && type == 0 ? 2 : brightness;
    const bool bilinear = bBilinear > 0;
    const RigidRows* pose = moved ? &plan : nullptr;
    // Fetched once before the bands start, because each GetBits moves on the bitmap's revision and
    // must not be called from the pool's threads.
    uint8_t* bits = dib.GetBits();
    const size_t rowBytes = dib.GetBytesPerLine();
    // Only the type of `sample` matters; its value is never read. The result refers to the tables
    // above, which live until the pass is over.
    auto pixels = [&](int which, auto sample) {
        using Sample = decltype(sample);
        const ChannelSet& set = *sets[which];
        const Sample* const* rows;
        if constexpr (std::is_same_v<Sample, uint16_t>)
            rows = set.img16[0].rows;
        else
            rows = set.img8[0].rows;
        return SharedColourPixels<Sample>{
            rows, shares[which], bytes[which].mapped ? bytes[which].table.data() : nullptr};
    };
    // The sample widths are settled once here, so each pairing runs its own loop without testing
    // the type at each pixel.
    const bool wideTarget = setTarget.iDataType == kChannel16Bit;
    const bool wideReference = setReference.iDataType == kChannel16Bit;
    if (wideTarget && wideReference)
        BlendTwoGreyRows(pixels(0, uint16_t{}), pixels(1, uint16_t{}), pose, bilinear, v, bits,
                         rowBytes, w, h);
    else if (wideTarget)
        BlendTwoGreyRows(pixels(0, uint16_t{}), pixels(1, uint8_t{}), pose, bilinear, v, bits,
                         rowBytes, w, h);
    else if (wideReference)
        BlendTwoGreyRows(pixels(0, uint8_t{}), pixels(1, uint16_t{}), pose, bilinear, v, bits,
                         rowBytes, w, h);
    else
        BlendTwoGreyRows(pixels(0, uint8_t{}), pixels(1, uint8_t{}), pose, bilinear, v, bits,
                         rowBytes, w, h);
    return 1;
}
