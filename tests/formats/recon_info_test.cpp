/*
 * Checks how a reconstruction log, an INI-style text, turns into a RecInfo record and back.
 * ReadReconInfo fills the record from the "Reconstruction" section and then lays the latest "CS
 * image conversion N" section over it; WriteReconInfo writes the main section, and
 * WriteConversionInfo adds a conversion section from the difference between two records. Most
 * tests write a log as text, read it through the fixture and compare fields, or write a record and
 * look at the resulting keys or bytes. Conversion sections are numbered from 1 without gaps, and
 * the order of writes decides which one counts as the latest.
 */
#include "formats/recon_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/settings.h"
#include "formats/log_text.h"
#include "tests/support/temp_dir.h"

namespace {

// An absent key gives "<missing>", which tells it from a key with an empty value. Leading spaces
// of a value do not survive this route, so tests that care about them read the file's bytes.
std::string Value(const std::string& path, const char* section, const char* key) {
    char buffer[256];
    ReadIniString(path.c_str(), section, key, "<missing>", buffer, sizeof buffer);
    return buffer;
}

class ReconInfo : public testing::Test {
protected:
    // Must be declared before log, whose initializer uses it; members are initialized in
    // declaration order.
    tq::test::TempDir dir;
    std::string log = dir.file("scan_rec.log");

    // Replaces the whole log with one "Reconstruction" section holding the given lines; further
    // sections go in more, with their own headings. Error starts at 99 so that the reader has to
    // set it to 0. The checks are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    RecInfo ReadWith(const std::string& reconstruction, const std::string& more = "") {
        tq::test::WriteFileBytes(log, "[Reconstruction]\r\n" + reconstruction + more);
        RecInfo info;
        int error = 99;
        EXPECT_EQ(ReadReconInfo(log.c_str(), info, &error), 1);
        EXPECT_EQ(error, 0);
        return info;
    }
};

TEST_F(ReconInfo, NoProgramMeansNoRecord) {
    // The value "Rec" is turned down like an absent key, while "Recon" is accepted in the other
    // tests. The result is 0 with error 0, which differs from a file that cannot be read.
    for (const char* text : {"", "Reconstruction Program=Rec\r\nResult File Type=BMP\r\n"}) {
        tq::test::WriteFileBytes(log, std::string("[Reconstruction]\r\n") + text);
        RecInfo info;
        int error = 99;
        EXPECT_EQ(ReadReconInfo(log.c_str(), info, &error), 0);
        EXPECT_EQ(error, 0);
        RecInfo expected;
        std::memset(&expected, 0, sizeof expected);  // padding included, for memcmp
        std::strcpy(expected.configFile, "scan_rec.log");
        // Comparing all bytes shows that nothing but the log's name was filled in, not even the
        // result type given in the second text.
        EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
    }
    RecInfo info;
    int error = 0;
    EXPECT_EQ(ReadReconInfo(dir.file("none.log").c_str(), info, &error), 0);
    // The return value is 0 here too; only the error code separates a missing file from a log
    // without a program.
    EXPECT_EQ(error, 2);
}

