#pragma once
// The three image windows of the view checked against a series of 8-bit BMP files read straight
// from their bytes, independently of the program's readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/engine/matrix_mapping.h"
#include "shell/CTarvelView.h"

namespace tq::test {

// The 8-bit pixels of a BMP file: rows as stored, the bottom first.
inline std::vector<uint8_t> BmpRows(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    EXPECT_GT(file.size(), 14u);
    const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | uint32_t(file[13]) << 24;
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    std::vector<uint8_t> rows(size_t(width) * height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            rows[size_t(r) * width + x] = file.at(offset + r * stride + x);
    return rows;
}

inline uint8_t DibBit(CImageWinEx& w, int column, int row) {
    return w.dib.GetBits()[size_t(row) * w.dib.GetBytesPerLine() + size_t(column)];
}

// The three windows show the planes through (x, y, z) of slices `width` x `height` as the files
// hold them: the transaxial plane is slice z, the coronal one row y of every slice, the sagittal
// one (transposed) column x.
inline void ExpectPlanesThrough(CTarvelView& view, const std::vector<std::vector<uint8_t>>& slices,
                                int width, int height, int x, int y, int z) {
    CImageWinEx& t = *view.Window(kWinTransaxial);
    CImageWinEx& c = *view.Window(kWinCoronal);
    CImageWinEx& s = *view.Window(kWinSagittal);
    ASSERT_NE(t.dib.GetBits(), nullptr);
    ASSERT_NE(c.dib.GetBits(), nullptr);
    ASSERT_NE(s.dib.GetBits(), nullptr);
    for (int r = 0; r < height; ++r)
        for (int i = 0; i < width; ++i)
            ASSERT_EQ(DibBit(t, i, r), slices[z][size_t(r) * width + i]) << i << "," << r;
    for (int k = 0; k < int(slices.size()); ++k) {
        for (int i = 0; i < width; ++i)
            ASSERT_EQ(DibBit(c, i, k), slices[k][size_t(y) * width + i]) << i << "," << k;
        for (int r = 0; r < height; ++r)
            ASSERT_EQ(DibBit(s, k, r), slices[k][size_t(r) * width + x]) << k << "," << r;
    }
}

// The client points of two image points of a window.
inline void ClientPointsOf(CImageWinEx& window, POINT from, POINT to, POINT& start, POINT& end) {
    RECT rect{};
    SIZE size{};
    ASSERT_TRUE(window.GetImageRect(&rect));
    ASSERT_TRUE(window.GetImageSize(&size));
    ASSERT_TRUE(MatrixToClient(&from, &start, &rect, &size));
    ASSERT_TRUE(MatrixToClient(&to, &end, &rect, &size));
}

// A person's left drag in an image window from one image point to another, as the planes are
// moved.
inline void DragInImage(CImageWinEx& window, POINT from, POINT to) {
    POINT start{}, end{};
    ClientPointsOf(window, from, to, start, end);
    if (testing::Test::HasFatalFailure()) return;
    window.OnLButtonDown(MK_LBUTTON, start);
    window.OnMouseMove(MK_LBUTTON, end);
    window.OnLButtonUp(0, end);
}

}  // namespace tq::test
