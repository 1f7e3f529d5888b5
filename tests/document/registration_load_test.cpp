// The registration volume loaded by the document from a real series, under its progress window,
// with the document fields the load sets.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/registration_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

uint16_t Grey16(int x, int y, int s) { return static_cast<uint16_t>(x * 300 + y * 17 + s * 500); }

uint64_t TwoSlicesOfMemory() { return 400; }

// The shared records with 16-bit data, a memory output and the window 1000 to 3000.
struct Records : tq::test::RegistrationRecords {
    std::vector<uint8_t> out = std::vector<uint8_t>(16 * 12 * 8);

    Records() {
        global.bytesPerPixel = 2;
        img3D.memoryOutput = out.data();
        img3D.windowLow = 1000;
        img3D.windowHigh = 3000;
    }
};

// A 16-bit series whose numbers start at 5 loads into an 8-bit volume through the volume's
// window, in fills of two slices; the document records the series and the load window.
TEST(DocumentRegistrationLoad, SeriesIntoAnEightBitVolume) {
    tq::test::TempDir dir;
    const auto written =
        tq::test::WriteValueSeries(dir.file("tif"), FixtureFormat::Tif16, 16, 12, 8, Grey16);
    std::vector<std::string> files;
    for (int s = 7; s >= 0; --s) {
        files.insert(files.begin(), FindSeriesFile(written[s], s + 5, 4));
        std::filesystem::rename(written[s], files.front());
    }
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    doc.pInterfileHeader = std::make_unique<InterfileHeader>();
    Records r;
    std::string message;
    ASSERT_EQ(CTarvelDoc::LoadFromDisk(&doc, files[2], r.ds, r.img3D, message, 0, 1, 0, nullptr, 0,
                                       0, TwoSlicesOfMemory),
              1)
        << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(doc.pInterfileHeader, nullptr);
    EXPECT_EQ(doc.nIndexLength, 4);
    EXPECT_EQ(doc.nSeqImages, 8);
    EXPECT_EQ(doc.iSeqFirst, 5);
    EXPECT_EQ(doc.iSeqStep, 1);
    EXPECT_EQ(doc.imgHeader.biBitCount, 16);
    EXPECT_EQ(doc.fRawMin, 1000);
    EXPECT_EQ(doc.fRawMax, 3000);
    ASSERT_NE(r.img3D.histogram, nullptr);
    float counted = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const int v = Grey16(x, y, z);
                const int expected = v <= 1000   ? 0
                                     : v >= 3000 ? 255
                                                 : int((v - 1000) * 255.0 / 2000 + 0.5);
                ASSERT_EQ(r.out[(z * 12 + y) * 16 + x], expected) << x << " " << y << " " << z;
                counted += expected != 0;
            }
    float histogramTotal = 0;
    for (int k = 0; k < 256; ++k) histogramTotal += r.img3D.histogram[k];
    EXPECT_EQ(histogramTotal, counted);
}

// The checks come after the head text; a series that cannot be read replaces it.
TEST(DocumentRegistrationLoad, Failures) {
    CTarvelDoc doc;
    Records r;
    std::string message;
    r.ds.iTotalSeq = 500;
    r.global.NrSlice = 499;
    EXPECT_EQ(CTarvelDoc::LoadFromDisk(&doc, "/nowhere/scan0000.tif", r.ds, r.img3D, message, 0, 0,
                                       0, nullptr, 0, 0),
              0);
    EXPECT_EQ(message,
              "Failed in LoadFromDisk(): \n  Inconsistent input (dsInfoOrig.iTotalSeq != "
              "img3D.pImgDscpGlobal->NrSlice)!");
    r.ds.iTotalSeq = 499;
    EXPECT_EQ(CTarvelDoc::LoadFromDisk(&doc, "/nowhere/scan0000.tif", r.ds, r.img3D, message, 0, 0,
                                       0, nullptr, 0, 0),
              0);
    EXPECT_EQ(message, "Failed to retrieve dataset info for /nowhere/scan0000.tif");
}

}  // namespace