TEST_F(ReconInfo, ResultTypesAndConversionRanges) {
    const std::string range =
        "Minimum for CS to Image Conversion=-0.01\r\nMaximum for CS to Image Conversion=0.05\r\n";
    // The program decides how the type is understood: "TIFF NORMALIZED" is 4 for kes_trix but
    // unknown, 0, for Recon, and BMP is 6 or 7. Letter case does not matter for either text.
    struct Case {
        const char* program;
        const char* type;
        int code;
        int inversion;
        float minimum, maximum;
    } cases[] = {
        {"kes_trix", "TIFF NORMALIZED", 4, 1, -0.01f, 0.05f},
        {"Recon", "TIFF NORMALIZED", 0, 0, 0, 0},
        {"KES_TRIX", "bmp", 6, -1, -0.01f, 0.05f},
        {"kes_trix", "tiff 16bit", 3, 1, 0, 65.535f},
        {"kes_trix", "raw", 1, 1, 0, 0},
        {"Recon", "BMP", 7, 1, -0.01f, 0.05f},
        {"Recon", "Bmp 24-Bit", 12, 1, 0, 0},
        {"Recon", "", 0, 0, 0, 0},
    };
    // The same range lines go into every log, so a row expecting other limits shows a type that
    // ignores them: "tiff 16bit" has the fixed range 0 to 65.535, and raw has none.
    for (const Case& c : cases) {
        const RecInfo info = ReadWith(std::string("Reconstruction Program=") + c.program +
                                      "\r\nResult File Type=" + c.type + "\r\n" + range);
        EXPECT_EQ(info.resultFileType, c.code) << c.program << " " << c.type;
        EXPECT_EQ(info.valueInversion, c.inversion) << c.type;
        EXPECT_FLOAT_EQ(info.conversionMinimum, c.minimum) << c.type;
        EXPECT_FLOAT_EQ(info.conversionMaximum, c.maximum) << c.type;
    }
    // The misspelt key of early programs wins when present.
    const RecInfo early = ReadWith(
        "Reconstruction Program=Recon\r\n"
        "Mininum for CS to Image Conversion=-0.02\r\n" +
        range);
    // The log also gives -0.01 under the correct spelling, so -0.02 can only come from the
    // misspelt key.
    EXPECT_FLOAT_EQ(early.conversionMinimum, -0.02f);
}

