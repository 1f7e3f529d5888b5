/*
 * Reads the header or the pixels of one image file by handing it to the reader for its extension.
 * The information call reports the depth the pixels will have after grey conversion, and two pixel
 * calls fill rows the caller owns. Before whole pictures are read, most roads compare the file's
 * own size with those rows. Readers that write packed rows have them moved apart to the caller's
 * stride afterwards. The grey method is settled first, since it changes the bytes per pixel, and
 * failure is a 0 result with a code or a report text.
 */
#include "document/engine/image_files.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/bmp_file.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/numbered_series.h"
#include "formats/picture_codec.h"
#include "document/engine/raw_value_mapping.h"
#include "platform/c_locale.h"
#include "platform/checked_size.h"

namespace {

bool Is(const std::string& ext, const char* name) { return strcasecmp(ext.c_str(), name) == 0; }

// Returns 0, the failure result of the readers here, so a caller can set the code and leave in one
// statement. The code is dropped when no place for it is given.
int Fail(int* error, int code) {
    if (error != nullptr) *error = code;
    return 0;
}

// Whether a picture of fileWidth x fileHeight, delivered at `bytes` a pixel, lands inside the
// caller's rows and, where the context asks for a series' size, has it. A crop is read at its
// own size, which is the caller's.
bool FitsRows(int fileWidth, int fileHeight, int bytes, const SIZE* cropSize, int width, int height,
              size_t stride, const ImageReadContext& context) {
    // The series size is tested before the crop shortcut below, so a cropped read from a file of
    // another size is refused as well.
    if (context.seriesWidth > 0 &&
        (fileWidth != context.seriesWidth || fileHeight != context.seriesHeight))
        return false;
    if (cropSize != nullptr) return true;
    size_t row = 0;
    // Negative sizes are ruled out first: they would pass the comparisons with the caller's size
    // and turn into huge numbers in the casts. The product is checked for overflow before it is
    // compared with the stride.
    return fileWidth >= 0 && fileHeight >= 0 && fileHeight <= height && fileWidth <= width &&
           CheckedMultiply(static_cast<size_t>(fileWidth), static_cast<size_t>(bytes), row) &&
           row <= stride;
}

// Moves packed rows (rowBytes each) to `stride` apart, last row first so nothing is overwritten
// before it has moved.
void SpreadRows(uint8_t* buffer, size_t rowBytes, size_t stride, int rows) {
    // Rows already as far apart as the stride, or further, stay where they are.
    if (rowBytes >= stride) return;
    // Row 0 is in place already. With 6-byte rows and a stride of 8, row 2 moves from 12 to 16
    // before row 1 moves from 6 to 8. A row may overlap its own new place, hence memmove.
    for (int y = rows - 1; y > 0; --y)
        std::memmove(buffer + static_cast<size_t>(y) * stride,
                     buffer + static_cast<size_t>(y) * rowBytes, rowBytes);
}

// Bytes a pixel the BMP reader writes for a header and grey method.
int BmpDeliveredBytes(const BITMAPINFOHEADER& h, int method) {
    // Depths up to 8 bits arrive as one byte a pixel, and so does 24-bit colour once a grey method
    // is set; without one it stays at 3 bytes. The size check and SpreadRows both rely on this
    // number.
    if (h.biBitCount <= 8) return 1;
    if (h.biBitCount == 24 && method > 0) return 1;
    return h.biBitCount / 8;
}

// Any format other than the two integer ones is taken as floating point; ReadMappedRaw then checks
// whether that kind and the value size can be mapped.
RawSampleKind KindOf(uint8_t numberFormat) {
    return numberFormat == kUnsignedInteger ? kRawUnsigned
           : numberFormat == kSignedInteger ? kRawSigned
                                            : kRawFloat;
}

// Reads `count` values of one raw image (cropped or whole) and maps them into the output rows.
int ReadMappedRaw(const std::string& path, int image, const POINT* cropOrigin, const SIZE* cropSize,
                  int pictureWidth, int pictureHeight, int valueBytes, RawSampleKind kind,
                  const RawStackHeader* raw, const InterfileHeader* interfile, uint8_t* out,
                  int outBytes, size_t stride, const ImageReadContext& context, int* error) {
    if (!RawValuesMappable(valueBytes, kind)) return Fail(error, kErrorCorruptFile);
    // The byte count is built with overflow checks, because it sizes the buffer the reader fills.
    size_t count = 0, bytes = 0;
    if (!CheckedMultiply(static_cast<size_t>(pictureWidth), static_cast<size_t>(pictureHeight),
                         count) ||
        !CheckedMultiply(count, static_cast<size_t>(valueBytes), bytes))
        return Fail(error, kErrorBadArguments);
    std::vector<uint8_t> values;
    try {
        // The allocation sits inside the try, so a picture too large for memory ends as an error
        // code and not as an exception in the caller.
        values.resize(bytes);
        int code = 0;
        if (!ReadRawStack(path, values.data(), image, 1, cropOrigin, cropSize, &code, raw,
                          interfile, nullptr, 0, 0))
            return Fail(error, code);
    } catch (...) {
        return Fail(error, kErrorOther);
    }
    // Values lie packed in the temporary buffer, so a row is the total divided by the height; 1
    // stands in for a height of 0 to avoid dividing by zero.
    const size_t inRow = bytes / static_cast<size_t>(pictureHeight > 0 ? pictureHeight : 1);
    // Goes row by row because the input rows are packed while the output rows are `stride` apart.
    // The gaps between output rows are not written here.
    for (int y = 0; y < pictureHeight; ++y)
        MapRawValues(values.data() + static_cast<size_t>(y) * inRow, valueBytes, kind,
                     static_cast<size_t>(pictureWidth), out + static_cast<size_t>(y) * stride,
                     outBytes, context.fRawMin, context.fRawMax);
    return 1;
}

// Needs context.pInterfileHeader to be set, which ReadImageFile tests before calling. Values go
// through ReadMappedRaw, so the output has the caller's bytes per pixel whatever the file stores.
int ReadInterfileImage(const std::string& fileName, int bytesPerPixel, uint8_t* out, int width,
                       int height, const POINT* cropOrigin, const SIZE* cropSize, size_t stride,
                       int imageNumber, const ImageReadContext& context, int* error) {
    const InterfileHeader& h = *context.pInterfileHeader;
    // Mapped raw values are single grey numbers, so three-byte colour output is refused.
    if (bytesPerPixel == 3) return Fail(error, kErrorBadArguments);
    // A name ending in hdr is the text header, and the pixels lie in the data file it points to;
    // any other name is taken as the data file itself.
    const std::string path =
        Is(GetFileExt(fileName), "hdr") ? InterfileDataPath(fileName, h) : fileName;
    const int pictureWidth = cropSize != nullptr ? cropSize->cx : h.width;
    const int pictureHeight = cropSize != nullptr ? cropSize->cy : h.height;
    if (!FitsRows(h.width, h.height, bytesPerPixel, cropSize, width, height, stride, context))
        return Fail(error, kErrorCorruptFile);
    // With one data file per image the wanted image is the first in its file; with a single file
    // the image number selects it inside.
    const int image = h.multipleDataFiles ? 0 : imageNumber;
    return ReadMappedRaw(path, image, cropOrigin, cropSize, pictureWidth, pictureHeight,
                         h.bytesPerPixel, KindOf(h.numberFormat), context.pRawStackHeader, &h, out,
                         bytesPerPixel, stride, context, error);
}

// The 4-byte floating-point values are mapped to 16 bits, so the size check uses 2 bytes a pixel
// while the read uses 4. The file's header is read first to supply the picture size.
int ReadF4fAs16(const std::string& fileName, uint8_t* out, int width, int height,
                const POINT* cropOrigin, const SIZE* cropSize, size_t stride,
                const ImageReadContext& context, int* error) {
    RawStackHeader raw{};
    BITMAPINFOHEADER info{};
    int code = 0;
    if (!ReadRawHeader(fileName, &raw, nullptr, nullptr, nullptr, &code, &info))
        return Fail(error, code);
    if (!FitsRows(info.biWidth, info.biHeight, 2, cropSize, width, height, stride, context))
        return Fail(error, kErrorCorruptFile);
    const int pictureWidth = cropSize != nullptr ? cropSize->cx : info.biWidth;
    const int pictureHeight = cropSize != nullptr ? cropSize->cy : info.biHeight;
    return ReadMappedRaw(fileName, 0, cropOrigin, cropSize, pictureWidth, pictureHeight, 4,
                         kRawFloat, &raw, nullptr, out, 2, stride, context, error);
}

// The JPG/PNG road shared by both pixel readers: a calibrated file is read as grey.
int ReadJpgPngRows(const std::string& fileName, uint8_t* out, int width, int height,
                   const POINT* cropOrigin, const SIZE* cropSize, size_t stride, int method,
                   int passOn, const ImageReadContext& context, int* error) {
    BITMAPINFOHEADER h{};
    PrivateImageBlock block{};
    int present = 0;
    if (!ReadJpgPngHeader(fileName.c_str(), &h, error, &block, &present)) return 0;
    // A file carrying the private block is read as grey even when the caller asked for no
    // conversion. This must come before the delivered bytes are worked out.
    if (present && method == 0) method = 1;
    // Decoded once: the check of the caller's rows needs the decoded picture's bytes per pixel.
    DecodedPicture picture;
    // DecodePicture returns 0 on success and an error code otherwise, the reverse of the readers
    // around it.
    if (const int code = DecodePicture(fileName.c_str(), true, picture)) return Fail(error, code);
    // The check uses what the decoder will deliver, not what the caller assumed: 100 colour pixels
    // at 3 bytes need 300 bytes and do not fit a 100-byte row.
    const int delivered = DecodedBytesPerPixel(picture, method);
    if (!FitsRows(h.biWidth, h.biHeight, delivered, cropSize, width, height, stride, context))
        return Fail(error, kErrorCorruptFile);
    if (!ReadDecodedPicture(picture, out, cropOrigin, cropSize, error, method, passOn)) return 0;
    // After a crop the buffer holds rows of the crop's size, so the spreading has to use that size
    // and not the file's.
    const int rows = cropSize != nullptr ? cropSize->cy : h.biHeight;
    const int columns = cropSize != nullptr ? cropSize->cx : h.biWidth;
    SpreadRows(out, static_cast<size_t>(columns) * delivered, stride, rows);
    return 1;
}

// The header is read ahead of the pixels to learn the size and depth, because the destination must
// be known to be large enough before ReadBmp writes to it.
int ReadBmpRows(const std::string& fileName, uint8_t* out, int width, int height, int bytesPerPixel,
                const POINT* cropOrigin, const SIZE* cropSize, RGBQUAD* palette, size_t stride,
                int method, int passOn, const ImageReadContext& context, int* error) {
    BITMAPINFOHEADER h{};
    RGBQUAD scratch[256];
    // The header call gets a scratch palette, so the caller's palette is passed only to the real
    // read below.
    if (!ReadBmpHeader(fileName.c_str(), &h, nullptr, scratch, error)) return 0;
    const int delivered = BmpDeliveredBytes(h, method);
    // The BMP reader writes packed rows: the whole picture must fit the caller's packed rows,
    // which are then moved to the caller's stride.
    if (!FitsRows(h.biWidth, h.biHeight, delivered, cropSize, width, height,
                  std::min(stride, static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel)),
                  context))
        return Fail(error, kErrorCorruptFile);
    const int result =
        ReadBmp(fileName.c_str(), out, palette, cropOrigin, cropSize, 0, error, passOn, method);
    // Rows are moved only after a successful read, using the bytes per pixel actually delivered.
    if (result) {
        const int rows = cropSize != nullptr ? cropSize->cy : h.biHeight;
        const int columns = cropSize != nullptr ? cropSize->cx : h.biWidth;
        SpreadRows(out, static_cast<size_t>(columns) * delivered, stride, rows);
    }
    return result;
}

