/*
 * Picks an image type from the end of a file name and reads a file's header by passing the call to
 * the reader of that format. The two steps are separate: the caller supplies the type, and the
 * header reader never looks at the name itself.
 */
#include "display/engine/image_file_info.h"

#include <strings.h>

#include <cstring>

#include "formats/PrivateImageBlock.h"
#include "formats/bmp_file.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/jpg_png_file.h"
#include "formats/raw_stack.h"
#include "formats/tif_file.h"

int ImageFileTypeFromName(const char* path) {
    if (!path) return 0;
    const size_t length = std::strlen(path);
    // Names of three characters or fewer are compared whole. No dot is needed, so "scanbmp" counts
    // as a BMP.
    const char* end = length > 3 ? path + length - 3 : path;
    struct Ending {
        const char* text;
        int type;
    };
    static constexpr Ending kEndings[] = {
        {"bmp", kImageBmp}, {"TIF", kImageTif},      {"IFF", kImageTif},  {"jpg", kImageJpg},
        {"png", kImagePng}, {"f4f", kImageRawStack}, {"dcm", kImageDicom}};
    for (const Ending& e : kEndings)
        if (strcasecmp(end, e.text) == 0) return e.type;
    return 0;
}

int ReadImageFileInfo(const char* path, BITMAPINFOHEADER* info, int type) {
    if (!info) return 0;
    int error = 0;
    switch (type) {
    case kImageBmp:
        return ReadBmpHeader(path, info, nullptr, nullptr, &error);
    // This case also serves PNG files. kImagePng has no case of its own and ends in the default 0,
    // so a type taken from a "png" name must be passed on as 2.
    case kImageJpg: {
        PrivateImageBlock block{};
        int present = 0;
        const int result = ReadJpgPngHeader(path, info, &error, &block, &present);
        // The bit count is replaced only after a successful read that also reported the block as
        // present.
        if (result && present) info->biBitCount = 8;
        return result;
    }
    case kImageTif:
        return ReadTifHeader(path, 0, nullptr, nullptr, nullptr, nullptr, info, nullptr, nullptr,
                             &error, nullptr, nullptr, nullptr);
    case kImageRawStack: {
        RawStackHeader raw{};
        // A missing path is turned away before the raw reader is called.
        return path ? ReadRawHeader(path, &raw, nullptr, nullptr, nullptr, &error, info) : 0;
    }
    case kImageDicom: {
        float ratio = 0;
        int bitsStored = 0;
        return ReadDicomHeader(path, info, &ratio, &bitsStored, &error);
    }
    default:
        return 0;
    }
}
