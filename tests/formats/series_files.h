#pragma once
// Small files for the tests of dataset names: only their names matter.
#include <fstream>
#include <initializer_list>
#include <string>

#include "formats/file_names.h"
#include "tests/support/temp_dir.h"

inline void Touch(const std::string& path) { std::ofstream(path) << 'x'; }

// "{folder}/{prefix}{index}.{ext}" for every index, written with the index length.
inline void TouchSeries(const tq::test::TempDir& dir, const std::string& prefix,
                        std::initializer_list<int> indices, const std::string& ext,
                        int indexLength = 4) {
    for (int index : indices)
        Touch(dir.file(prefix + MakeDigitPattern(index, indexLength, false) + '.' + ext));
}
