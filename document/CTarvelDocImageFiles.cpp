/*
 * Gives the document's callers one way into the free image reading functions. Each wrapper hands
 * its arguments on unchanged; those that read a file add a fresh ReadContext, which carries the
 * grey conversion, raw value range, thermal shift choice, headers and dataset facts held by the
 * document. Nothing is kept between calls, so the same file can read differently once that state
 * has changed.
 */
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"

// The header and dataset pointers lead into the document and own nothing: use the context only for
// the call at hand, since replacing a header leaves its pointer dangling. A header that was not
// created is passed as null.
ImageReadContext CTarvelDoc::ReadContext() const {
    ImageReadContext context;
    context.wRgbToGrayCur = wRgbToGrayCur;
    context.pInterfileHeader = pInterfileHeader.get();
    context.pRawStackHeader = pRawStackHeader.get();
    context.fRawMin = fRawMin;
    context.fRawMax = fRawMax;
    // Both flags are needed; the shift choice alone has no effect outside engineering mode.
    context.thermalShift = bEngineeringMode && bApplyThermalShift;
    context.dsInfo = &dsInfo;
    return context;
}

int CTarvelDoc::GetFileTypeIndex(const std::string& fileName) const {
    // Without the leading :: the name would find this member again and recurse without end.
    return ::GetFileTypeIndex(fileName);
}

int CTarvelDoc::GetImageFileInfo(const std::string& fileName, std::string& report,
                                 BITMAPINFOHEADER* header, int* imageCount, int* firstIndex,
                                 int* step, RGBQUAD* palette, PrivateImageBlock* block,
                                 TifShiftRecord* tiffTags, uint16_t* tiffTagFlag, uint8_t digits,
                                 int rgbToGrey) const {
    return ::GetImageFileInfo(fileName, report, header, imageCount, firstIndex, step, palette,
                              block, tiffTags, tiffTagFlag, digits, rgbToGrey, ReadContext());
}

int CTarvelDoc::ReadImageFile(const std::string& fileName, int bytesPerPixel, void* destination,
                              int width, int height, RGBQUAD* palette, const POINT* cropOrigin,
                              const SIZE* cropSize, int* error, int stride, int imageNumber,
                              const OverlaySetup* overlay, int noOverlay, int passOn,
                              int rgbToGrey) const {
    return ::ReadImageFile(fileName, bytesPerPixel, destination, width, height, palette, cropOrigin,
                           cropSize, error, stride, imageNumber, overlay, noOverlay, passOn,
                           rgbToGrey, ReadContext());
}

int CTarvelDoc::ReadImageData(const std::string& fileName, std::string& report, int bytesPerSample,
                              void* destination, const BITMAPINFOHEADER* header, RGBQUAD* palette,
                              const POINT* cropOrigin, const SIZE* cropSize, int stride, int passOn,
                              int rgbToGrey, int dicomFrame) const {
    return ::ReadImageData(fileName, report, bytesPerSample, destination, header, palette,
                           cropOrigin, cropSize, stride, passOn, rgbToGrey, dicomFrame,
                           ReadContext());
}
