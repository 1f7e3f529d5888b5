/*
 * Writes repeatable picture series, brings a document to the state Load3D starts from, and reads
 * pictures and loaded voxels back as packed bytes. A test calls WriteLoadSeries first, then
 * PrepareLoad with one of its paths, then Load3D. VolumeSlice hides where the volume ended up, so
 * one comparison serves both memory and the page store.
 */
#include "tests/document/volume_load_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/MemPageView.h"
#include "formats/dataset_recognition.h"
#include "platform/c_locale.h"

namespace tq::test {

std::vector<std::string> WriteLoadSeries(const TempDir& dir, FixtureFormat format, int width,
                                         int height, int count, const std::string& prefix,
                                         uint32_t seed) {
    std::vector<std::string> paths;
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (int z = 0; z < count; ++z) {
        // The start value depends on picture number and seed alone, so each run writes the same
        // pixels. The unsigned arithmetic wraps by definition.
        uint32_t state = 2654435761u * static_cast<uint32_t>(z + 1) + seed;
        for (uint16_t& p : pixels) {
            state = state * 1664525u + 1013904223u;
            // The high half is taken because the low bits of such a generator repeat after few
            // steps.
            p = static_cast<uint16_t>(state >> 16);
        }
        paths.push_back(dir.file(prefix + FormatC("%04d.%s", z, FixtureExtension(format))));
        WriteFixtureImage(paths.back(), format, pixels.data(), width, height, 10.0f, 0, 0);
    }
    return paths;
}

void PrepareLoad(CTarvelDoc& doc, const std::string& path) {
    std::string report;
    // A failed ASSERT leaves this function only; the calling test runs on with a half-prepared
    // document.
    ASSERT_TRUE(
        AnalyseDataset(path, &doc.dsInfo, report, 1, &doc.acqInfo, &doc.recInfo, nullptr, 4, 0))
        << report;
    doc.strFilePath = path;
    doc.iFileType[1] = doc.GetFileTypeIndex(path);
    // Matches the four digits WriteLoadSeries puts in the names.
    doc.nIndexLength = 4;
    int count = 0, first = 0, step = 0;
    ASSERT_TRUE(doc.GetImageFileInfo(path, report, &doc.imgHeader, &count, &first, &step, nullptr,
                                     nullptr, nullptr, nullptr, 4, 0))
        << report;
    doc.iViewMode = kView3D;
}

std::vector<uint8_t> ReadPicture(const CTarvelDoc& doc, const std::string& path, int bytes,
                                 int width, int height) {
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * bytes);
    int error = 0;
    EXPECT_TRUE(doc.ReadImageFile(path, bytes, picture.data(), width, height, nullptr, nullptr,
                                  nullptr, &error, 0, 0, nullptr, 0, 0, 0))
        << path << " " << error;
    return picture;
}

std::vector<uint8_t> VolumeSlice(CTarvelDoc& doc, int k, int rowBytes, int rows) {
    std::vector<uint8_t> slice(static_cast<size_t>(rowBytes) * rows);
    if (doc.bImg3DInRam) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(slice.data() + static_cast<size_t>(y) * rowBytes, doc.pImg3D->Row8(k, y),
                        rowBytes);
        return slice;
    }
    return StorePage(doc.memMgr, k, rowBytes, rows);
}

std::vector<uint8_t> StorePage(MemManager& store, int k, int rowBytes, int rows) {
    std::vector<uint8_t> slice(static_cast<size_t>(rowBytes) * rows);
    MemPageView page;
    EXPECT_TRUE(page.AttachPage(&store, k, 1, 0, 0, nullptr));
    // Page rows lie store.stride bytes apart, which may be more than rowBytes, so they are copied
    // one by one.
    for (int y = 0; y < rows; ++y)
        std::memcpy(slice.data() + static_cast<size_t>(y) * rowBytes,
                    static_cast<uint8_t*>(page.viewBase) + static_cast<size_t>(y) * store.stride,
                    rowBytes);
    return slice;
}

}  // namespace tq::test
