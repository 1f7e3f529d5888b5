// Curve files in both layouts: the description and the rows of the first blocks.
#include <cstdint>
#include <memory>
#include <string>

#include "formats/curve_file.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.csv", data, size);
    for (int block = 0; block < 3; ++block) {
        int rows = 0, curves = 0;
        float factor1 = 0, factor2 = 0;
        std::string comment;
        if (!ReadCurveFileF(path.c_str(), &rows, &curves, block, &factor1, &factor2, &comment))
            break;
        if (rows < 0 || rows > (1 << 20)) continue;
        // Each column exactly as long as the description says and never null (also for no
        // rows), so that the sanitizer sees a row written past it.
        std::unique_ptr<float[]> columns[9];
        float* c[9];
        for (int i = 0; i < 9; ++i)
            c[i] = (columns[i] = std::make_unique<float[]>(static_cast<size_t>(rows))).get();
        ReadCurveFile(path.c_str(), block, rows, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                      c[8]);
    }
    return 0;
}
