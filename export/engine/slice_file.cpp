#include "export/engine/slice_file.h"

#include "formats/bmp_file.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"

bool WriteSliceFile(const SliceFileFormat& f, const std::string& name, const void* pixels) {
    // The BMP writer stamps the block it is given: each file stamps a copy of its own, so that
    // files written at once share nothing they write.
    PrivateImageBlock block = f.block;
    PrivateImageBlock* const own = f.hasBlock ? &block : nullptr;
    const float p = f.pixelSize;
    int error = 0;
    switch (f.format) {
    case 0:
        if (f.samples == 3)
            return SaveBmp(name.c_str(), pixels, f.width, f.height, p, p, 0, nullptr, own, &error,
                           0, 0, 3, 0, 0) != 0;
        return SaveBmp(name.c_str(), pixels, f.width, f.height, p, p, 256,
                       f.hasPalette ? f.palette.data() : nullptr, own, &error, 0, 0, 1, 0, 0) != 0;
    case 1:
        return WriteTif(name.c_str(), pixels, 2, f.width, f.height, p, p, 0, nullptr, own, nullptr,
                        &error, nullptr, 0, 0, 0, nullptr) != 0;
    default:
        return WriteJpgPng(name.c_str(), 100, 1, pixels, f.width, f.height, p, p, &error, own, 0,
                           0) != 0;
    }
}
