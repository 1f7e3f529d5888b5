#pragma once
// The device-independent bitmap through which every image reaches the screen. It keeps its pixels
// in the Windows DIB layout (rows bottom-up, each padded to 4 bytes, 24-bit pixels blue, green,
// red) so it can be written as a BMP file unchanged, and it keeps the display state that decides
// the colour table of an indexed bitmap: window, scheme, gamma, contrast pair and custom colour.
// Changing that state never touches the pixels; it only rebuilds the colour table.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/engine/color_schemes.h"
#include "platform/win_types.h"

class QPainter;
class ReplacingFile;

class CDib {
public:
    CDib() = default;
    virtual ~CDib() = default;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // A new bitmap with zeroed pixels; an empty one when the size is below 1 x 1 or its pixels
    // cannot be held. A negative contrast value takes its default.
    void Create(SIZE size, int32_t bitCount, ColorScheme scheme, int32_t windowLow,
                int32_t windowHigh, int32_t contrastLow, int32_t contrastHigh, int32_t gammaPercent,
                int32_t linear, const uint8_t* customColor);
    // Releases the pixels and tables; window, gamma, force-grey flag and custom colour stay.
    void Free();

    // Rebuilds the colour table for a window on 0..255 and a scheme (kSchemeKeep keeps the current
    // one); a gamma percent outside 1..99 keeps the gamma. 0 for a bitmap without a colour table
    // whose window was not stored.
    int SetColorTable(int32_t windowLow, int32_t windowHigh, ColorScheme scheme,
                      int32_t gammaPercent, const uint8_t* customColor);
    // Puts a caller's colour table of count entries (2, 16 or 256 resize the table) into the
    // bitmap and its original table. 1 on success.
    int SetPalette(int32_t count, const RGBQUAD* table);

    // Draws the source rectangle (rows counted from the bottom, as in the pixel buffer; a zero
    // size means the bitmap's own) stretched into the destination rectangle: averaged where it
    // shrinks, whole pixels where it grows, mirrored along a negative destination size. Only the
    // part of the source inside the bitmap is drawn, where it falls; a negative source size draws
    // nothing. 0 without pixels.
    int Draw(QPainter& dc, POINT destPos, SIZE destSize, POINT srcPos, SIZE srcSize) const;

    // The pixels as red, green, blue bytes, rows in stored order, for 8- and 24-bit bitmaps;
    // null for other depths or an 8-bit bitmap without a colour table. outSize gets the width of a
    // returned row in pixels (padded) and the height.
    std::unique_ptr<uint8_t[]> CopyBitsRgb(SIZE* outSize) const;
    // The width in pixels of CopyBitsRgb's rows, 0 where it gives none; with CopyRowRgb, the same
    // copy a row at a time (`out` takes RgbRowWidth() pixels), so that a caller resizing the
    // picture never holds the whole copy. With 4 bytes a pixel each gets an opaque alpha byte.
    int32_t RgbRowWidth() const;
    void CopyRowRgb(int32_t row, uint8_t* out, int bytesPerPixel = 3) const;

    // Image files. Types: 1 BMP, 2 JPG, 3 PNG, 4 TIFF, 5 raw image stack, 6 DICOM, 0 or 7 by the
    // name's extension. The loaders that may show a message box are defined with the drawing;
    // the readers behind them append their failure texts to a report. Every failed load that
    // got as far as reading pixels leaves the bitmap empty. TIFF and DICOM loads give a display
    // range through high and low when asked.
    int Load(const char* path, int type, int imageIndex, int* high, int* low);
    int LoadBmp(const char* path, int showMessage);
    int LoadJpgPng(const char* path);
    int LoadTif(const char* path, int* high, int* low);
    int LoadRawStack(const char* path, int imageIndex);
    int LoadDicom(const char* path, int imageIndex, int quiet, int* high, int* low);
    int ReadBmpFile(const char* path, std::string& report);
    int ReadRawStackFile(const char* path, int imageIndex, std::string& report);
    int ReadDicomFile(const char* path, int imageIndex, int* high, int* low, std::string& report);
    // Writes the bitmap as a BMP file: file header, header and colour table, then the bits. 1, or
    // 0 when a write fails.
    int SaveBmp(ReplacingFile& file) const;

    uint32_t GetBytesPerLine() const;
    SIZE GetDimensions(bool bytes) const;
    uint32_t GetImageSize() const { return nBitsSize; }
    int32_t GetPaletteSize() const { return nColors; }
    // Pixel sizes in millimetres; a size of 0 or below leaves that resolution as it is.
    void SetResolution(float pixelWidthMm, float pixelHeightMm);
    void UpdateColorCount(int32_t bitCount);

    // Counts the chances the picture had to change: every call that can write the pixels, the
    // header or the colour table moves it on, so a kept drawing of an equal revision still holds.
    uint64_t Revision() const { return revision; }

    const BITMAPINFOHEADER* GetHeader() const;
    BITMAPINFOHEADER* GetHeader();
    uint8_t* GetBits() {
        ++revision;
        return bits.empty() ? nullptr : bits.data();
    }
    const uint8_t* GetBits() const { return bits.empty() ? nullptr : bits.data(); }
    const RGBQUAD* GetColorTable() const;
    const RGBQUAD* GetOriginalTable() const {
        return originalTable.empty() ? nullptr : originalTable.data();
    }

    ColorScheme GetScheme() const { return nScheme; }
    void SetScheme(ColorScheme scheme) {
        ++revision;
        nScheme = scheme;
    }
    float GetGamma() const { return fGamma; }
    int32_t GetWindowLow() const { return nWindowLow; }
    int32_t GetWindowHigh() const { return nWindowHigh; }
    int32_t GetContrastLow() const { return nContrastLow; }
    int32_t GetContrastHigh() const { return nContrastHigh; }
    int32_t GetLinear() const { return bLinear; }
    int16_t GetForceGrey() const { return bForceGrey; }
    void SetForceGrey(int16_t force) {
        ++revision;
        bForceGrey = force;
    }
    const uint8_t* GetCustomColor() const { return customColor; }

private:
    RGBQUAD* ColorTable();
    // Takes a file's header for a bitmap of bitCount bits: colour table by the header's count or
    // the depth, zeroed bits. False, with the bitmap empty, for a size it cannot hold.
    bool TakeHeader(const BITMAPINFOHEADER& info, int bitCount);
    // Scheme 0 through the window 0..255 as the colour table, then scheme "Original" over it.
    void FinishGreyRamp();
    void ResetContrast();

    int32_t nContrastLow = 0;
    int32_t nContrastHigh = 0;
    ColorScheme nScheme = 0;
    float fGamma = 1.0f;
    std::vector<RGBQUAD> originalTable;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> header;  // BITMAPINFOHEADER followed by the colour table
    int32_t nWindowLow = 0;
    int32_t nWindowHigh = 255;
    int32_t bLinear = 0;
    int16_t bForceGrey = 0;
    uint8_t customColor[4] = {255, 255, 255, 0};
    uint32_t nBitsSize = 0;
    int32_t nColors = 0;
    uint64_t revision = 0;
};