// The TIFF reader reads whole pictures at the size it is given: a picture larger than the
// caller's rows is refused before it is read. A crop is cut from the picture at the file's own
// size, which `pictureWidth` and `pictureHeight` receive.
bool TifFitsRows(const char* name, int bytes, const SIZE* cropSize, int width, int height,
                 size_t stride, const ImageReadContext& context, int* error, int& pictureWidth,
                 int& pictureHeight) {
    // Only the size is wanted, so the other outputs of the header call are left null.
    int fileWidth = 0, fileHeight = 0;
    if (!ReadTifHeader(name, 0, &fileWidth, &fileHeight, nullptr, nullptr, nullptr, nullptr,
                       nullptr, error, nullptr, nullptr, nullptr))
        return false;
    // Fail returns 0, so the comparison turns the refusal into false while the code is still
    // stored.
    if (!FitsRows(fileWidth, fileHeight, bytes, cropSize, width, height, stride, context))
        return Fail(error, kErrorCorruptFile) != 0;
    // For a whole picture the reader gets the caller's size, which the check has shown to be no
    // smaller than the file's. For a crop it gets the file's full size, from which the part is
    // cut.
    pictureWidth = cropSize != nullptr ? fileWidth : width;
    pictureHeight = cropSize != nullptr ? fileHeight : height;
    return true;
}