TEST_F(ReconInfo, KeysWithTheirRules) {
    // Each row is one small log and the fields it should set. Fields without a key fall back to
    // defaults, so a check may cover keys that the row does not mention.
    struct Case {
        std::string lines;
        std::function<void(const RecInfo&)> check;
    } cases[] = {
        {"Filter cutoff relative to Nyquist frequency=80\r\n",
         [](auto& i) { EXPECT_EQ(i.filterCutoff, 80); }},
        {"",
         [](auto& i) {
             // The defaults for absent keys; several differ from zero, so a zeroed record is not
             // the same as one read from an empty log.
             EXPECT_EQ(i.filterCutoff, 100);
             EXPECT_EQ(i.undersamplingFactor, 1);
             EXPECT_EQ(i.sectionStep, 1);
             EXPECT_STREQ(i.timeAndDate, "Unknown");
             EXPECT_EQ(i.algorithm, 0);
             EXPECT_STREQ(i.algorithmText, "FDK");
         }},
        // Cut to the field's 255, not wrapped to 44: above 100, so the other spelling (missing)
        // is read, and its default is taken down to 100.
        {"Filter cutoff relative to Nyquisit frequency=300\r\n",
         [](auto& i) { EXPECT_EQ(i.filterCutoff, 100); }},
        {"Reconstruction from ROI=ON\r\nROI Left (pixels)=-2147483648\r\nROI Right "
         "(pixels)=2147483647\r\n"
         "Reconstruction algorithm=OSEM\r\nOS iteration scheme (NrIter;NrSubset)=70000;-3 "
         "300;2\r\n",
         [](auto& i) {
             // Taken from the raw numbers the width would be 2147483647 + 2147483648 = 4294967295,
             // too large for a 32-bit int, yet the result must be the field's limit and not a
             // wrapped value.
             EXPECT_EQ(i.roiLeft, 0);  // numbers beyond their fields are cut to the fields' ranges
             EXPECT_EQ(i.roiWidth, 65535);
             EXPECT_EQ(i.iterations, 65535);
             EXPECT_EQ(i.subsets, 0);
             // The first pair's iterations are limited to 65535, but those of later pairs to 255,
             // so 300 is cut here.
             EXPECT_EQ(i.laterIterations[0], 255);
         }},
        {"Reconstruction from ROI=ON_ROUND\r\nROI Left (pixels)=100\r\nROI Right (pixels)=40\r\n"
         "ROI Top (pixels)=5\r\nROI Bottom (pixels)=25\r\n",
         [](auto& i) {
             EXPECT_EQ(i.roiMode, 2);
             // The edges are given in reverse, 100 and 40, and the width is their distance, 60.
             EXPECT_EQ(i.roiWidth, 60);
             EXPECT_EQ(i.roiHeight, 20);
         }},
        {"Undersampling factor=1\r\nSize Compression to 1Kx1K=ON\r\n",
         [](auto& i) {
             // The size flag can be set by its own key while the factor stays 1; the next row
             // shows that a factor above 1 sets it without that key.
             EXPECT_EQ(i.undersamplingFactor, 1);
             EXPECT_EQ(i.sizeReduced, 1);
         }},
        {"Undersampling factor=3\r\n", [](auto& i) { EXPECT_EQ(i.sizeReduced, 1); }},
        {"Use 180+=YES\r\nStarting view of 180+ reconstruction=12\r\n",
         [](auto& i) {
             EXPECT_EQ(i.use180Plus, 1);
             EXPECT_EQ(i.startingView180, 12);
         }},
        {"Smoothing=3\r\nSmoothing kernel=2 (Gaussian)\r\n",
         [](auto& i) { EXPECT_EQ(i.smoothingKernel, 2); }},
        {"Postalignment=3.5\r\nConnected Reconstruction (parts)=2\r\nPostalignment Global=-1.5\r\n",
         [](auto& i) {
             // With two connected parts the global value replaces the plain 3.5, and a flag
             // records where it came from.
             EXPECT_EQ(i.postAlignment, -1.5f);
             EXPECT_EQ(i.postAlignmentGlobal, 1);
         }},
        {"Postalignment Applied=0\r\nPostalignment=3.5\r\n",
         [](auto& i) {
             // The field has the opposite sense of the key: Applied=0 sets it to 1, and the shift
             // of 3.5 is then dropped.
             EXPECT_EQ(i.postAlignmentNotApplied, 1);
             EXPECT_EQ(i.postAlignment, 0);
         }},
        {"Reconstruction algorithm=art\r\n",
         [](auto& i) {
             EXPECT_EQ(i.algorithm, 1);
             // Iterations and subsets without a scheme line are 20 and 1, which the writer later
             // shows as " 20;1".
             EXPECT_EQ(i.iterations, 20);
             EXPECT_EQ(i.subsets, 1);
             EXPECT_EQ(i.gaussianSigmaCode, 26);
         }},
        {"Reconstruction algorithm=OSEM\r\nOSEM iteration scheme (NrIter;NrSubset)=10;4 2;1\r\n"
         "Attenuation correction=ON\r\n",
         [](auto& i) {
             // This row uses the "OSEM iteration scheme" key, an accepted alternative to "OS
             // iteration scheme". The first pair, 10;4, goes to the main fields and the rest to
             // the later arrays, where a zero follows the last pair.
             EXPECT_EQ(i.iterations, 10);
             EXPECT_EQ(i.subsets, 4);
             EXPECT_EQ(i.laterIterations[0], 2);
             EXPECT_EQ(i.laterSubsets[0], 1);
             EXPECT_EQ(i.laterIterations[1], 0);
             EXPECT_EQ(i.correctionFlags, 1);
             EXPECT_EQ(i.attenuationCorrectionLevel, 100);
         }},
        {"Reconstruction algorithm=DART(SIRT)\r\nDART grey levels=1 2 3 4 5 6 7 8 9 10 11 12 13 "
         "14 15 16 17 18 19 20\r\n",
         [](auto& i) {
             EXPECT_EQ(i.algorithm, 42);
             // Twenty levels are given, more than are checked; the sixteenth must still be right.
             EXPECT_EQ(i.dartGreyLevels[15], 16);
             EXPECT_EQ(i.artBeta, 1.0f);
         }},
        {"Reconstruction algorithm=sirt\r\n",
         [](auto& i) {
             EXPECT_EQ(i.algorithm, 22);
             EXPECT_FLOAT_EQ(i.artBetaReduction, 0.995f);
             EXPECT_EQ(i.maxAsdIterations, 30);
         }},
        {"Result File Type=TIFF HU\r\nHU Calibration=ON\r\n",
         [](auto& i) {  // not a "kes_trix" log: no such type, no calibration
             EXPECT_EQ(i.huSlope, 0);
         }},
        {"Result File Type=PNG\r\nHU Calibration=ON\r\nHU Calibration scale=2.5\r\n",
         [](auto& i) {
             // The slope may come from the "HU Calibration scale" key, and the intercept, absent
             // here, then defaults to -1000.
             EXPECT_EQ(i.huSlope, 2.5f);
             EXPECT_EQ(i.huIntercept, -1000);
         }},
    };
    for (const Case& c : cases) {
        // Names the log lines in the message of a failed check, which would otherwise point to a
        // lambda alone.
        SCOPED_TRACE(c.lines);
        c.check(ReadWith("Reconstruction Program=Recon\r\n" + c.lines));
    }
}

