#pragma once
// Writing one slice of a registered series by its extension: 16-bit TIFF, 8-bit BMP with a grey
// palette, or 8-bit JPG / PNG at quality 100; pixel sizes in micrometres, rows bottom-up and
// packed. The grey range goes with the file only when present.
#include <string>

#include "registration3d/engine/reg_save_pixels.h"

bool WriteRegSlice(const std::string& path, const std::string& extension, const void* pixels,
                   int width, int height, float pixelUmX, float pixelUmY,
                   const RegGreyRange& range);
