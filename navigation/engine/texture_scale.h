#pragma once
// Resizing a slice picture of red, green, blue, alpha bytes to its texture size, with the box filter
// the GL utility library's image scaling uses: each output pixel averages the source area under
// it (one source pixel along an axis where the picture grows), and boxes running over an edge
// wrap to the opposite one. Separable and in fixed point, a band of output rows at a time, so
// that the three slices of a drag step are resized together on the band pool within a frame;
// the results stay within one level of the library's.
#include <cstddef>
#include <cstdint>
#include <vector>

// Source rows handed over one at a time: `fetch` writes row y (`width` pixels, four bytes
// each) to `row`. A bitmap converts each row as it is asked for, so no copy of the whole
// picture is made.
struct RgbaRows {
    void (*fetch)(const void* context, int y, uint8_t* row);
    const void* context;
    int width;
    int height;
};

class TextureScale {
public:
    TextureScale(int width, int height, int newWidth, int newHeight);

    // Output rows [first, last) of `destination` (newWidth x newHeight, four bytes a pixel, no
    // padding) from the source rows under them. Bands of one picture may run at once on
    // different threads.
    void ScaleRows(const RgbaRows& source, uint8_t* destination, int first, int last) const;

private:
    int width_, newWidth_;
    // Across: every output pixel has `columnTaps_` source offsets (of the first byte of a source
    // pixel) and shares (of 65536), zero shares filling the short ones, so the loop along a row
    // runs without branches.
    size_t columnTaps_ = 1;
    std::vector<uint32_t> columnOffset_, columnShare_;
    // Down: the source rows of output row i are rowIndex_[rowFirst_[i] .. rowFirst_[i + 1]).
    std::vector<int> rowFirst_, rowIndex_;
    std::vector<uint32_t> rowShare_;
    int rowTapsMost_ = 1;
};
