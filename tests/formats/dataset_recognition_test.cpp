/*
 * Builds small datasets on disk and checks what kind the analysis recognises, which counts it
 * reports and which text it leaves for the user. The fixture describes a dataset, the fixture
 * tools write it, and the analysis gets the path of one of its files and fills an info record, an
 * acquisition record and, on request, a reconstruction record. A table covers the kinds, and
 * separate tests cover details such as frames, calibration and log lookup. Asking for the
 * reconstruction record changes the outcome, since cross-sections without one then get a kind of
 * their own.
 */
#include "formats/dataset_recognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "formats/interfile_header.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

namespace fs = std::filesystem;

// Coverage is count times step, which decides between complete and incomplete: the callers' 12
// images at 15 degrees reach 180. No log is written unless the caller sets `scanLog`.
DatasetFixture Projections(const std::string& folder, const std::string& prefix, int count,
                           float step) {
    DatasetFixture f;
    f.folder = folder;
    f.prefix = prefix;
    f.format = FixtureFormat::Tif16;
    f.width = f.height = 8;
    f.count = count;
    f.projections = true;
    f.rotationStep = step;
    return f;
}

// Leaves the projection flag and the rotation step at their defaults, so the files are plain
// images that the analysis has to take for slices.
DatasetFixture Slices(const std::string& folder, const std::string& prefix, FixtureFormat format,
                      int count) {
    DatasetFixture f;
    f.folder = folder;
    f.prefix = prefix;
    f.format = format;
    f.width = f.height = 8;
    f.count = count;
    return f;
}

// Binary mode keeps the "\r\n" in the test texts as written on platforms that translate line ends.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The name is copied without a length check, so it must fit `rec.program`. A failing ASSERT leaves
// only this helper; the calling test goes on.
void WriteReconLog(const std::string& path, const char* program) {
    RecInfo rec{};
    std::strcpy(rec.program, program);
    ASSERT_TRUE(WriteReconInfo(path.c_str(), rec, nullptr, 1, 0));
}

struct Result {
    int ok = 0;
    DatasetInfo info{};
    std::string report;
    AcqInfo acq{};
    RecInfo rec{};
};

// Runs the analysis on records that hold leftovers: the info is filled with 0x5A bytes and the
// report with text. A checked field that the analysis forgets to set therefore shows up as a wrong
// value, and a report that isn't cleared fails the comparisons with "". Without `withRec` a null
// pointer is passed, which means that no reconstruction record is asked for.
Result Analyse(const std::string& path, bool full = true, bool withRec = false) {
    Result r;
    std::memset(&r.info, 0x5A, sizeof r.info);
    r.report = "left over";
    r.ok = AnalyseDataset(path, &r.info, r.report, full, &r.acq, withRec ? &r.rec : nullptr,
                          nullptr, 4, 1);
    return r;
}

struct KindCase {
    const char* name;
    // Writes the dataset into the folder; returns the file analysed.
    std::function<std::string(const std::string&)> make;
    DatasetKind kind;
    // The length of the unbroken run of indices around the analysed file, while `filesFound`
    // counts the members outside that run too. They differ as soon as an index is missing.
    int32_t totalSeq;
    int32_t filesFound;
    int16_t parts;
    const char* message;  // a text the report must hold; empty: the report stays empty
    // Comes last and has a default, so the table rows that don't ask for a reconstruction record
    // can leave it out.
    bool withRec = false;
};

std::string First(const DatasetFixture& f) { return WriteDataset(f).front(); }

