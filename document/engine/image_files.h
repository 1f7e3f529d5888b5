#pragma once
// The image files of a dataset read by type, as the document reads them: the header with the
// viewer's bit-depth rules and the series around the file, the pixels in the viewer's form
// (8-bit grey, 16-bit grey, 24-bit colour) and the pixels in the file's own sample format.
// Nothing here shows a message: failures are a result of 0 with an error code or a report text.
//
// Before a reader runs, the file's picture is checked against the caller's rows (its height,
// and its width times the bytes per pixel the reader will deliver within the row stride): a
// file that would write past the buffer fails with -4 and writes nothing.
#include <cstdint>
#include <string>

#include "core/OverlaySetup.h"
#include "formats/PrivateImageBlock.h"
#include "formats/dataset_recognition.h"
#include "formats/interfile_header.h"
#include "formats/raw_stack.h"
#include "formats/tif_file.h"
#include "platform/win_types.h"

// What the readers take from the document.
struct ImageReadContext {
    uint16_t wRgbToGrayCur = 0;                         // method for arguments above 5
    const InterfileHeader* pInterfileHeader = nullptr;  // set: the dataset is Interfile data
    const RawStackHeader* pRawStackHeader = nullptr;
    float fRawMin = 0;  // range of 32-bit raw values
    float fRawMax = 0;
    bool thermalShift = false;            // engineering mode with the shift applied
    const DatasetInfo* dsInfo = nullptr;  // DICOM frames of the dataset
    // Above 0: the picture must be exactly this size, a series' own (the 3D loader's rule; a
    // crop is then cut from a picture of that size); another size fails with -4. At 0 a picture
    // that fits the caller's rows is accepted (the 2D road).
    int32_t seriesWidth = 0;
    int32_t seriesHeight = 0;
};

// The RGB-to-grey method of an argument: 1 to 5 itself, above 5 the current method, else 0.
int GreyMethod(int argument, uint16_t current);

// Header of one image file; the series outputs count the numbered series around it (Interfile:
// its image count, 0, 1). Nonzero on success; on failure `report` holds the reasons.
int GetImageFileInfo(const std::string& fileName, std::string& report, BITMAPINFOHEADER* header,
                     int* imageCount, int* firstIndex, int* step, RGBQUAD* palette,
                     PrivateImageBlock* block, TifShiftRecord* tiffTags, uint16_t* tiffTagFlag,
                     uint8_t digits, int rgbToGrey, const ImageReadContext& context);

// Pixels of one file in the viewer's form, bottom-up rows `stride` bytes apart (below 1: packed).
// With both crop outputs given the crop size replaces width and height.
int ReadImageFile(const std::string& fileName, int bytesPerPixel, void* destination, int width,
                  int height, RGBQUAD* palette, const POINT* cropOrigin, const SIZE* cropSize,
                  int* error, int stride, int imageNumber, const OverlaySetup* overlay,
                  int noOverlay, int passOn, int rgbToGrey, const ImageReadContext& context);

// Pixels of one file in its own sample format (1 to 4 bytes), laid out as `header` says.
int ReadImageData(const std::string& fileName, std::string& report, int bytesPerSample,
                  void* destination, const BITMAPINFOHEADER* header, RGBQUAD* palette,
                  const POINT* cropOrigin, const SIZE* cropSize, int stride, int passOn,
                  int rgbToGrey, int dicomFrame, const ImageReadContext& context);