TEST_F(ReconInfo, LatestConversionSectionOverlaysTheRecord) {
    const std::string base =
        "Reconstruction Program=kes_trix\r\nResult File Type=TIFF NORMALIZED\r\n"
        "Minimum for CS to Image Conversion=0\r\nMaximum for CS to Image Conversion=0.1\r\n"
        "HU Calibration=ON\r\nHU Rescale Slope=2\r\nHU Rescale Intercept=-100\r\n";
    // The description decides whether a section counts. Section 3 has only "ab", which is not
    // accepted, so the sequence ends at 2 and the fuller descriptions in 4 and 6 are not reached.
    const std::string conversions =
        "[CS image conversion 1]\r\nConversion description=first\r\nImage scale modified=1\r\n"
        "Image value inversion=1\r\nMaximum for CS to Image Conversion=0.5\r\n"
        "[CS image conversion 2]\r\nConversion description=second\r\nConversion time=now\r\n"
        "Image scale modified=1\r\nImage value inversion=-1\r\n"
        "Minimum for CS to Image Conversion=-0.2\r\nMaximum for CS to Image Conversion=0.3\r\n"
        "HU calibration modified=1\r\nHU Rescale Slope=3\r\n"
        "[CS image conversion 3]\r\nConversion description=ab\r\n"
        "[CS image conversion 4]\r\nConversion description=stale fourth\r\n"
        "[CS image conversion 5]\r\nStale=1\r\n"
        "[CS image conversion 6]\r\nConversion description=kept sixth\r\n";
    RecInfo info = ReadWith(base, conversions);
    EXPECT_STREQ(info.conversionDescription, "second");
    EXPECT_STREQ(info.conversionTime, "now");
    EXPECT_STREQ(info.convertedBy, "Unknown");
    // These values are section 2's own; neither section 1's maximum of 0.5 nor the base's 0.1
    // remains.
    EXPECT_EQ(info.valueInversion, -1);
    EXPECT_FLOAT_EQ(info.conversionMinimum, -0.2f);
    EXPECT_FLOAT_EQ(info.conversionMaximum, 0.3f);
    EXPECT_EQ(info.huSlope, 3);
    // Section 2 gives a slope but no intercept. A modified calibration replaces both, so the
    // base's -100 does not stay and the missing key reads as 0.
    EXPECT_EQ(info.huIntercept, 0);

    // Only the texts change, so the two "modified" keys of the new section must be 0.
    RecInfo converted = info;
    SafeStrCopy(converted.conversionDescription, sizeof converted.conversionDescription, "third");
    SafeStrCopy(converted.conversionTime, sizeof converted.conversionTime, "later");
    SafeStrCopy(converted.convertedBy, sizeof converted.convertedBy, "Tarvel (Version: 1.0.0)");
    int error = 99;
    // The new section takes number 3, the first one free. Sections 3 to 5 are cleared beforehand:
    // filling 3 closes the gap, and a remaining section 4 would otherwise be read as the latest
    // conversion. Section 6 stays and is still unreachable, as 4 is now empty.
    ASSERT_NE(WriteConversionInfo(log.c_str(), info, converted, &error), 0);
    EXPECT_EQ(error, 0);
    const std::string text = tq::test::ReadFileBytes(log);
    EXPECT_EQ(text.find("stale fourth"), std::string::npos);
    EXPECT_EQ(text.find("Stale=1"), std::string::npos);
    EXPECT_NE(text.find("kept sixth"), std::string::npos);
    EXPECT_EQ(Value(log, "CS image conversion 3", "Conversion description"), "third");
    // The name comes from the record, where the reader stored the file name of the log without its
    // directory.
    EXPECT_EQ(Value(log, "CS image conversion 3", "Original configuration file"), "scan_rec.log");
    EXPECT_EQ(Value(log, "CS image conversion 3", "Image scale modified"), "0");
    EXPECT_EQ(Value(log, "CS image conversion 3", "HU calibration modified"), "0");
    RecInfo back;
    ASSERT_EQ(ReadReconInfo(log.c_str(), back), 1);
    EXPECT_STREQ(back.conversionDescription, "third");
    EXPECT_STREQ(back.convertedBy, "Tarvel (Version: 1.0.0)");
}