// Copies the picture and resamples it back through the overlay's secondary transform.
void ApplyOverlay(const OverlaySetup& overlay, uint8_t* buffer, int bytesPerPixel, int width,
                  int height) {
    // The size assumes packed rows without gaps, which ReadImageFile makes sure of before calling.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel;
    // The resampler writes into the buffer it would otherwise read from, so the source has to be a
    // separate copy.
    std::vector<uint8_t> copy(buffer, buffer + bytes);
    if (bytesPerPixel == 2)
        ResampleOverlaySlice16(overlay, reinterpret_cast<uint16_t*>(buffer), -1,
                               reinterpret_cast<const uint16_t*>(copy.data()),
                               reinterpret_cast<const uint16_t*>(copy.data()));
    else
        ResampleOverlaySlice8(overlay, buffer, -1, copy.data(), copy.data());
}

}  // namespace

// Values above 5 mean "use the current setting", 1 to 5 name a method, and anything lower means no
// conversion. So 3 stays 3, 6 gives `current` and -1 gives 0.
int GreyMethod(int argument, uint16_t current) {
    if (argument > 5) return current;
    return argument >= 1 ? argument : 0;
}

// Reads the header by extension, then rewrites its bit depth to that of the pixels after
// conversion. Problems are added to `report`, and a later message follows the earlier ones. On
// failure the caller's header, count, first index and step are not touched.
int GetImageFileInfo(const std::string& fileName, std::string& report, BITMAPINFOHEADER* header,
                     int* imageCount, int* firstIndex, int* step, RGBQUAD* palette,
                     PrivateImageBlock* block, TifShiftRecord* tiffTags, uint16_t* tiffTagFlag,
                     uint8_t digits, int rgbToGrey, const ImageReadContext& context) {
    report.clear();
    try {
        const int method = GreyMethod(rgbToGrey, context.wRgbToGrayCur);
        const std::string ext = GetFileExt(fileName);
        const char* name = fileName.c_str();
        BITMAPINFOHEADER h{};
        int error = 0;
        bool ok = false;
        InterfileHeader interfile{};
        const bool isHdr = Is(ext, "hdr");
        if (Is(ext, "bmp")) {
            ok = ReadBmpHeader(name, &h, block, palette, &error) != 0;
            // A 1-bit picture is described as 8-bit with 256 colours, matching the one byte a
            // pixel that the BMP road delivers.
            if (ok && h.biBitCount == 1) {
                h.biBitCount = 8;
                h.biClrUsed = 256;
            } else if (ok && h.biBitCount == 24) {
                if (method > 0) h.biBitCount = 8;
            } else if (ok && h.biBitCount != 8) {
                report += FormatC("Invalid BMP (%d-bit) format. Only 1-, 8-, 24-bit are allowed.",
                                  h.biBitCount);
                ok = false;
            }
        } else if (Is(ext, "jpg") || Is(ext, "png")) {
            // The block is read into a local copy because the depth decision needs it even when
            // the caller passes none; the caller's copy is filled only on success.
            PrivateImageBlock own{};
            int present = 0;
            ok = ReadJpgPngHeader(name, &h, &error, &own, &present) != 0;
            if (ok && (h.biBitCount == 24 || h.biBitCount == 32) && (present || method > 0))
                h.biBitCount = 8;
            if (ok && block != nullptr) *block = own;
            if (ok && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) {
                report +=
                    FormatC("Invalid JPG (%d-bit) format. Allowed bit-depth are 8, 24 or 32 bits.",
                            h.biBitCount);
                ok = false;
            }
        } else if (Is(ext, "tif") || Is(ext, "iif")) {
            ok = ReadTifHeader(name, 0, nullptr, nullptr, nullptr, nullptr, &h, block, tiffTags,
                               &error, tiffTagFlag, nullptr, nullptr) != 0;
            // The depth is tested on the file's own value before the grey method may change it, so
            // 32-bit data passes and is then reported as 8-bit when a method is set.
            if (ok && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 32) {
                report +=
                    FormatC("Invalid TIF (%d-bit) format. Only 8-, 16- and 32-bit are allowed.",
                            h.biBitCount);
                ok = false;
            } else if (ok && h.biBitCount == 32 && method > 0) {
                h.biBitCount = 8;
            }
        } else if (Is(ext, "dcm")) {
            ok = ReadDicomHeader(name, &h, nullptr, nullptr, &error) != 0;
            // Colour becomes one byte a pixel under a grey method; other depths are reported as
            // the header gives them.
            if (ok && h.biBitCount == 24 && method > 0) h.biBitCount = 8;
        } else if (Is(ext, "f4f")) {
            RawStackHeader raw{};
            ok = ReadRawHeader(fileName, &raw, nullptr, nullptr, nullptr, &error, &h) != 0;
            // The values are 32-bit floating point, and any other depth is refused.
            if (ok && h.biBitCount != 32) {
                report +=
                    FormatC("Invalid f4f (%d-bit) format. Only 32-bit is allowed.", h.biBitCount);
                ok = false;
            }
        } else if (isHdr) {
            RawStackHeader raw{};
            // The parsed header is kept, because the image count below is taken from it and not
            // from the file names.
            ok = ReadInterfileHeader(fileName, &interfile, &raw, &h, &error) != 0;
        } else {
            // `ok` is still false here, so an unknown extension also gets the common failure text
            // below.
            report += FormatC("\nInvalid file extension(bmp, jpg, png,  tif, dcm,  f4f): %s ",
                              ext.c_str());
        }
        // Common exit for a failed reader and for a depth refused above. The specific message, if
        // there is one, already stands in the report ahead of these lines.
        if (!ok) {
            report += FormatC("\nFailed to read file header from %s ", name);
            report += FormatC("\nPossible reason: %s", FailureReason(error));
            return 0;
        }
        if (header != nullptr) *header = h;
        // Looking for the other files of a series is skipped when the caller wants none of its
        // numbers.
        if (imageCount != nullptr || firstIndex != nullptr || step != nullptr) {
            // These defaults describe a single file: one image, first index 0, step 0.
            int32_t count = 1, first = 0, spacing = 0;
            if (isHdr) {
                count = interfile.numberOfImages;
                spacing = 1;
            } else {
                int32_t blockCount = 0, blockStep = 0, blockFirst = 0;
                // Fewer than two matching files make no series, so the single-file defaults stay
                // and the block's numbers are ignored.
                if (CountSeriesFiles(fileName, &blockCount, &blockStep, &blockFirst, nullptr,
                                     nullptr, nullptr, static_cast<int8_t>(digits)) >= 2) {
                    count = blockCount;
                    first = blockFirst;
                    spacing = blockStep;
                }
            }
            if (imageCount != nullptr) *imageCount = count;
            if (firstIndex != nullptr) *firstIndex = first;
            if (step != nullptr) *step = spacing;
        }
        return 1;
    } catch (...) {
        // Exceptions are turned into report text and a 0 result, so none raised in the try block
        // reaches the caller.
        report += FormatC("\nUnknown exception caught while retrieving dataset information for %s.",
                          fileName.c_str());
        return 0;
    }
}

