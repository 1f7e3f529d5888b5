/*
 * Writes one slice through the TIFF, BMP or JPG/PNG writer chosen by the extension, and reduces
 * the writer's result to true or false.
 */
#include "registration3d/engine/reg_save_slices.h"

#include "formats/bmp_file.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"

bool WriteRegSlice(const std::string& path, const std::string& extension, const void* pixels,
                   int width, int height, float pixelUmX, float pixelUmY,
                   const RegGreyRange& range) {
    PrivateImageBlock block = range.Block();
    // The block is a local that lasts for this call; null stands in for it when low equals high.
    PrivateImageBlock* given = range.Present() ? &block : nullptr;
    int error = 0;
    // Here pixels must hold 16-bit samples; the other two branches take one byte per pixel.
    if (extension == "tif")
        return WriteTif(path.c_str(), pixels, 2, width, height, pixelUmX, pixelUmY, 0, nullptr,
                        given, nullptr, &error, nullptr, 0, 0, 0, nullptr) != 0;
    if (extension == "bmp")
        return SaveBmp(path.c_str(), pixels, width, height, pixelUmX, pixelUmY, 256, nullptr,
                       given, &error, 0, 0, 1, 1, 0) != 0;
    return WriteJpgPng(path.c_str(), 100, 1, pixels, width, height, pixelUmX, pixelUmY, &error,
                       given, 0, 0) != 0;
}
