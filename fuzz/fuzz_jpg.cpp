// JPG through the picture decoder, with the EXIF user comment.
#include "fuzz/jpg_png_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzJpgPng("input.jpg", data, size);
}