TEST_F(ReconInfo, ConversionHistoryAppendsInOrder) {
    RecInfo source{};
    SafeStrCopy(source.program, sizeof source.program, "kes_trix");
    source.resultFileType = 4;
    source.valueInversion = 1;
    source.conversionMaximum = 0.1f;
    ASSERT_NE(WriteReconInfo(log.c_str(), source, nullptr, 1, 0), 0);
    const char* descriptions[] = {"resized", "inverted", "calibrated"};
    // Advances with each step, so the change is measured against the last conversion and not
    // against the source.
    RecInfo previous = source;
    for (int k = 0; k < 3; ++k) {
        RecInfo next = previous;
        SafeStrCopy(next.conversionDescription, sizeof next.conversionDescription, descriptions[k]);
        SafeStrCopy(next.conversionTime, sizeof next.conversionTime, "t");
        // The second step changes only the inversion and the third only the slope, so each shows
        // which keys a change brings into its section.
        if (k == 1) next.valueInversion = -1;
        if (k == 2) next.huSlope = 1.5f;
        ASSERT_NE(WriteConversionInfo(log.c_str(), previous, next), 0);
        previous = next;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Value(log, ("CS image conversion " + std::to_string(k + 1)).c_str(),
                        "Conversion description"),
                  descriptions[k]);
    EXPECT_EQ(Value(log, "CS image conversion 2", "Image value inversion"), "-1");
    // A changed inversion writes the conversion range too, though the limits did not change;
    // numbers have six decimals.
    EXPECT_EQ(Value(log, "CS image conversion 2", "Minimum for CS to Image Conversion"),
              "0.000000");
    EXPECT_EQ(Value(log, "CS image conversion 3", "HU Rescale Slope"), "1.500000");
    RecInfo back;
    ASSERT_EQ(ReadReconInfo(log.c_str(), back), 1);
    EXPECT_STREQ(back.conversionDescription, "calibrated");
    // The value 1.5 is exact in binary and in six decimals, so plain equality holds after the trip
    // through text.
    EXPECT_EQ(back.huSlope, 1.5f);

    // A conversion without description fails after clearing its sections.
    RecInfo empty = previous;
    empty.conversionDescription[0] = '\0';
    int error = 0;
    EXPECT_EQ(WriteConversionInfo(log.c_str(), previous, empty, &error), 0);
    // The description marks a section as used, so a record without one could not be found again;
    // the call returns 0 with -3.
    EXPECT_EQ(error, -3);
}

