#pragma once
// A numbered series whose every pixel is a known function of its column, row and index, written
// through the fixture library, so that tests compute the expected voxels on their own.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/dataset_fixture.h"

namespace tq::test {

// value(x, y, index): the 16-bit value of column x of bottom-up row y (8-bit formats keep its
// high byte). Returns the paths in index order; pixels are 10 micrometres.
inline std::vector<std::string> WriteValueSeries(
    const std::string& folder, FixtureFormat format, int width, int height, int count,
    const std::function<uint16_t(int, int, int)>& value) {
    DatasetFixture fixture;
    fixture.folder = folder;
    fixture.format = format;
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (int s = 0; s < count; ++s) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = value(x, y, s);
        paths.push_back(FixtureImagePath(fixture, s));
        WriteFixtureImage(paths.back(), format, pixels.data(), width, height, 10, 0, 0);
    }
    return paths;
}

}  // namespace tq::test