// Each row pairs a folder layout with the result it must give. Neighbouring rows often differ in
// one property, such as the log, the step or the stamp in the name, so a failing row points to the
// rule that broke.
const KindCase kKinds[] = {
    {"projections with log",
     [](const std::string& d) {
         // 180 images at 1 degree cover exactly 180 degrees, the amount that counts as complete.
         auto f = Projections(d, "scan", 180, 1.0f);
         f.scanLog = true;
         return First(f);
     },
     DatasetKind::ShadowImages, 180, 180, 1, ""},
    {"projections short of 180 degrees",
     [](const std::string& d) {
         // The same count with a smaller step covers 180 x 0.9 = 162 degrees, which turns the kind
         // into incomplete and puts the sum into the report.
         auto f = Projections(d, "scan", 180, 0.9f);
         f.scanLog = true;
         return First(f);
     },
     DatasetKind::ShadowImagesIncomplete, 180, 180, 1,
     "Incomplete: too small angular coverage. 180 x 0.900000 = 162.000deg. \n"},
    {"projections without log",
     [](const std::string& d) { return First(Projections(d, "scan", 12, 15.0f)); },
     DatasetKind::ShadowImagesNoLog, 12, 12, 1,
     "\nEither no log file or the log file is invalid.\n"},
    {"projections with only the enciphered log",
     [](const std::string& d) {
         WriteText(d + "/scan.enc", "x");
         return First(Projections(d, "scan", 12, 15.0f));
     },
     DatasetKind::ShadowImagesEncLog, 12, 12, 1, "\nFailed to open the log file."},
    {"incomplete projections with the enciphered log",
     [](const std::string& d) {
         WriteText(d + "/scan.enc", "x");
         auto f = Projections(d, "scan", 0, 15.0f);
         // Index 5 is missing. The file analysed is the first one, so its run is 0 to 4 with 5
         // members, while 9 files are found in all. The enciphered log does not help a series with
         // a gap, which falls back to the kind without log.
         f.indices = {0, 1, 2, 3, 4, 6, 7, 8, 9};
         return First(f);
     },
     DatasetKind::ShadowImagesNoLog, 5, 9, 1,
     "\nEncrypted file found. But it is not a complete projection dataset.\n"},
    {"part of an oversize scan",
     [](const std::string& d) {
         // This stamp has no closing tilde, and the log is written for the stamped name itself.
         // The next two cases close the stamp and use a log without it, which leads to other
         // kinds.
         auto f = Projections(d, "scan~01", 12, 15.0f);
         f.scanLog = true;
         return First(f);
     },
     DatasetKind::ShadowImagesOversizePart, 12, 12, 1, ""},
    {"listmode parts share the log without stamp",
     [](const std::string& d) {
         // The second part has to exist before the analysis, as it makes the part count 2. The
         // path returned belongs to part 0000, so the other part is found from its name.
         WriteDataset(Projections(d, "scan~0001~", 12, 15.0f));
         WriteFixtureScanLog(d + "/scan.log", 15.0f, 10, 8, 8, false);
         return First(Projections(d, "scan~0000~", 12, 15.0f));
     },
     DatasetKind::ShadowImagesListmode, 12, 12, 2, ""},
    {"phase steps share the log without stamp",
     [](const std::string& d) {
         // The stamp has two digits here against four in the listmode case, and that tells the two
         // kinds apart: both have a log under the bare name "scan".
         WriteFixtureScanLog(d + "/scan.log", 15.0f, 10, 8, 8, false);
         return First(Projections(d, "scan~01~", 12, 15.0f));
     },
     DatasetKind::ShadowImagesPhaseStep, 12, 12, 1, ""},
    {"contiguous cross-sections",
     [](const std::string& d) { return First(Slices(d, "scan_rec", FixtureFormat::Bmp8, 10)); },
     DatasetKind::CrossSections, 10, 10, 1, ""},
    {"cross-sections with a member outside the block",
     [](const std::string& d) {
         // Indices 0 to 99 form the block and 200 lies outside it, hence 100 in the run and 101
         // found. The path analysed must be inside the block, because the run is measured around
         // it.
         auto f = Slices(d, "scan_rec", FixtureFormat::Bmp8, 0);
         for (int i = 0; i < 100; ++i) f.indices.push_back(i);
         f.indices.push_back(200);
         f.width = f.height = 4;
         WriteDataset(f);
         return FixtureImagePath(f, 50);
     },
     DatasetKind::CrossSectionsCorrupted, 100, 101, 1,
     "Might be corrupted: more files found outside of the continous block: [0, 100), step 1 \n"},
    {"the same without any reconstruction record",
     [](const std::string& d) {
         auto f = Slices(d, "scan_rec", FixtureFormat::Bmp8, 0);
         // The run is 0 to 3 and 9 stands alone, giving 4 and 5. This row also asks for the
         // reconstruction record, and as none exists the kind is the one for corrupted slices
         // without a record.
         f.indices = {0, 1, 2, 3, 9};
         WriteDataset(f);
         return FixtureImagePath(f, 2);
     },
     DatasetKind::CrossSectionsCorruptedNoRecord, 4, 5, 1, "[0, 4), step 1", true},
    {"cross-sections with time bins",
     [](const std::string& d) {
         // All six files carry the same stamp, yet 3 parts are expected, so the number comes from
         // the stamp and not from counting files.
         return First(Slices(d, "scan~#0203~_rec", FixtureFormat::Tif8, 6));
     },
     DatasetKind::CrossSectionsTimeBins, 6, 6, 3, ""},
    {"cross-sections with a reconstruction record",
     [](const std::string& d) {
         auto f = Slices(d, "scan_rec", FixtureFormat::Tif16, 6);
         // Both flags are needed for a plain result here: the next case keeps the scan log, drops
         // the reconstruction, and ends as cross-sections without a record.
         f.reconstruction = f.scanLog = true;
         return First(f);
     },
     DatasetKind::CrossSections, 6, 6, 1, "", true},
    {"cross-sections without reconstruction record",
     [](const std::string& d) {
         auto f = Slices(d, "scan_rec", FixtureFormat::Png8, 6);
         f.scanLog = true;
         return First(f);
     },
     DatasetKind::CrossSectionsNoRecord, 6, 6, 1, "", true},
    {"single image without index",
     [](const std::string& d) {
         auto f = Slices(d, "single", FixtureFormat::Bmp8, 1);
         // With no digits in the name there is no series to search, which shows as a run of 0 and
         // a found count of -1. Code that uses these counts must allow for the negative value.
         f.indexLength = 0;
         return First(f);
     },
     DatasetKind::CrossSections, 0, -1, 1, ""},
    {"numbered DICOM slices",
     [](const std::string& d) { return First(Slices(d, "ct", FixtureFormat::Dicom16, 5)); },
     DatasetKind::CrossSections, 5, 5, 1, ""},
    {"colour BMP series",
     [](const std::string& d) {
         // A scan log beside a 24-bit BMP does not make it grey, unlike the JPG case further down.
         // The part count stays 0 for colour images.
         auto f = Slices(d, "photo", FixtureFormat::Bmp24, 3);
         f.scanLog = true;
         return First(f);
     },
     DatasetKind::ColourRgb, 3, 3, 0, ""},
};

class DatasetKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(DatasetKinds, RecognisedFromFilesOnDisk) {
    const KindCase& c = GetParam();
    tq::test::TempDir dir;
    // The files have to be written before the analysis, and `dir` must outlive it, since the
    // folder goes away with the object.
    const std::string path = c.make(dir.path().string());
    const Result r = Analyse(path, true, c.withRec);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.info.iType, c.kind);
    EXPECT_EQ(r.info.iTotalSeq, c.totalSeq);
    EXPECT_EQ(r.info.iFilesFound, c.filesFound);
    EXPECT_EQ(r.info.nParts, c.parts);
    EXPECT_EQ(r.info.i3DRefused, 0);
    // An empty message is a strict check: the report has to be empty, not just free of a known
    // text.
    if (*c.message)
        EXPECT_NE(r.report.find(c.message), std::string::npos) << r.report;
    else
        EXPECT_EQ(r.report, "");
}

INSTANTIATE_TEST_SUITE_P(Table, DatasetKinds, ::testing::ValuesIn(kKinds), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, so "projections with
    // log" becomes "projections_with_log". The results must also stay unique, so two rows must not
    // differ in punctuation alone. The cast is needed because isalnum is undefined for negative
    // char values.
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(AnalyseDataset, ProjectionsFillTheAcquisitionRecordAndTheBlock) {
    tq::test::TempDir dir;
    auto f = Projections(dir.path().string(), "scan", 36, 5.0f);
    f.scanLog = true;
    // The analysis starts from the fourth file, and the block must still begin at 0 and end at 35:
    // the result describes the series, not the file it was started from. 36 images at 5 degrees
    // make the full 180.
    const Result r = Analyse(WriteDataset(f)[3]);
    EXPECT_EQ(r.info.iType, DatasetKind::ShadowImages);
    EXPECT_EQ(r.info.iFirstSeq, 0);
    EXPECT_EQ(r.info.iSeqStep, 1);
    EXPECT_EQ(r.info.iFirstFound, 0);
    EXPECT_EQ(r.info.iLastFound, 35);
    EXPECT_FLOAT_EQ(r.acq.rotationStep, 5.0f);
    EXPECT_STREQ(r.acq.configFile, "scan.log");
    EXPECT_EQ(r.info.fSliceRatio, 0.0f);
}

TEST(AnalyseDataset, WithoutTheFullAnalysisStopsAfterCounting) {
    tq::test::TempDir dir;
    auto f = Projections(dir.path().string(), "scan", 4, 45.0f);
    const auto paths = WriteDataset(f);
    // Without the full analysis the files are counted but the kind stays open, and no report on
    // the missing log is made. Callers must not read the kind or the part count from such a run.
    Result r = Analyse(paths[0], false);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.info.iType, DatasetKind::NotDetermined);
    EXPECT_EQ(r.info.iTotalSeq, 4);
    EXPECT_EQ(r.info.nParts, 0);
    EXPECT_EQ(r.report, "");

    // A lone file is the exception: it gets a kind even without the full analysis. The prefix
    // differs from "scan", so the four projections in the same folder don't count as its members.
    auto single = Slices(dir.path().string(), "one", FixtureFormat::Bmp8, 1);
    r = Analyse(WriteDataset(single)[0], false);
    EXPECT_EQ(r.info.iType, DatasetKind::SingleImage);
    EXPECT_EQ(r.info.iFilesFound, 1);
}