TEST_F(ReconInfo, WrittenRecordReadsBackFieldByField) {
    RecInfo info;
    std::memset(&info, 0, sizeof info);  // padding included, for memcmp
    SafeStrCopy(info.program, sizeof info.program, "kes_trix");
    SafeStrCopy(info.programVersion, sizeof info.programVersion, "2.1");
    SafeStrCopy(info.timeAndDate, sizeof info.timeAndDate, "Jan 01 2024");
    SafeStrCopy(info.algorithmText, sizeof info.algorithmText, "FDK");
    // Sections 10 to 990 in steps of 2 make (990 - 10) / 2 + 1 = 491, the count expected in the
    // log below.
    info.firstSection = 10;
    info.lastSection = 990;
    info.sectionStep = 2;
    info.resultFileType = 4;
    info.valueInversion = 1;
    info.roiMode = 2;
    info.roiLeft = 10;
    info.roiTop = 20;
    info.roiWidth = 300;
    info.roiHeight = 200;
    info.roiReferenceLength = 1000;
    info.use180Plus = 1;
    info.startingView180 = 7;
    info.smoothing = 2;
    info.smoothingKernel = 1;
    info.ringArtifactCorrection = 5;
    info.drawScales = 1;
    info.postAlignment = -2.25f;
    info.objectBiggerThanFov = 1;
    // Must agree with the factor below: a factor above 1 reads back with this flag set, and a 0
    // here would break the comparison of bytes.
    info.sizeReduced = 1;
    info.undersamplingFactor = 2;
    info.beamHardening = 30;
    info.huSlope = 2.5f;
    info.huIntercept = -1000;
    info.csStaticRotation = 12.25f;
    // The comparison of bytes needs each float to survive as text. Values such as -2.25 and 0.125
    // are exact in binary, and -0.005 needs only three decimals.
    info.conversionMinimum = -0.005f;
    info.conversionMaximum = 0.125f;
    int error = 99;
    ASSERT_NE(WriteReconInfo(log.c_str(), info, &error, 1, 0), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Value(log, "Reconstruction", "Sections Count"), "491");
    // The kernel is written with its name, and the reader takes the leading number.
    EXPECT_EQ(Value(log, "Reconstruction", "Smoothing kernel"), "1 (Symmetrical boxcar)");
    // The log holds edges where the record holds a width: 10 + 300 = 310.
    EXPECT_EQ(Value(log, "Reconstruction", "ROI Right (pixels)"), "310");
    RecInfo back;
    ASSERT_EQ(ReadReconInfo(log.c_str(), back), 1);
    std::strcpy(info.configFile, "scan_rec.log");  // the reader names the log it read
    info.filterCutoff = 100;                       // not written: the reader's default
    EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
// The memcmp above says only that some byte differs; these checks name the field.
#define SAME(field) EXPECT_EQ(back.field, info.field) << #field
    SAME(firstSection);
    SAME(lastSection);
    SAME(sectionStep);
    SAME(roiMode);
    SAME(roiLeft);
    SAME(roiTop);
    SAME(roiWidth);
    SAME(roiHeight);
    SAME(roiReferenceLength);
    SAME(smoothing);
    SAME(smoothingKernel);
    SAME(postAlignment);
    SAME(undersamplingFactor);
    SAME(huSlope);
    SAME(huIntercept);
    SAME(csStaticRotation);
    SAME(conversionMinimum);
    SAME(conversionMaximum);
    SAME(valueInversion);
    SAME(resultFileType);
#undef SAME
}

// Codes alone cannot restore a name: "art" reads as code 1, and code 1 without a text is written
// as "OSEM". The writer therefore uses the text kept in the record as long as it fits the code.
// Even the unknown "Weird" comes back unchanged.
TEST_F(ReconInfo, AlgorithmsAreWrittenBackAsRead) {
    struct Case {
        const char* read;
        const char* scheme;  // "OS iteration scheme (NrIter;NrSubset)" written back
    } cases[] = {{"art", " 20;1"},
                 {"MLTR-RD", " 20;1"},
                 {"ISRA", " 20;1"},
                 {"ART-TV", " 20;1"},
                 {"SART", "<missing>"},
                 {"SIRT", "<missing>"},
                 {"DART(SART)", "<missing>"},
                 {"FDK", "<missing>"},
                 {"Weird", "<missing>"}};
    for (const Case& c : cases) {
        RecInfo info = ReadWith(std::string("Reconstruction Program=Recon\r\n"
                                            "Reconstruction algorithm=") +
                                c.read + "\r\n");
        // A second file, so that no key of the log just read can pass for one the writer wrote.
        const std::string out = dir.file("out.log");
        ASSERT_NE(WriteReconInfo(out.c_str(), info, nullptr, 1, 0), 0);
        EXPECT_EQ(Value(out, "Reconstruction", "Reconstruction algorithm"), c.read);
        // The scheme's text begins with a space, which only the file's bytes show.
        const std::string key = "OS iteration scheme (NrIter;NrSubset)=";
        const size_t at = tq::test::ReadFileBytes(out).find(key);
        // Takes the bytes from behind the equals sign up to the carriage return, leading space
        // included.
        const std::string scheme =
            at == std::string::npos
                ? "<missing>"
                : tq::test::ReadFileBytes(out).substr(
                      at + key.size(),
                      tq::test::ReadFileBytes(out).find('\r', at) - at - key.size());
        EXPECT_EQ(scheme, c.scheme);
    }
    // A record made without a name is named by its code; the ART family by its beta.
    RecInfo made{};
    struct Named {
        uint8_t code;
        float beta;
        const char* name;
    } named[] = {{1, 0, "OSEM"},  {11, 0, "MLTR"},   {41, 0, "ISRA-RD"}, {2, 0, "ART"},
                 {22, 0, "SIRT"}, {12, 1, "ART-TV"}, {0, 0, "FDK"},      {32, 0, "DART(SART)"}};
    for (const Named& n : named) {
        made.algorithm = n.code;
        made.artBeta = n.beta;
        ASSERT_NE(WriteReconInfo(log.c_str(), made, nullptr, 1, 0), 0);
        EXPECT_EQ(Value(log, "Reconstruction", "Reconstruction algorithm"), n.name);
    }
    // A name that no longer fits the code is not written.
    RecInfo changed = ReadWith("Reconstruction Program=Recon\r\nReconstruction algorithm=SART\r\n");
    // The text still says SART, which belongs to another code, so the writer must go by code 0 and
    // write FDK.
    changed.algorithm = 0;
    ASSERT_NE(WriteReconInfo(log.c_str(), changed, nullptr, 1, 0), 0);
    EXPECT_EQ(Value(log, "Reconstruction", "Reconstruction algorithm"), "FDK");
}

