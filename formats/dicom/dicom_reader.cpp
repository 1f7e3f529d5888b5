/*
 * Describes a DICOM file as a bitmap header, and reads one frame of it into a caller's buffer as
 * 8-bit, 16-bit or colour pixels. Each entry point loads and validates the file afresh, so no
 * state passes from one call to the next. ReadDicom first checks the caller's header against the
 * file, because the frame is written through views laid over the target memory. It then picks a
 * reader by the file's bits per pixel and lets it write straight into the caller's buffer or, for
 * a crop or packed rows, into an intermediate one. Failures and exceptions come back as 0 with an
 * error code.
 */
#include "formats/dicom/dicom_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <vector>

#include "core/CImg.h"
#include "formats/bmp_file.h"
#include "formats/dicom/CDicomFile.h"

namespace {

using Img8 = CImg<unsigned char, unsigned short>;
using Img16 = CImg<unsigned short, uint32_t>;
using ImgS16 = CImg<short, int>;

void SetError(int* error, int code) {
    if (error != nullptr) *error = code;
}

// A computed bound or density as an int, cut toward zero; values a file can make absurd (NaN,
// beyond the range of int) land on 0 or the nearest end instead of an undefined conversion.
int CutToInt(double v) {
    // NaN must be caught first: both comparisons below are false for it, and it would reach the
    // cast.
    if (std::isnan(v)) return 0;
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

template <class T>
T To16(long v) {
    // Clamps instead of wrapping: as uint16_t, 70000 becomes 65535, where a plain cast would give
    // 4464, and -5 becomes 0.
    constexpr long lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    return static_cast<T>(v < lo ? lo : v > hi ? hi : v);
}

bool LoadAndValidate(CDicomFile& dicom, const char* fileName, int* error) {
    if (!dicom.Load(fileName)) {
        SetError(error, -5);
        return false;
    }
    // Indexed by the result of Validate, so a new result there needs an entry here.
    static constexpr int kValidateCodes[] = {0, -2, -3, -4};
    if (const int invalid = dicom.Validate()) {
        SetError(error, kValidateCodes[invalid]);
        return false;
    }
    // A value cut by the end of the file: truncated, or no DICOM file at all.
    if (dicom.truncated) {
        SetError(error, -4);
        return false;
    }
    return true;
}

// Adding 0.5 before the cut rounds a positive density: 0.3 mm gives 3333.8, cut to 3333. A spacing
// of 0 counts as 1 mm.
int PelsPerMeter(double spacingMm) {
    return spacingMm != 0 ? CutToInt(1000.0 / spacingMm + 0.5) : 1000;
}

// Mirrors the samples about the image's own max, in place, so that MONOCHROME1 data, whose low
// values are the light ones, gets low values dark.
template <class T, class U>
void Invert(CImg<T, U>& view) {
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            view.rows[y][x] = static_cast<T>(view.max - view.rows[y][x]);
}

// The pixel is passed as its raw bytes, blue first, the same order in which a palette entry is
// passed from its rgbBlue on.
uint8_t Grey(const CRgb& pixel, int greyMode) {
    return RgbToGrey(reinterpret_cast<const uint8_t*>(&pixel), static_cast<uint16_t>(greyMode));
}

struct Output {
    uint8_t* target;  // the caller's buffer or the intermediate one: R rows, bottom-up
    // The size of the file's frame, not of the part the caller asked for.
    int columns, rows;
    int bitCount;
    RGBQUAD* palette;
    uint32_t paletteEntries;
    int greyMode;
    // Set by ReadSamples alone; for 8-bit and colour frames the caller receives 0 for both.
    float windowLow = 0, windowHigh = 0;
};

// Reads the frame into the target and then works on it in place. Palette pixels stay indexes
// unless greyMode is positive, in which case each index is replaced by the grey of its colour.
int ReadGreyOrPalette(const CDicomFile& dicom, uint16_t k, Output& out) {
    Img8 view;
    if (!view.Attach(out.target, SIZE{out.columns, out.rows}, 4, nullptr, 1) ||
        !dicom.ReadFrame8(&view, k))
        return 0;
    const e_PhotoInt photometric = dicom.imagePixel.photometricInterpretation.value;
    if (photometric == PhotoInt_Monochrome1) Invert(view);
    if (photometric != PhotoInt_PaletteColor) return 1;
    // FillPalette may write any index below the count it is given, so the caller's palette must
    // have exactly 256 entries to be filled.
    const bool filled =
        out.palette != nullptr && out.paletteEntries == 256 && dicom.FillPalette(out.palette, 256);
    if (out.greyMode <= 0) return 1;
    RGBQUAD own[256];
    const RGBQUAD* colours = out.palette;
    if (!filled) {
        // The ramp comes first because FillPalette leaves a channel without table data alone, and
        // writes nothing when the file cannot be mapped; whatever it leaves keeps the ramp's
        // value.
        for (int i = 0; i < 256; ++i) own[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        dicom.FillPalette(own, 256);
        colours = own;
    }
    // One conversion per index instead of one per pixel; an 8-bit index cannot leave the table.
    uint8_t grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = RgbToGrey(&colours[i].rgbBlue, static_cast<uint16_t>(out.greyMode & 0xFFFF));
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x) view.rows[y][x] = grey[view.rows[y][x]];
    return 1;
}

// With greyMode 0 the frame is read straight into the target at three bytes per pixel. Any other
// mode, negative ones included, reads it into an image of its own and writes one grey byte per
// pixel, which is why ReadDicom asks for less row space then.
int ReadColour(const CDicomFile& dicom, uint16_t k, Output& out) {
    const SIZE size{out.columns, out.rows};
    if (out.greyMode == 0) {
        CRgbImg view;
        return view.Attach(reinterpret_cast<CRgb*>(out.target), size, 4, nullptr, 1) &&
               dicom.ReadFrameRgb(&view, k);
    }
    CRgbImg colour;
    Img8 view;
    if (!dicom.ReadFrameRgb(&colour, k) || !view.Attach(out.target, size, 4, nullptr, 1)) return 0;
    for (int y = 0; y < std::min(view.height, colour.height); ++y)
        for (int x = 0; x < std::min(view.width, colour.width); ++x)
            view.rows[y][x] = Grey(colour.rows[y][x], out.greyMode);
    return 1;
}

// 12- and 16-bit samples: shifted down to their stored bits, windowed onto 8 bits or delivered at
// 16 bits.
int ReadSamples(const CDicomFile& dicom, uint16_t k, Output& out) {
    const auto& pixel = dicom.imagePixel;
    Img16 samples;
    if (!dicom.ReadFrame16(&samples, k)) return 0;
    // A High Bit far above Bits Stored shifts every bit out, as a 16-bit shift would.
    const int shift = std::min(pixel.highBit.value - pixel.bitsStored.value + 1, 16);
    // High bit 15 with 12 bits stored shifts by 4, turning 0xABC0 into 0x0ABC; high bit 11 gives 0
    // and leaves the samples alone.
    if (shift > 0)
        for (int y = 0; y < samples.height; ++y)
            for (int x = 0; x < samples.width; ++x)
                samples.rows[y][x] = static_cast<uint16_t>(samples.rows[y][x] >> shift);

    const double center = pixel.windowCenter.value, width = pixel.windowWidth.value;
    const double intercept = pixel.rescaleIntercept.value, slope = pixel.rescaleSlope.value;
    const SIZE size{out.columns, out.rows};
    Img8 view8;
    Img16 view16;
    if (out.bitCount > 8
            ? !view16.Attach(reinterpret_cast<uint16_t*>(out.target), size, 4, nullptr, 1)
            : !view8.Attach(out.target, size, 4, nullptr, 1))
        return 0;

    if (pixel.pixelRepresentation.value != 0) {
        if (out.bitCount <= 8) {
            // Used when the file gives no positive window width.
            double lo = -32767, hi = 32767;
            if (width > 0) {
                lo = center - width * 0.5;
                hi = lo + width;
                // Undoes the rescaling on both ends. Centre 40 and width 400 give -160 to 240;
                // with intercept -1024 and slope 1 that is 864 to 1264 in stored values.
                if (slope != 0) {
                    lo = (lo - intercept) / slope;
                    hi = (hi - intercept) / slope;
                }
                lo = std::round(lo);
                hi = std::round(hi);
            }
            // The same samples seen as signed (the image owns one contiguous block).
            ImgS16 signedView;
            if (!signedView.Attach(reinterpret_cast<short*>(samples.rows[0]),
                                   SIZE{samples.width, samples.height}, 1, nullptr, 0))
                return 0;
            // The ends are clamped because a wide window can exceed 16 bits: -50000 to 50000
            // becomes -32768 to 32767.
            signedView.RescaleWindow(255, To16<short>(CutToInt(lo)), To16<short>(CutToInt(hi)), 0);
            view8.CopyRect(nullptr, &signedView, nullptr, nullptr);
            out.windowLow = 0;
            out.windowHigh = 255;
        } else {
            // Offset binary: -32768 becomes 0 and 32767 becomes 65535, so that order is kept.
            for (int y = 0; y < samples.height; ++y)
                for (int x = 0; x < samples.width; ++x)
                    samples.rows[y][x] = static_cast<uint16_t>(samples.rows[y][x] ^ 0x8000);
            view16 = samples;
            // The file's window is not applied here; the reported range is the whole 16-bit one.
            out.windowLow = 0;
            out.windowHigh = 65535;
        }
    } else {
        // Capped at 16, the width of a sample. Without a window the range covers the stored bits:
        // 12 bits give 0 to 4095.
        const int bitsStored = std::min<int>(pixel.bitsStored.value, 16);
        int lo = 0, hi = (1 << bitsStored) - 1;
        if (width != 0) {
            // Unlike the signed branch, each step is cut to an int. Centre 100 and width 75 give
            // 62 and 137; with slope 2 and intercept 0 these become 31 and 68.
            lo = CutToInt(center - width * 0.5);
            hi = CutToInt(lo + width);
            if (slope != 0) {
                lo = CutToInt(CutToInt(lo - intercept) / slope);
                hi = CutToInt(CutToInt(hi - intercept) / slope);
            }
            // Unsigned samples have no values below 0, so a window reaching there starts at 0.
            lo = std::max(lo, 0);
            hi = std::max(hi, 0);
        }
        if (out.bitCount <= 8) {
            samples.RescaleWindow(255, To16<uint16_t>(lo), To16<uint16_t>(hi), 0);
            view8.CopyRect(nullptr, &samples, nullptr, nullptr);
            out.windowLow = 0;
            out.windowHigh = 255;
        } else {
            // At 16 bits the samples are delivered unwindowed, and the window is reported in
            // stored values for the caller to apply.
            view16 = samples;
            out.windowLow = static_cast<float>(lo);
            out.windowHigh = static_cast<float>(hi);
        }
    }
    // Inversion comes last, on the delivered values, so the windowing above still works on the
    // samples as the file orders them.
    if (pixel.photometricInterpretation.value == PhotoInt_Monochrome1) {
        if (out.bitCount > 8)
            Invert(view16);
        else
            Invert(view8);
    }
    return 1;
}

}  // namespace

// Returns the file's frame count. On success error is not written, so its earlier content remains.
int ReadDicomHeader(const char* fileName, BITMAPINFOHEADER* header, float* ratio, int* bitsStored,
                    int* error) {
    if (fileName == nullptr || header == nullptr) {
        SetError(error, -1);
        return 0;
    }
    try {
        if (bitsStored != nullptr) *bitsStored = 0;
        if (ratio != nullptr) *ratio = 0;
        CDicomFile dicom;
        // Fields not set below, biSize among them, stay 0, also when loading fails.
        std::memset(header, 0, sizeof *header);
        if (!LoadAndValidate(dicom, fileName, error)) return 0;
        const auto& pixel = dicom.imagePixel;
        header->biWidth = pixel.columns.value;
        header->biHeight = pixel.rows.value;
        // The first spacing value (between rows, in DICOM's terms) sets the horizontal density.
        header->biXPelsPerMeter = PelsPerMeter(pixel.pixelSpacing.value[0]);
        header->biYPelsPerMeter = PelsPerMeter(pixel.pixelSpacing.value[1]);
        if (ratio != nullptr) {
            // Micrometres per pixel: 2000 pixels per metre make 500. Slices 1.25 mm apart then
            // give a ratio of 1250 / 500 = 2.5. With neither slice value the pixel size stands in,
            // for a ratio of 1.
            const float pixelUm = 1000000.0f / static_cast<float>(header->biXPelsPerMeter);
            const double between = dicom.acquisition.spacingBetweenSlices.value;
            const double thickness = dicom.acquisition.sliceThickness.value;
            const float sliceUm = between > 0     ? static_cast<float>(between * 1000)
                                  : thickness > 0 ? static_cast<float>(thickness * 1000)
                                                  : pixelUm;
            *ratio = sliceUm / pixelUm;
        }
        if (bitsStored != nullptr) *bitsStored = pixel.bitsStored.value;
        const int samples = pixel.samplesPerPixel.value != 0 ? pixel.samplesPerPixel.value : 1;
        const int product = samples * pixel.bitsAllocated.value;
        const e_PhotoInt photometric = pixel.photometricInterpretation.value;
        // Three samples of 8 bits give 24. A 16-bit MONOCHROME1 file is announced as 8, so a
        // buffer built from this header receives windowed 8-bit pixels.
        header->biBitCount = static_cast<uint16_t>(
            product == 16 && photometric == PhotoInt_Monochrome1 ? 8 : product);
        // For 8 bits this is 256, the entry count ReadGreyOrPalette requires before it fills the
        // caller's palette.
        if (product <= 8 && photometric == PhotoInt_PaletteColor) header->biClrUsed = 1u << product;
        return pixel.numberOfFrames.value;
    } catch (const std::bad_alloc&) {
        SetError(error, -6);
    } catch (...) {
        SetError(error, -7);
    }
    return 0;
}

int ReadDicom(const char* fileName, void* buffer, const BITMAPINFOHEADER* header, int frame,
              RGBQUAD* palette, int padded, int greyMode, int* error, float* windowLow,
              float* windowHigh, const POINT* origin) {
    // Cleared before any check, so a failed call leaves both at 0.
    if (windowLow != nullptr) *windowLow = 0;
    if (windowHigh != nullptr) *windowHigh = 0;
    if (fileName == nullptr || buffer == nullptr || header == nullptr) {
        SetError(error, -1);
        return 0;
    }
    try {
        CDicomFile dicom;
        if (!LoadAndValidate(dicom, fileName, error)) return 0;
        const auto& pixel = dicom.imagePixel;
        const int64_t C = pixel.columns.value, R = pixel.rows.value;
        const int64_t W = header->biWidth, H = header->biHeight, B = header->biBitCount;
        // Every failure below names its cause: a caller words it from the code.
        if (C == 0 || R == 0) {
            SetError(error, -4);  // no frame to read
            return 0;
        }
        const int samples = pixel.samplesPerPixel.value != 0 ? pixel.samplesPerPixel.value : 1;
        const int P = samples * pixel.bitsAllocated.value;
        // The frame lands through a view of C x R pixels whose rows must fit the rows of the
        // buffer the header describes; a header of another file's size is refused, not overrun.
        const int64_t A = (B * C + 31) / 32 * 4;
        // Bytes per pixel that the chosen reader writes, which need not match the header's. A
        // 100-pixel colour row with greyMode 0 needs 300 bytes; an 8-bit header offers A = 100, so
        // the call is refused.
        const int64_t viewPixel = P == 8 ? 1 : P == 24 ? (greyMode != 0 ? 1 : 3) : (B > 8 ? 2 : 1);
        if (W <= 0 || H <= 0 || B <= 0 || B % 8 != 0 || (C * viewPixel + 3) / 4 * 4 > A) {
            SetError(error, -1);
            return 0;
        }
        const int64_t bytesPerPixel = B / 8;
        // Reading in place needs the exact frame size and rows on 4-byte boundaries, as the views
        // write them. Ten 8-bit pixels take 10 bytes packed but A is 12, so the caller must accept
        // padded rows; otherwise they are copied out packed.
        const bool direct = C == W && R == H && (A == bytesPerPixel * W || padded != 0);
        const int64_t x = origin != nullptr ? origin->x : 0, y = origin != nullptr ? origin->y : 0;
        // The requested part must lie wholly inside the frame, since the copy below does no
        // clipping.
        if (!direct && (x < 0 || y < 0 || x + W > C || y + H > R)) {
            SetError(error, -1);
            return 0;
        }
        std::vector<uint8_t> intermediate(direct ? 0 : static_cast<size_t>(R * A));

        // The caller's palette must have room for biClrUsed entries. This ramp remains wherever
        // the file's colour tables are not applied.
        if (palette != nullptr)
            for (uint32_t i = 0; i < header->biClrUsed; ++i)
                palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        Output out{direct ? static_cast<uint8_t*>(buffer) : intermediate.data(),
                   static_cast<int>(C),
                   static_cast<int>(R),
                   static_cast<int>(B),
                   palette,
                   header->biClrUsed,
                   greyMode};
        const auto k = static_cast<uint16_t>(frame);
        // The choice follows the file's depth, not the header's. Whatever is neither 8 nor 24 bits
        // goes to ReadSamples, where ReadFrame16 refuses all but 12- and 16-bit grey.
        const int read = P == 8    ? ReadGreyOrPalette(dicom, k, out)
                         : P == 24 ? ReadColour(dicom, k, out)
                                   : ReadSamples(dicom, k, out);
        if (!read) {
            SetError(error,
                     -4);  // the pixel data does not hold the frame as the header describes it
            return 0;
        }
        if (!direct) {
            // Rows packed one after the other; y counts from the frame's last row.
            auto* target = static_cast<uint8_t*>(buffer);
            // With W 10, x 5 and 3 bytes per pixel, each row copies 30 bytes starting at byte 15;
            // source rows lie A bytes apart, target rows 30.
            const size_t rowBytes = static_cast<size_t>(W * bytesPerPixel);
            for (int64_t i = 0; i < H; ++i)
                std::memcpy(target + i * rowBytes,
                            intermediate.data() + (y + i) * A + x * bytesPerPixel, rowBytes);
        }
        if (windowLow != nullptr) *windowLow = out.windowLow;
        if (windowHigh != nullptr) *windowHigh = out.windowHigh;
        return 1;
    } catch (const std::bad_alloc&) {
        // These codes differ from those of ReadDicomHeader, and -2 to -4 can also come from
        // validation.
        SetError(error, -2);
    } catch (const std::exception&) {
        SetError(error, -3);
    } catch (...) {
        SetError(error, -4);
    }
    return 0;
}