TEST(AnalyseDataset, RefusalsAndUnreadableHeaders) {
    tq::test::TempDir dir;
    // The file doesn't exist, and the analysis fails without a message, while the two failures
    // below explain themselves in the report.
    Result r = Analyse(dir.file("missing0000.bmp"));
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.report, "");

    WriteText(dir.file("volume0000.raw"), std::string(64, 'x'));
    r = Analyse(dir.file("volume0000.raw"));
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.report, "\nInvalid file extension: raw. ");

    // Each extension leads to a different header reader, and all have to refuse the same text. It
    // starts with "BM", the signature of a BMP file, so the BMP reader can't stop at the signature
    // but has to check further.
    for (const char* name :
         {"cut0000.bmp", "cut0000.tif", "cut0000.png", "cut0000.dcm", "cut0000.f4f", "cut.hdr"}) {
        WriteText(dir.file(name), "BM not really an image");
        r = Analyse(dir.file(name));
        EXPECT_EQ(r.ok, 0) << name;
        // Searching backwards from position 0 tests whether the report starts with this text. The
        // reason that follows is left open, as it comes from the reader of the format.
        EXPECT_EQ(
            r.report.rfind(
                "\nFailed to read file header in " + dir.file(name) + ". \nPossible reason: ", 0),
            0u)
            << r.report;
    }
}