TEST_F(ReconInfo, WriterEdgeCases) {
    RecInfo info = ReadWith(
        "Reconstruction Program=Recon\r\nReconstruction algorithm=OSEM\r\n"
        "OS iteration scheme (NrIter;NrSubset)=10;4 2;1\r\n"
        "Undersampling factor=1\r\nSize Compression to 1Kx1K=ON\r\n");
    // A slope this small counts as no calibration: the log says OFF and leaves out the slope,
    // although an intercept is set.
    info.huSlope = 0.0005f;
    info.huIntercept = 5;
    ASSERT_NE(WriteReconInfo(log.c_str(), info, nullptr, 1, 0), 0);
    EXPECT_NE(
        tq::test::ReadFileBytes(log).find("OS iteration scheme (NrIter;NrSubset)= 10;4 2;1\r\n"),
        std::string::npos);
    EXPECT_EQ(Value(log, "Reconstruction", "Undersampling factor"), "1");
    // A reduced size with factor 1 is not written, so this flag does not survive being written and
    // read again.
    EXPECT_EQ(Value(log, "Reconstruction", "Size Compression to 1Kx1K"), "<missing>");
    EXPECT_EQ(Value(log, "Reconstruction", "HU Calibration"), "OFF");
    EXPECT_EQ(Value(log, "Reconstruction", "HU Rescale Slope"), "<missing>");

    RecInfo dart{};
    dart.algorithm = 32;
    // The count decides how many levels are written; the array itself does not show where they
    // end.
    dart.dartGreyLevelCount = 3;
    dart.dartGreyLevels[0] = 0.5f;
    dart.dartGreyLevels[1] = 1;
    dart.dartGreyLevels[2] = -2;
    // The last argument leaves out "Ring Artifact Correction"; the one before it removes the old
    // section first.
    ASSERT_NE(WriteReconInfo(log.c_str(), dart, nullptr, 1, 1), 0);
    const std::string text = tq::test::ReadFileBytes(log);
    EXPECT_NE(text.find("DART grey levels=0.500000 1.000000 -2.000000 \r\n"), std::string::npos);
    EXPECT_EQ(text.find("Ring Artifact Correction"), std::string::npos);  // left out

    // Without the remove flag, the other keys of the section stay.
    tq::test::WriteFileBytes(log, "[Reconstruction]\r\nForeign=kept\r\n[Other]\r\nx=1\r\n");
    ASSERT_NE(WriteReconInfo(log.c_str(), dart, nullptr, 0, 1), 0);
    EXPECT_EQ(Value(log, "Reconstruction", "Foreign"), "kept");
    EXPECT_EQ(Value(log, "Other", "x"), "1");
    int error = 0;
    // The directory "no" does not exist, and the writer does not create it.
    EXPECT_EQ(WriteReconInfo(dir.file("no/dir.log").c_str(), dart, &error, 1, 0), 0);
    EXPECT_EQ(error, 2);
}

}  // namespace