// Checks the arguments, settles size and stride, reads through the road for the file's kind and,
// where asked, resamples the result through the overlay. An Interfile header in the context takes
// precedence over the extension. `error` is optional and receives a code on the refusals made
// here.
int ReadImageFile(const std::string& fileName, int bytesPerPixel, void* destination, int width,
                  int height, RGBQUAD* palette, const POINT* cropOrigin, const SIZE* cropSize,
                  int* error, int stride, int imageNumber, const OverlaySetup* overlay,
                  int noOverlay, int passOn, int rgbToGrey, const ImageReadContext& context) {
    int method = GreyMethod(rgbToGrey, context.wRgbToGrayCur);
    // 16-bit output keeps its values, so a grey method is dropped. For other sizes a method needs
    // exactly one byte a pixel, and asking for it with three is an error.
    if (bytesPerPixel == 2)
        method = 0;
    else if (bytesPerPixel < 1 || bytesPerPixel > 3 || (method > 0 && bytesPerPixel != 1))
        return Fail(error, kErrorBadArguments);
    if (destination == nullptr) return Fail(error, kErrorBadArguments);
    // A crop needs both its origin and its size. One without the other is treated as no crop, and
    // with both the crop's size replaces the caller's width and height.
    if (cropOrigin != nullptr && cropSize != nullptr) {
        width = cropSize->cx;
        height = cropSize->cy;
    } else {
        cropOrigin = nullptr;
        cropSize = nullptr;
    }
    if (width <= 0 || height <= 0) return Fail(error, kErrorBadArguments);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // A stride below 1 means packed rows: 100 pixels at 2 bytes give a pitch of 200.
    const size_t pitch = stride < 1 ? rowBytes : static_cast<size_t>(stride);
    if (pitch < rowBytes)  // rows that overlap: every reader would write past them
        return Fail(error, kErrorBadArguments);
    auto* out = static_cast<uint8_t*>(destination);
    const std::string ext = GetFileExt(fileName);
    const char* name = fileName.c_str();
    int ok = 0;
    if (context.pInterfileHeader != nullptr) {
        ok = ReadInterfileImage(fileName, bytesPerPixel, out, width, height, cropOrigin, cropSize,
                                pitch, imageNumber, context, error);
    } else if (Is(ext, "bmp")) {
        ok = ReadBmpRows(fileName, out, width, height, bytesPerPixel, cropOrigin, cropSize, palette,
                         pitch, method, passOn, context, error);
    } else if (Is(ext, "jpg") || Is(ext, "png")) {
        ok = ReadJpgPngRows(fileName, out, width, height, cropOrigin, cropSize, pitch, method,
                            passOn, context, error);
    } else if (Is(ext, "tif") || Is(ext, "iif")) {
        int pictureWidth = 0, pictureHeight = 0;
        // The error code is already set by the check, so the function leaves without replacing it.
        if (!TifFitsRows(name, bytesPerPixel, cropSize, width, height, pitch, context, error,
                         pictureWidth, pictureHeight))
            return 0;
        TifShiftRecord shift{};
        ok = ReadTif(name, out, bytesPerPixel, pictureWidth, pictureHeight, palette, cropOrigin,
                     cropSize, context.thermalShift ? &shift : nullptr, error, passOn, method,
                     nullptr, 0, nullptr);
        // The picture was read packed at the caller's width, so its rows are moved apart by that
        // same row length.
        if (ok) SpreadRows(out, rowBytes, pitch, height);
    } else if (Is(ext, "dcm")) {
        const DatasetInfo* ds = context.dsInfo;
        // Only a series of single-frame files is checked here, because the reader takes its size
        // from the header built below and would not notice a mismatch.
        if (context.seriesWidth > 0 && (ds == nullptr || ds->nFrames < 2)) {
            // One file a slice: the reader would cut a larger frame down to the rows given.
            BITMAPINFOHEADER file{};
            if (!ReadDicomHeader(name, &file, nullptr, nullptr, error)) return 0;
            if (file.biWidth != context.seriesWidth || file.biHeight != context.seriesHeight)
                return Fail(error, kErrorCorruptFile);
        }
        // This header describes the output wanted, not the file: the reader is told the size and
        // the bits a pixel to deliver.
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<uint16_t>(8 * bytesPerPixel);
        int frame = 0;
        // In a multi-frame file the image number is a sequence number and must become a frame
        // index: image 14 with first 10 and step 2 is frame 2. A step of 0 or less counts as 1 to
        // keep the division valid.
        if (ds != nullptr && ds->nFrames >= 2)
            frame = (imageNumber - ds->iFirstSeq) / (ds->iSeqStep > 0 ? ds->iSeqStep : 1);
        // True when the pitch is the row length rounded up to a multiple of 4, such as 512 for 510
        // bytes. Rows that already are a multiple of 4 long count as padded too.
        const bool padded = pitch == ((rowBytes + 3) & ~size_t{3});
        if (bytesPerPixel == 1 && palette != nullptr) h.biClrUsed = 256;
        ok = ReadDicom(name, out, &h, frame, palette, padded, method, error, nullptr, nullptr,
                       cropOrigin);
    } else if (Is(ext, "f4f") && bytesPerPixel == 2 && context.fRawMax - context.fRawMin > 1e-6f) {
        ok = ReadF4fAs16(fileName, out, width, height, cropOrigin, cropSize, pitch, context, error);
    } else {
        return Fail(error, kErrorFileType);
    }
    // The overlay step works on packed rows of exactly the primary picture's size. In any other
    // case the picture is returned as read, and the result still reports success.
    if (ok && overlay != nullptr && !noOverlay && pitch == rowBytes &&
        overlay->primaryWidth == width && overlay->primaryHeight == height)
        ApplyOverlay(*overlay, out, bytesPerPixel, width, height);
    return ok;
}