TEST(AnalyseDataset, FramesOfOneDicomFileFormTheSeries) {
    tq::test::TempDir dir;
    auto f = Slices(dir.path().string(), "stack", FixtureFormat::Dicom16, 0);
    // One file with 50 frames takes the place of 50 files, so the frames supply the counts.
    f.dicomFrames = 50;
    f.sliceRatio = 2.6f;
    f.width = f.height = 4;
    const Result r = Analyse(WriteDataset(f)[0]);
    EXPECT_EQ(r.ok, 1);
    // The slice distance of 2.6 pixels is rounded to a step of 3, and the ratio keeps the
    // remainder as 2.6 / 3, about 0.867. The last index is 49 x 3 = 147, so step times ratio gives
    // the true distance again.
    EXPECT_EQ(r.info.iSeqStep, 3);
    EXPECT_EQ(r.info.iTotalSeq, 50);
    EXPECT_EQ(r.info.iFilesFound, 50);
    EXPECT_EQ(r.info.nFrames, 50);
    EXPECT_EQ(r.info.iLastFound, 147);
    EXPECT_NEAR(r.info.fSliceRatio, 2.6f / 3, 1e-4);
}

TEST(AnalyseDataset, JpgIsGreyWhenCalibratedOrBesideAScanLog) {
    tq::test::TempDir dir;
    const std::string colour =
        std::string(TARVEL_SOURCE_DIR) + "/tests/formats/image_fixtures/pil_rgb.jpg";
    fs::copy_file(colour, dir.file("photo0000.jpg"));
    // This check has to run before the log is written. The same file changes its kind below just
    // because a log with its prefix appears, even one with an empty section.
    EXPECT_EQ(Analyse(dir.file("photo0000.jpg")).info.iType, DatasetKind::ColourRgb);
    WriteText(dir.file("photo.log"), "[System]\r\n");
    EXPECT_NE(Analyse(dir.file("photo0000.jpg")).info.iType, DatasetKind::ColourRgb);

    // A range of grey values stored in the image also makes a JPG grey, here with no log in the
    // folder. It is then a slice series whose reconstruction record was asked for and not found.
    auto calibrated = Slices(dir.path().string(), "grey", FixtureFormat::Jpg8, 2);
    calibrated.rangeLow = 0;
    calibrated.rangeHigh = 1000;
    EXPECT_EQ(Analyse(WriteDataset(calibrated)[0], true, true).info.iType,
              DatasetKind::CrossSectionsNoRecord);
}

TEST(AnalyseDataset, CalibrationRangeSetsTheHounsfieldScale) {
    tq::test::TempDir dir;
    // The slope is the range divided by the highest grey value: 1000 / 255, about 3.92, for 8 bits
    // and 1000 / 65535, about 0.0153, for 16 bits. The range starts at 0, so the intercept is 0.
    for (auto [format, slope] : {std::pair{FixtureFormat::Bmp8, 1000.0f / 255},
                                 std::pair{FixtureFormat::Tif16, 1000.0f / 65535}}) {
        // The extension goes into the prefix, which keeps the two series in the one folder apart.
        auto f = Slices(dir.path().string(), std::string("cal") + FixtureExtension(format) + "_rec",
                        format, 3);
        f.rangeLow = 0;
        f.rangeHigh = 1000;
        const Result r = Analyse(WriteDataset(f)[0], true, true);
        EXPECT_NEAR(r.rec.huSlope, slope, 1e-4);
        EXPECT_EQ(r.rec.huIntercept, 0.0f);
    }
}

TEST(AnalyseDataset, ConvertedSlicesTakeTheRecordOfTheirParentLog) {
    tq::test::TempDir dir;
    auto f = Slices(dir.path().string(), "scan_cs", FixtureFormat::Tif8, 4);
    f.scanLog = true;  // acquisition only, no reconstruction section
    const std::string first = WriteDataset(f)[0];
    // The slices are named "scan_cs", and the parent log drops that ending. The acquisition data
    // still comes from "scan_cs.log", so one analysis draws on two logs, one for each record.
    WriteFixtureScanLog(dir.file("scan.log"), 0.5f, 10, 8, 8, false);
    WriteReconLog(dir.file("scan.log"), "kes_trix");
    Result r = Analyse(first, true, true);
    EXPECT_EQ(r.info.iType, DatasetKind::CrossSections);
    EXPECT_STREQ(r.rec.program, "kes_trix");
    EXPECT_STREQ(r.acq.configFile, "scan_cs.log");

    // Not every program name in the parent log is accepted: with this one the record is refused,
    // and its fields must be left empty rather than half filled.
    WriteReconLog(dir.file("scan.log"), "OtherRecon");
    r = Analyse(first, true, true);
    EXPECT_EQ(r.info.iType, DatasetKind::CrossSectionsNoRecord);
    EXPECT_STREQ(r.rec.program, "");
}

