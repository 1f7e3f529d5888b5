// PNG through the picture decoder, with the calibration text.
#include "fuzz/jpg_png_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzJpgPng("input.png", data, size);
}
