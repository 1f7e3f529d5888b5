// The reconstruction text report, for BMP and other images.
#include <cstdint>
#include <string>

#include "formats/recon_text_file.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input_rec.txt", data, size);
    RecInfo rec;
    int error = 0;
    GetRecinfoRectxt(path.c_str(), rec, 1, &error);
    GetRecinfoRectxt(path.c_str(), rec, 0, &error);
    return 0;
}
