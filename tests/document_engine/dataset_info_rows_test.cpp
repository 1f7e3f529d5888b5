// The rows of the dataset information dialog over crafted document states and records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "document/engine/dataset_info_rows.h"

namespace {

std::string Value(const std::vector<InfoRow>& rows, const std::string& key) {
    for (const InfoRow& r : rows)
        if (r.first == key) return r.second;
    return "<none>";
}

// Row order is kept, so comparing the result pins both which rows exist and where they stand in
// the dialog.
std::vector<std::string> Keys(const std::vector<InfoRow>& rows) {
    std::vector<std::string> keys;
    for (const InfoRow& r : rows) keys.push_back(r.first);
    return keys;
}

// A record with a valid date and 180 degrees in steps of 0.4. Fields not set here are zero, so the
// barcode is empty and yields no row unless a test fills it.
AcqInfo Acquisition() {
    AcqInfo a{};
    std::strcpy(a.configFile, "scan.log");
    a.rotationRange = 180;
    a.rotationStep = 0.4f;
    a.studyYear = 2024;
    a.studyMonth = 3;
    a.studyDay = 5;
    a.studyHour = 14;
    a.studyMinute = 7;
    a.studySecond = 9;
    return a;
}

TEST(DatasetInfoRows, SingleImageIn2D) {
    DocumentState doc;
    doc.iViewMode = kView2D;
    doc.dsInfo.iType = DatasetKind(5);
    doc.nCurImageWidth = 640;
    doc.nCurImageHeight = 480;
    doc.fImagePixelSizeX = 2.5f;
    doc.fImagePixelSizeY = 3;
    const auto rows = CurrentDatasetRows(doc);
    EXPECT_EQ(Keys(rows), (std::vector<std::string>{"Current viewing mode", "Dataset type",
                                                    "Image dimension", "Pixel size (original)"}));
    EXPECT_EQ(Value(rows, "Current viewing mode"), "2D");
    EXPECT_EQ(Value(rows, "Dataset type"), "Single Image");
    EXPECT_EQ(Value(rows, "Image dimension"), "640 x 480");
    EXPECT_EQ(Value(rows, "Pixel size (original)"), "2.500, 3.000 micron");
}

// One document is changed step by step, so each expectation also depends on the values set before
// it. The sizes are listed as images x width x height, each divided by its own resize factor: 400
// / 2 = 200 and 1000 / 2 = 500.
TEST(DatasetInfoRows, LoadedVolumes) {
    DocumentState doc;
    doc.iViewMode = kView3D;
    doc.bVolumeLoaded = 1;
    doc.dsInfo.iType = DatasetKind(20);
    doc.nSeqImages = 400;
    doc.nImageWidth = 1000;
    doc.nImageHeight = 1000;
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 2;
    doc.pImg3D = std::make_unique<VolumeBuffer>();
    EXPECT_EQ(Value(CurrentDatasetRows(doc), "Data loaded for 3D"),
              "Resampled 400x1000x1000->200x500x500. ");
    doc.iResizeX = doc.iResizeY = doc.iResizeZ = 1;
    // The loaded slices are compared with the page count, not with the 400 images of the sequence,
    // so 120 slices read as "120 of 300".
    doc.memMgr.pageCount = 300;
    doc.nVolSlices = 120;
    EXPECT_EQ(Value(CurrentDatasetRows(doc), "Data loaded for 3D"),
              "Incomplete(120 of 300). At original resolution. ");

    // Setting the bin counts replaces the 3D row by a 4D one. The two never stand together in this
    // state, which the last check confirms.
    doc.nBins = 4;
    doc.nImageBins = 8;
    for (int i = 0; i < 8; ++i) doc.binPartNumber[i] = static_cast<uint16_t>(i + 1);
    const auto rows = CurrentDatasetRows(doc);
    EXPECT_EQ(Value(rows, "Data loaded for 4D"),
              "4 of 8 time bins available. :  1 2 3 4 5 6 7 8. ");
    EXPECT_EQ(Keys(rows)[2], "Loading option (time bin)");
    EXPECT_EQ(Value(rows, "Data loaded for 3D"), "<none>");
}

TEST(DatasetInfoRows, KindsAndSequences) {
    DocumentState doc;
    doc.iViewMode = kView3D;
    doc.dsInfo.iType = DatasetKind(22);
    doc.dsInfo.iTotalSeq = 95;
    doc.dsInfo.iFilesFound = 100;
    doc.dsInfo.iFirstSeq = 0;
    doc.dsInfo.iSeqStep = 1;
    doc.dsInfo.iFirstFound = 0;
    doc.dsInfo.iLastFound = 99;
    auto rows = CurrentDatasetRows(doc);
    // The last index is worked out from first, step and total: 0 + (95 - 1) * 1 = 94. The row
    // below it uses the first and last index found on disk, so it ends at 99.
    EXPECT_EQ(Value(rows, "Dataset file sequence"), "95 files of 100: [0---94], step: 1");
    EXPECT_EQ(Value(rows, "Total file sequence"), "100 files found: [0---99]");
    const struct {
        int kind;
        const char* type;
        const char* sequenceKey;
    } cases[] = {{12, "Shadow images(part of an oversize scan)", "Dataset file sequence"},
                 {23, "Cross-section images(no record)", "Dataset File sequence"},
                 {40, "Color image displayed in gray (Luma", "Dataset file sequence"},
                 {11, "Unknown", nullptr}};
    doc.wRgbToGrayCur = 5;
    // The document keeps its sequence numbers through the loop, so a missing sequence row for kind
    // 11 comes from the kind alone and not from absent counts.
    for (const auto& c : cases) {
        doc.dsInfo.iType = DatasetKind(c.kind);
        rows = CurrentDatasetRows(doc);
        EXPECT_EQ(Value(rows, "Dataset type"), c.type) << c.kind;
        // The key is spelled with a capital F for kind 23, so both spellings must be tried before
        // the row counts as absent.
        const bool hasSequence = Value(rows, "Dataset file sequence") != "<none>" ||
                                 Value(rows, "Dataset File sequence") != "<none>";
        EXPECT_EQ(hasSequence, c.sequenceKey != nullptr) << c.kind;
        if (c.sequenceKey) {
            EXPECT_NE(Value(rows, c.sequenceKey), "<none>") << c.kind;
        }
    }
}

TEST(DatasetInfoRows, AcquisitionValues) {
    AcqInfo a = Acquisition();
    std::vector<InfoRow> rows;
    // A year of 1990 only turns the date into "Not found", and the remaining rows are still
    // appended. A month of 13, tested further down, stops the filling.
    a.studyYear = 1990;
    a.sourceCurrent = 8.5f;
    a.frameAveraging = 0;
    ASSERT_TRUE(AppendAcquisitionRows(a, 900, rows));
    EXPECT_EQ(Value(rows, "Time/Date"), "Not found");
    EXPECT_EQ(Value(rows, "X-ray source current"), "8.5000 uA");
    EXPECT_EQ(Value(rows, "Frame averaging"), "not found");
    EXPECT_EQ(Value(rows, "Rotation range"), "180 deg");
    EXPECT_EQ(Value(rows, "Scanner"), "Unknown");
    EXPECT_EQ(Value(rows, "Barcode"), "<none>");

    // The function appends to the rows it is given. Without clearing, Value would return the first
    // call's rows.
    rows.clear();
    a.sourceCurrent = 250;
    a.rotationStep = 0.2f;
    // A table feed marks the scan as spiral, and the range then comes from 1800 images x 0.2
    // degrees = 360. Without it the recorded 180 was shown above, although 900 x 0.4 would also
    // make 360.
    a.tableFeed = 12.345f;
    ASSERT_TRUE(AppendAcquisitionRows(a, 1800, rows));
    EXPECT_EQ(Value(rows, "X-ray source current"), "250.0 uA");
    EXPECT_EQ(Value(rows, "Rotation range"), "360 deg (Spiral scan. Table feed: 12.35 Micron)");
}

TEST(DatasetInfoRows, StudyDateIsLocalTimeAndAGarbledDateEndsTheFilling) {
    // The text is in local time, so a fixed zone makes the expected hour the same on every
    // machine. tzset makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(StudyDateText(2024, 3, 5, 14, 7, 9), "Mar 05, 2024  14:07:09");
    std::vector<InfoRow> rows;
    AcqInfo a = Acquisition();
    std::strcpy(a.barcode, "B-17");
    ASSERT_TRUE(AppendAcquisitionRows(a, 450, rows));
    EXPECT_EQ(Value(rows, "Time/Date"), "Mar 05, 2024  14:07:09");
    rows.clear();
    a.studyMonth = 13;
    EXPECT_FALSE(AppendAcquisitionRows(a, 450, rows));
    // The barcode is appended before the date is looked at, so it survives as the only row when
    // the date fails.
    EXPECT_EQ(Keys(rows), (std::vector<std::string>{"Barcode"}));
    // The variable belongs to the whole process, so it is removed again for the tests that run
    // after this one.
    unsetenv("TZ");
    tzset();
}

TEST(DatasetInfoRows, ReconstructionValues) {
    RecInfo r{};
    std::strcpy(r.configFile, "rec.log");
    r.filterCutoff = 50;
    r.huSlope = 0;
    r.resultFileType = 8;
    r.valueInversion = -1;
    auto rows = ReconstructionRows(r);
    EXPECT_EQ(Keys(rows)[0], "Reconstructed by");
    EXPECT_EQ(Value(rows, "Reconstructed by"), "Unknown(Version unknown)");
    EXPECT_EQ(Value(rows, "HU conversion"), "Not available");
    EXPECT_EQ(Value(rows, "Data format"), "16-bit TIFF(Zephon)");
    EXPECT_EQ(Value(rows, "Value inversion"), "Inverted");
    EXPECT_EQ(Value(rows, "Defect pixel mask level"), "Not applied");
    // A converter name puts a row of its own in front and changes the key of the reconstruction
    // row to "Originally reconstructed by", so code that looks rows up by key must expect both
    // forms.
    std::strcpy(r.convertedBy, "conv");
    r.huSlope = 2;
    r.huIntercept = -1000;
    rows = ReconstructionRows(r);
    EXPECT_EQ(Keys(rows)[0], "Last converted by:");
    EXPECT_EQ(Keys(rows)[1], "Originally reconstructed by");
    EXPECT_EQ(Value(rows, "HU conversion"), "HU = 2.000 * Value + (-1000.000)");
}

}  // namespace