TEST(AnalyseDataset, ReconstructionTextFileAndOldLogBesideCrossSections) {
    tq::test::TempDir dir;
    const std::string data = std::string(TARVEL_SOURCE_DIR) + "/tests/formats/data/";
    // The folder has no slice.log, so both records must come from the text files that share the
    // prefix: one for the reconstruction and one in the old layout for the acquisition.
    fs::copy_file(data + "sample_rec.txt", dir.file("slice_rec.txt"));
    fs::copy_file(data + "old_layout_a_par.txt", dir.file("slice_par.txt"));
    const Result r = Analyse(
        WriteDataset(Slices(dir.path().string(), "slice", FixtureFormat::Bmp8, 3))[0], true, true);
    EXPECT_EQ(r.info.iType, DatasetKind::CrossSections);
    EXPECT_STRNE(r.rec.program, "");
    EXPECT_GT(r.acq.rotationStep, 0.0f);
}

// The data file named by an Interfile header is looked for in the header's own folder only: a
// name that climbs out of it is cut to its file name.
TEST(AnalyseDataset, InterfileDataStaysInTheHeadersFolder) {
    tq::test::TempDir dir;
    const std::string inside = dir.file("inside"), outside = dir.file("outside");
    fs::create_directories(inside);
    fs::create_directories(outside);
    // This log lies where the header's data name points and would supply a reconstruction record.
    // If the analysis followed the name out of the folder, the kind below would be plain
    // cross-sections.
    WriteFixtureScanLog(outside + "/slice.log", 1.0f, 10, 8, 8, true);
    InterfileHeader h{};
    // Cut to its file name, this becomes slice0000.img in the header's folder, and the log looked
    // for is slice.log there.
    std::strcpy(h.dataFileName, "../outside/slice0000.img");
    h.multipleDataFiles = 1;
    h.processStatus = kReconstructed;
    h.bytesPerPixel = 2;
    h.width = h.height = 8;
    h.numberOfImages = 10;
    h.firstIndex = 0;
    h.indexStep = 1;
    h.pixelSizeX = h.pixelSizeY = 0.01f;
    const std::string header = inside + "/volume.hdr";
    ASSERT_TRUE(WriteInterfileHeader(header, nullptr, h, false, nullptr, 0));

    // The counts come from the header: 10 images from index 0 in steps of 1 end at 9. No image
    // file was written, hence 0 files found, and the analysis still succeeds.
    Result r = Analyse(header, true, true);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.info.iTotalSeq, 10);
    EXPECT_EQ(r.info.iLastFound, 9);
    EXPECT_EQ(r.info.iFilesFound, 0);
    EXPECT_EQ(r.info.iType, DatasetKind::CrossSectionsNoRecord);

    // The same log inside the header's folder is found and changes the kind, which shows that the
    // earlier result was due to the folder and not to the log's content.
    WriteFixtureScanLog(inside + "/slice.log", 1.0f, 10, 8, 8, true);
    r = Analyse(header, true, true);
    EXPECT_EQ(r.info.iType, DatasetKind::CrossSections);

    // With a single data file and no full analysis the header counts as one image, although it
    // still declares 10 images.
    h.multipleDataFiles = 0;
    ASSERT_TRUE(WriteInterfileHeader(header, nullptr, h, false, nullptr, 0));
    EXPECT_EQ(Analyse(header, false).info.iType, DatasetKind::SingleImage);
}

}  // namespace