// Works like ReadImageFile but takes its size from `header`, accepts samples of up to 4 bytes and
// applies no overlay. Reader error codes stay in a local variable, so the caller learns of a
// failure from the 0 result and, for some causes, from `report`.
int ReadImageData(const std::string& fileName, std::string& report, int bytesPerSample,
                  void* destination, const BITMAPINFOHEADER* header, RGBQUAD* palette,
                  const POINT* cropOrigin, const SIZE* cropSize, int stride, int passOn,
                  int rgbToGrey, int dicomFrame, const ImageReadContext& context) {
    report.clear();
    if (bytesPerSample < 1 || bytesPerSample > 4) {
        report = "Invalid number of bytes per pixel!\n";
        return 0;
    }
    // Leaves with an empty report, so a caller has to test the result and not the text.
    if (destination == nullptr || header == nullptr) return 0;
    const int method = bytesPerSample == 2 ? 0 : GreyMethod(rgbToGrey, context.wRgbToGrayCur);
    if (cropOrigin == nullptr || cropSize == nullptr) {
        cropOrigin = nullptr;
        cropSize = nullptr;
    }
    // The header's size stands for the whole picture and is replaced by the crop's size when there
    // is a crop.
    const int width = cropSize != nullptr ? cropSize->cx : header->biWidth;
    const int height = cropSize != nullptr ? cropSize->cy : header->biHeight;
    if (width <= 0 || height <= 0) return 0;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerSample);
    const size_t pitch = stride < 1 ? rowBytes : static_cast<size_t>(stride);
    // A stride shorter than a row would make rows overlap and let the last one run past the
    // caller's buffer.
    if (pitch < rowBytes) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    const std::string ext = GetFileExt(fileName);
    const char* name = fileName.c_str();
    int error = 0;
    if (Is(ext, "bmp"))
        return ReadBmpRows(fileName, out, width, height, bytesPerSample, cropOrigin, cropSize,
                           palette, pitch, method, passOn, context, &error);
    if (Is(ext, "jpg") || Is(ext, "png"))
        return ReadJpgPngRows(fileName, out, width, height, cropOrigin, cropSize, pitch, method,
                              passOn, context, &error);
    if (Is(ext, "dcm")) {
        // Works on a copy because the caller's header is constant and a crop changes the size the
        // reader must deliver.
        BITMAPINFOHEADER h = *header;
        h.biWidth = width;
        h.biHeight = height;
        return ReadDicom(name, out, &h, dicomFrame, palette, pitch == ((rowBytes + 3) & ~size_t{3}),
                         method, &error, nullptr, nullptr, cropOrigin);
    }
    if (Is(ext, "tif") || Is(ext, "iif")) {
        // A crop is read at the caller's size whatever the picture's: the header has nothing to
        // refuse unless a series size is asked, and reading it would open each file twice (a
        // series of cropped reads, as the gating curve's, spends its time opening files).
        const bool headerDecides = cropSize == nullptr || context.seriesWidth > 0;
        int pictureWidth = 0, pictureHeight = 0;
        // The order of the conditions matters: the header check, when needed, has to pass before
        // ReadTif writes anything to the destination.
        return (!headerDecides ||
                TifFitsRows(name, bytesPerSample, cropSize, header->biWidth, header->biHeight,
                            pitch, context, &error, pictureWidth, pictureHeight)) &&
               ReadTif(name, out, bytesPerSample, header->biWidth, header->biHeight, palette,
                       cropOrigin, cropSize, nullptr, &error, passOn, 0, nullptr, 0, nullptr);
    }
    // Here the 4-byte values are delivered as stored, without the mapping to 16 bits that
    // ReadImageFile applies to the same kind of file.
    if (Is(ext, "f4f") && bytesPerSample == 4) {
        try {
            RawStackHeader raw{};
            BITMAPINFOHEADER info{};
            if (!ReadRawHeader(fileName, &raw, nullptr, nullptr, nullptr, &error, &info)) return 0;
            // The size is taken from the file's own header and tested against the caller's rows
            // before the values are read straight into them.
            if (!FitsRows(info.biWidth, info.biHeight, 4, cropSize, width, height, pitch, context))
                return 0;
            if (!ReadRawStack(fileName, out, 0, 1, cropOrigin, cropSize, &error, &raw, nullptr,
                              nullptr, 0, 0))
                return 0;
            const int columns = cropSize != nullptr ? cropSize->cx : info.biWidth;
            const int rows = cropSize != nullptr ? cropSize->cy : info.biHeight;
            // The values arrive packed, so the rows are moved apart last, at 4 bytes for each
            // value.
            SpreadRows(out, static_cast<size_t>(columns) * 4, pitch, rows);
            return 1;
        } catch (...) {
            report = FormatC("Exception caught while reading from file: %s\n", name);
            return 0;
        }
    }
    // Reached by unknown extensions and also by f4f files asked for at a sample size other than 4
    // bytes.
    report = FormatC("Invalid file format: %s\n", name);
    return 0;
}
