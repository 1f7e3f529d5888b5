/*
 * Runs the scan log reader and writer on small logs made in a temporary folder and compares the
 * resulting record, report text and error code with exact expectations. Most tests go one way,
 * from text through ReadScanLog into an AcqInfo; the writing tests start from a record or an
 * existing log, call WriteScanLog and then check the bytes, read the file back, or do both.
 * Readers return 1 for a usable log and 0 otherwise, while the separate error code tells whether
 * the file itself could be opened. The fixture supplies one path that tests overwrite case after
 * case, so no case depends on what an earlier one left in it.
 */
#include "formats/scan_log.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "formats/log_text.h"
#include "formats/recon_info.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

class ScanLog : public testing::Test {
protected:
    tq::test::TempDir dir;
    // Initialised from dir, and members are initialised in the order of their declaration, so this
    // must stay below it.
    std::string log = dir.file("sample.log");

    // Reads a log of a valid [System] followed by `acquisition` lines (and `more` sections).
    AcqInfo ReadWith(const std::string& acquisition, const std::string& more = "") {
        // The text in `more` comes straight after the Scanner line, so plain key lines in it still
        // belong to [System] until it opens a section of its own.
        tq::test::WriteFileBytes(
            log, "[System]\r\nScanner=Korvane5110\r\n" + more + "[Acquisition]\r\n" + acquisition);
        AcqInfo info;
        std::string report;
        // 99 is a value the reader must replace: a success has to store 0 and not merely leave the
        // variable alone.
        int error = 99;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The caller's checks therefore still run on the record after a
        // failure here.
        EXPECT_EQ(ReadScanLog(log.c_str(), info, report, &error), 1) << report;
        EXPECT_EQ(error, 0);
        return info;
    }
};

// The model number is taken from characters 8 to 11 of the label. Korvane511 has 10 characters and
// is refused with model 0, Korvane5110 has 11 and gives 5110, and Korvane4830XYZ gives 4830 with
// its tail ignored. A log with no Scanner key is refused in the same way.
TEST_F(ScanLog, ScannerLabelOfElevenCharactersOrMore) {
    struct Case {
        const char* system;
        int result;
        int model;
    } cases[] = {{"", 0, 0},
                 {"Scanner=Korvane511\r\n", 0, 0},
                 {"Scanner=Korvane5110\r\n", 1, 5110},
                 {"Scanner=Korvane4830XYZ\r\n", 1, 4830}};
    for (const Case& c : cases) {
        tq::test::WriteFileBytes(log, std::string("[System]\r\n") + c.system);
        AcqInfo info;
        // Text from an earlier call must not survive: the refused cases compare the whole report,
        // so appending to it would fail.
        std::string report = "old text";
        int error = 99;
        EXPECT_EQ(ReadScanLog(log.c_str(), info, report, &error), c.result) << c.system;
        // A refused label is not a file error. The file was opened and read, so the code is 0 even
        // where the result is 0.
        EXPECT_EQ(error, 0);
        EXPECT_EQ(info.modelNumber, c.model);
        // The defaults are set whether or not the label is accepted; -1 says that the log has no
        // Random Movement key.
        EXPECT_EQ(info.randomMovement, -1);
        // The name is stored without its folder.
        EXPECT_STREQ(info.configFile, "sample.log");
        if (!c.result) {
            // The message ends with the label as it was found, which is nothing at all when the
            // Scanner key is absent.
            EXPECT_EQ(report, std::string("\nInvalid scanner label (10-letters expected): ") +
                                  (c.system[0] ? "Korvane511" : ""));
        }
    }
    AcqInfo info;
    std::string report;
    int error = 0;
    EXPECT_EQ(ReadScanLog(dir.file("missing.log").c_str(), info, report, &error), 0);
    // 2 is the system's code for a file that does not exist.
    EXPECT_EQ(error, 2);
    EXPECT_EQ(report, "\nFailed to open the log file.");
    EXPECT_EQ(info.randomMovement, -1);
}

TEST_F(ScanLog, AcquisitionKeysAndTheirRules) {
    using Check = std::function<void(const AcqInfo&)>;
    // One case is a set of [Acquisition] lines and a check of the record read from them. The check
    // is a function because the cases look at different fields, and `system` is handed to ReadWith
    // as its `more` text.
    struct Case {
        std::string lines;
        Check check;
        std::string system = "";  // more [System] lines
    } cases[] = {
        {"Use 360 Rotation=YES\r\n", [](auto& i) { EXPECT_EQ(i.rotationRange, 360); }},
        {"Use 360 Rotation=YES\r\nLinear Step (mm)=0.01\r\nTable Feed (micron)=5\r\n",
         [](auto& i) {
             // A feed key beside the 360 flag brings the range down to 180: here with both
             // spellings, in the next case with Table Feed (micron)=0.2 alone.
             EXPECT_EQ(i.rotationRange, 180);
             // 0.01 mm becomes 10 micron; the value would be 5 if the other line had been taken.
             EXPECT_FLOAT_EQ(i.tableFeed, 10);  // "Table Feed (micron)" is not read
         }},
        {"Use 360 Rotation=YES\r\nTable Feed (micron)=0.2\r\n",
         [](auto& i) { EXPECT_EQ(i.rotationRange, 180); }},
        {"Use 360 Rotation=off\r\n", [](auto& i) { EXPECT_EQ(i.rotationRange, 180); }},
        {"",
         [](auto& i) {
             // An absent key and a negative answer are kept apart: no rotation line gives 0 where
             // "off" gives 180, and no Random Movement line gives -1 where OFF gives 0. Frame
             // averaging likewise is 0 when absent and 1 when OFF.
             EXPECT_EQ(i.rotationRange, 0);
             EXPECT_EQ(i.randomMovement, -1);
             EXPECT_EQ(i.frameAveraging, 0);
             EXPECT_EQ(i.rotationDirection, 1);
             EXPECT_EQ(i.imageFormatCode, 1);
             EXPECT_STREQ(i.imageFormatText, "tif");
             EXPECT_EQ(i.connectedScans, 1);
             EXPECT_EQ(i.imageRotation, 1000.0f);
             EXPECT_EQ(i.colourMark[0], 255);
             EXPECT_EQ(i.colourMark[2], 255);
             EXPECT_STREQ(i.detectorMotion, "");
             EXPECT_STREQ(i.scanningTrajectory, "");
         }},
        {"Random Movement=ON (20)\r\n", [](auto& i) { EXPECT_EQ(i.randomMovement, 20); }},
        {"Random Movement=On (5)\r\n", [](auto& i) { EXPECT_EQ(i.randomMovement, 5); }},
        {"Random Movement=ON\r\n", [](auto& i) { EXPECT_EQ(i.randomMovement, 0); }},
        {"Random Movement=OFF\r\n", [](auto& i) { EXPECT_EQ(i.randomMovement, 0); }},
        {"Frame averaging=ON (8)\r\n", [](auto& i) { EXPECT_EQ(i.frameAveraging, 8); }},
        {"Frame averaging=OFF\r\n", [](auto& i) { EXPECT_EQ(i.frameAveraging, 1); }},
        {"Frame averaging=(8)\r\n", [](auto& i) { EXPECT_EQ(i.frameAveraging, 0); }},
        {"Use List mode=YES\r\nFrame averaging=ON (4)\r\n",
         [](auto& i) {
             // In list mode the number in brackets goes to the bins per angle, and frameAveraging
             // keeps its 0. Without the list mode line the same kind of value fills
             // frameAveraging.
             EXPECT_EQ(i.listModeBinsPerAngle, 4);
             EXPECT_EQ(i.frameAveraging, 0);
         }},
        {"Use List mode=YES\r\nFrame averaging=OFF\r\n",
         [](auto& i) {
             // OFF has no number to move, so it means the same as without list mode: averaging 1,
             // bins 0.
             EXPECT_EQ(i.listModeBinsPerAngle, 0);
             EXPECT_EQ(i.frameAveraging, 1);
         }},
        {"Rotation Direction=CW\r\n", [](auto& i) { EXPECT_EQ(i.rotationDirection, -1); }},
        {"Rotation Direction=CCW\r\n", [](auto& i) { EXPECT_EQ(i.rotationDirection, 1); }},
        {"Rotation Direction=cc\r\n", [](auto& i) { EXPECT_EQ(i.rotationDirection, -1); }},
        {"Gantry Direction=CW\r\n", [](auto& i) { EXPECT_EQ(i.rotationDirection, -1); }},
        {"Number of Rows=1001\r\n", [](auto& i) { EXPECT_EQ(i.opticalAxis, 500); }},
        {"Number of Rows=1001\r\nOptical Axis (line)=12.7\r\n",
         [](auto& i) { EXPECT_EQ(i.opticalAxis, 12); }},
        {"Source Voltage (kV)=0\r\n",
         [](auto& i) {
             // Both sections give a voltage here. A plain "0" in [Acquisition] leaves the 80 from
             // [System] in force, while "0.0" in the next case replaces it with zero.
             EXPECT_FLOAT_EQ(i.sourceVoltage, 80);
             // With no energy range in the log the mean energy is half the voltage, 80 / 2 = 40.
             EXPECT_FLOAT_EQ(i.meanEffectiveEnergy, 40);
         },
         "Source Voltage (kV)=80\r\n"},
        {"Source Voltage (kV)=0.0\r\n", [](auto& i) { EXPECT_EQ(i.sourceVoltage, 0); },
         "Source Voltage (kV)=80\r\n"},
        {"Image sorting order=SIN\r\nImage Format=RAW\r\nDepth (bits)=16\r\n"
         "Data offset (bytes)=512\r\n",
         [](auto& i) {
             EXPECT_STREQ(i.imageFormatText, "RAW");
             // RAW in SIN order with 16 bits gives 11.
             EXPECT_EQ(i.imageFormatCode, 11);
             EXPECT_EQ(i.dataOffset, 512);
         }},
        {"Image sorting order=SIN\r\nDepth (bits)=8\r\n",
         [](auto& i) {
             // The sorting order does not choose the format by itself. Without an Image Format key
             // the text stays tif, and a depth of 8 gives code 2 just as it does in the next case,
             // which has no sorting order.
             EXPECT_STREQ(i.imageFormatText, "tif");
             EXPECT_EQ(i.imageFormatCode, 2);
         }},
        {"Depth (bits)=8\r\n", [](auto& i) { EXPECT_EQ(i.imageFormatCode, 2); }},
        {"Depth (bits)=12\r\n", [](auto& i) { EXPECT_EQ(i.imageFormatCode, 1); }},
        {"Color Mark (RGB)=10 20 300\r\n",
         [](auto& i) {
             EXPECT_EQ(i.colourMark[0], 10);
             EXPECT_EQ(i.colourMark[1], 20);
             EXPECT_EQ(i.colourMark[2], 255);  // cut to the field, not wrapped
         }},
        {"Camera binning=2x4\r\n", [](auto& i) { EXPECT_EQ(i.cameraBinning, 4); }},
        // Numbers beyond their fields are cut to the fields' ranges.
        {"Optical Axis (line)=-1172200.5\r\nNumber of Rows=70000\r\nStudy Year=-5\r\n"
         "Reference Intensity=-99999\r\nMultiple cameras separation=99999999999\r\n",
         [](auto& i) {
             // Wrapping to 16 bits would give believable values instead: -1172200 would become
             // 7448 and 70000 rows would become 4464. The separation of 99999999999 does not even
             // fit 32 bits, so the limit has to be applied before the number is narrowed to an
             // int.
             EXPECT_EQ(i.opticalAxis, INT16_MIN);
             EXPECT_EQ(i.rows, 65535);
             // The field has no negative values, so -5 stops at 0.
             EXPECT_EQ(i.studyYear, 0);
             EXPECT_EQ(i.referenceIntensity, INT16_MIN);
             EXPECT_EQ(i.secondCameraStartAngle, INT16_MAX);
         }},
        {"Camera binning=1 x 1\r\n", [](auto& i) { EXPECT_EQ(i.cameraBinning, 0); }},
        {"Filter=A\r\nEnergy Filter=Cu 0.1mm\r\n",
         [](auto& i) { EXPECT_STREQ(i.filter, "Cu 0.1mm"); }},
        {"Study Year=2024\r\nStudy Month=1\r\nStudy Day=2\r\nStudy Hour=3\r\nStudy Min=4\r\n"
         "Study Sec=5\r\n",
         [](auto& i) { EXPECT_STREQ(i.acquisitionTime, "20240102 03:04:05"); }},
        {"Study Date and Time=Jan 02, 2024\r\nStudy Year=2024\r\n",
         [](auto& i) { EXPECT_STREQ(i.acquisitionTime, "Jan 02, 2024"); }},
        {"Mode=micro-XRF\r\nNumber of primary sources=2\r\n"
         "Primary X-ray source position (deg)=30\r\nEnergy Range 1 (keV)=10 - 30\r\n",
         [](auto& i) {
             EXPECT_EQ(i.microXrf, 1);
             // The XRF mode marks the pixel values as linear without a key of its own; the
             // phase-shift case below does the same.
             EXPECT_EQ(i.linearPixelValue, 1);
             // The position is stored with its sign turned: 30 in the log becomes -30.
             EXPECT_EQ(i.source2Position, -30);
             // No line of this log gives the distance, so this is the default.
             EXPECT_EQ(i.source2ToObject, 100000);
             // The energy range gives the mean directly, (10 + 30) / 2 = 20, with no voltage in
             // the log.
             EXPECT_FLOAT_EQ(i.meanEffectiveEnergy, 20);
         }},
        {"Multiple phase-shift acquisition=YES\r\nMultiple phase-shift image type=dci\r\n",
         [](auto& i) {
             // The image type selects the mode, and dci is 2.
             EXPECT_EQ(i.phaseContrastMode, 2);
             EXPECT_EQ(i.linearPixelValue, 1);
         }},
        {"Type of Motion=STEP\r\nScanning Trajectory=ROUND\r\nScan duration=00:10:00\r\n",
         [](auto& i) {
             EXPECT_STREQ(i.detectorMotion, "STEP");
             EXPECT_STREQ(i.scanningTrajectory, "ROUND");
             EXPECT_STREQ(i.scanDuration, "00:10:00");
         }},
        {"Characteristic Lines=" + std::string(40, 'c') + "\r\n",
         [](auto& i) { EXPECT_EQ(std::strlen(i.characteristicLines), 31u); }},
        {"Suggested HU - Calibration=-1000\r\nFlat Field Correction=OFF\r\n",
         [](auto& i) {
             EXPECT_EQ(i.huCalibrationSuggestion, -1000);
             // OFF is -1 and not 0. The round trip further down covers the value 1.
             EXPECT_EQ(i.flatFieldCorrection, -1);
         }},
    };
    for (const Case& c : cases) {
        // The checks run inside ReadWith and the lambdas, so a failure message would not tell
        // which table row it came from without this trace.
        SCOPED_TRACE(c.lines);
        c.check(ReadWith(c.lines, c.system));
    }
}

// The report is emptied at the start and then gains one line for each value that fails, in the
// fixed order range, step, distance. Checking does not stop at the first fault, so a user sees
// them together.
TEST_F(ScanLog, CheckScanInfoNamesEveryUnusableValue) {
    AcqInfo info{};
    info.rotationRange = 180;
    info.rotationStep = 0.4f;
    info.objectToSource = 100;
    std::string report = "old";
    EXPECT_EQ(info.CheckScanInfo(report), 1);
    EXPECT_EQ(report, "");
    info.rotationRange = 0;
    info.rotationStep = 0;
    info.objectToSource = 0;
    EXPECT_EQ(info.CheckScanInfo(report), 0);
    EXPECT_EQ(report,
              "\nInvalid rotation range(<90): 0.0.\nInvalid rotation step: 0.000000."
              "\nInvalid object-to-source distance(should be non-zero): 0.000000.");
    // Values that are not numbers pass no limit.
    info.rotationRange = info.rotationStep = info.objectToSource = std::nanf("");
    // A comparison such as nan < 90 is false, so a check that only rejected small ranges would let
    // a NaN through. It has to fail all three limits just as zero does.
    EXPECT_EQ(info.CheckScanInfo(report), 0);
    EXPECT_EQ(report,
              "\nInvalid rotation range(<90): nan.\nInvalid rotation step: nan."
              "\nInvalid object-to-source distance(should be non-zero): nan.");
}

// A log of the scanner with a foreign section, a [Reconstruction] and [Acquisition] keys that
// the record does not describe.
const std::string kScannerLog =
    "[User]\r\n"
    "Operator = someone ; odd spacing kept\r\n"
    "[System]\r\n"
    "Scanner=Korvane5110\r\n"
    "Tube=Old tube\r\n"
    "Software Version=1.2\r\n"
    "[Acquisition]\r\n"
    "Number of Rows=1000\r\n"
    "Number of Columns=2000\r\n"
    "Image sorting order=SIN\r\n"
    "Image Format=RAW\r\n"
    "Depth (bits)=16\r\n"
    "Linear Step (mm)=0.02\r\n"
    "Frame averaging=ON (8)\r\n"
    "Random Movement=ON (20)\r\n"
    "Use 360 Rotation=YES\r\n"
    "Source Voltage (kV)=80\r\n"
    "Rotation Step (deg)=0.4\r\n"
    "Object to Source (mm)=100.5\r\n"
    "[Reconstruction]\r\n"
    "Reconstruction Program=Rec\r\n"
    "Result File Type=BMP\r\n";

// Writing over an existing log merges the record into it. Sections and keys the record does not
// describe keep their text, while described keys are taken out and written anew after the foreign
// ones of their section; that is why Software Version ends up above Scanner.
TEST_F(ScanLog, RewritingKeepsEveryForeignSectionAndKey) {
    tq::test::WriteFileBytes(log, kScannerLog);
    AcqInfo info;
    std::string report;
    ASSERT_EQ(ReadScanLog(log.c_str(), info, report), 1);
    EXPECT_EQ(info.imageFormatCode, 11);
    // "Tube" is an older spelling of the key that the writer calls "Source Type". The old line has
    // to go when the new one is written, or the log would hold two different tubes.
    EXPECT_STREQ(info.sourceType, "Old tube");
    SafeStrCopy(info.sourceType, sizeof info.sourceType, "New tube");
    info.tableFeed = 0;  // the writer says so by its own key; the old spelling must not win
    // The log was read with a feed, which gives 180 in spite of its YES. With the feed set to 0
    // above, the written YES can stand for 360 again when the file is read back.
    info.rotationRange = 360;
    int error = 99;
    ASSERT_NE(WriteScanLog(log.c_str(), info, &error), 0);
    EXPECT_EQ(error, 0);
    // The comparison covers order and format as well as values. Floats have six decimals, the
    // current appears as zero although the log had none, and the optical axis is the 1000 / 2 =
    // 500 filled in by the reader. Linear Step is gone: had it stayed, the next reading would turn
    // its 0.02 mm into a feed of 20.
    EXPECT_EQ(tq::test::ReadFileBytes(log),
              "[User]\r\n"
              "Operator = someone ; odd spacing kept\r\n"
              "[System]\r\n"
              "Software Version=1.2\r\n"
              "Scanner=Korvane5110\r\n"
              "Source Type=New tube\r\n"
              "[Acquisition]\r\n"
              "Number of Rows=1000\r\n"
              "Number of Columns=2000\r\n"
              "Image sorting order=SIN\r\n"
              "Frame averaging=ON (8)\r\n"
              "Random Movement=ON (20)\r\n"
              "Source Voltage (kV)=80.000000\r\n"
              "Source Current (uA)=0.000000\r\n"
              "Use 360 Rotation=YES\r\n"
              "Rotation Step (deg)=0.400000\r\n"
              "Object to Source (mm)=100.500000\r\n"
              "Optical Axis (line)=500\r\n"
              "Rotation Direction=CC\r\n"
              "Image Format=RAW\r\n"
              "Depth (bits)=16\r\n"
              "[Reconstruction]\r\n"
              "Reconstruction Program=Rec\r\n"
              "Result File Type=BMP\r\n");
    AcqInfo back;
    ASSERT_EQ(ReadScanLog(log.c_str(), back, report), 1);
    EXPECT_EQ(back.rows, 1000);
    EXPECT_EQ(back.frameAveraging, 8);
    EXPECT_EQ(back.randomMovement, 20);
    EXPECT_EQ(back.rotationRange, 360);
    EXPECT_EQ(back.tableFeed, 0);
    EXPECT_STREQ(back.sourceType, "New tube");
    EXPECT_EQ(back.imageFormatCode, 11);
    EXPECT_STREQ(back.imageFormatText, "RAW");
}

// No log exists beforehand, so the writer has to create every section itself.
TEST_F(ScanLog, WrittenRecordReadsBack) {
    AcqInfo info{};
    SafeStrCopy(info.scannerLabel, sizeof info.scannerLabel, "Korvane4830");
    SafeStrCopy(info.serialNumber, sizeof info.serialNumber, "SN-1");
    SafeStrCopy(info.cameraType, sizeof info.cameraType, "Cam");
    SafeStrCopy(info.barcode, sizeof info.barcode, "ABCD1234");
    SafeStrCopy(info.convertedBy, sizeof info.convertedBy, "Tarvel");
    SafeStrCopy(info.conversionTime, sizeof info.conversionTime, "today");
    SafeStrCopy(info.conversionDescription, sizeof info.conversionDescription, "resized");
    SafeStrCopy(info.configFile, sizeof info.configFile, "source.log");
    SafeStrCopy(info.filter, sizeof info.filter, "Al 0.5mm");
    info.cameraPixelSize = 9;
    info.cameraXYRatio = 1.01f;
    info.sourceVoltage = 50;
    info.sourceCurrent = 200;
    info.rotationRange = 0;  // written as "NO", read back as 180
    info.rotationStep = 0.7f;
    info.objectToSource = -60;
    info.cameraToSource = 200;
    info.opticalAxis = 333;
    info.imagePixelSize = 5.5f;
    info.rotationDirection = -1;
    // Negative feeds and the negative distance above must keep their sign through the text.
    info.tableFeed = -12;
    // Code 2 is the 8-bit tif; it goes into the file as Depth (bits)=8, which the Python output
    // below shows.
    info.imageFormatCode = 2;
    info.exposure = 120;
    info.flatFieldCorrection = 1;
    info.studyYear = 2024;
    info.studyMonth = 12;
    info.studyDay = 31;
    ASSERT_NE(WriteScanLog(log.c_str(), info), 0);
    AcqInfo back;
    std::string report;
    ASSERT_EQ(ReadScanLog(log.c_str(), back, report), 1) << report;
    EXPECT_STREQ(back.scannerLabel, "Korvane4830");
    EXPECT_STREQ(back.serialNumber, "SN-1");
    EXPECT_STREQ(back.cameraType, "Cam");
    EXPECT_STREQ(back.barcode, "ABCD1234");
    EXPECT_STREQ(back.filter, "Al 0.5mm");
    EXPECT_EQ(back.cameraPixelSize, 9);
    // Numbers go through decimal text with six places, so values such as 1.01 and 0.7 that have no
    // exact binary form are compared with a tolerance. Whole numbers survive exactly.
    EXPECT_FLOAT_EQ(back.cameraXYRatio, 1.01f);
    EXPECT_EQ(back.sourceVoltage, 50);
    EXPECT_EQ(back.sourceCurrent, 200);
    EXPECT_EQ(back.rotationRange, 180);
    EXPECT_FLOAT_EQ(back.rotationStep, 0.7f);
    EXPECT_EQ(back.objectToSource, -60);
    EXPECT_EQ(back.cameraToSource, 200);
    EXPECT_EQ(back.opticalAxis, 333);
    EXPECT_FLOAT_EQ(back.imagePixelSize, 5.5f);
    EXPECT_EQ(back.rotationDirection, -1);
    EXPECT_EQ(back.tableFeed, -12);
    EXPECT_EQ(back.imageFormatCode, 2);
    EXPECT_EQ(back.exposure, 120);
    EXPECT_EQ(back.flatFieldCorrection, 1);
    EXPECT_EQ(back.studyDay, 31);
    // Python's configparser sees the same values.
    const std::string out = tq::test::RunPython(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "a = p['Acquisition']\n"
        "print(p['System']['Scanner'], float(a['Rotation Step (deg)']),"
        " float(a['Object to Source (mm)']), a['Conversion description'], a['Depth (bits)'])\n",
        {log});
    EXPECT_EQ(out, "Korvane4830 0.7 -60.0 resized 8\n");
}

// Under this locale printf writes 59,500000 with a comma. The file format needs the point whatever
// locale the program runs in.
TEST_F(ScanLog, WritingUnderADecimalCommaLocaleGivesTheSameFile) {
    AcqInfo info{};
    info.sourceVoltage = 59.5f;
    info.rotationStep = 0.25f;
    ASSERT_NE(WriteScanLog(log.c_str(), info), 0);
    const std::string plain = tq::test::ReadFileBytes(log);
    const std::string german = dir.file("german.log");
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    // The result is kept and checked after the locale is restored. The locale belongs to the whole
    // process, and an assertion that left the test before that would pass it on to later tests.
    const int written = WriteScanLog(german.c_str(), info);
    std::setlocale(LC_ALL, "C");
    ASSERT_NE(written, 0);
    EXPECT_EQ(tq::test::ReadFileBytes(german), plain);
    // Two equally wrong files would also match each other, so the decimal point is looked for in
    // the plain one.
    EXPECT_NE(plain.find("Source Voltage (kV)=59.500000\r\n"), std::string::npos);
}

// The folder "no" does not exist and the writer does not create it, so opening fails with the code
// for a path that is not there.
TEST_F(ScanLog, WriteFailsWhereTheFileCannotBeOpened) {
    AcqInfo info{};
    int error = 0;
    EXPECT_EQ(WriteScanLog(dir.file("no/folder.log").c_str(), info, &error), 0);
    EXPECT_EQ(error, 2);
}

TEST_F(ScanLog, FileNameConvention) {
    // The [File name convention] section goes before [Acquisition], and the two are not mixed: a
    // prefix in one and an index length in the other give no result. An index length that is not
    // given is 4, as in the first case. 260 stops at 255, the largest value of the 8-bit field,
    // where wrapping would give 4.
    struct Case {
        const char* text;
        int result;
        int length;
        const char* prefix;
    } cases[] = {
        {"[Acquisition]\r\nFilename Prefix=scan_\r\n", 1, 4, "scan_"},
        {"[File name convention]\r\nFilename Index Length=8\r\nFilename Prefix=a\r\n"
         "[Acquisition]\r\nFilename Prefix=b\r\n",
         1, 8, "a"},
        {"[File name convention]\r\nFilename Prefix=a\r\n[Acquisition]\r\n"
         "Filename Index Length=6\r\n",
         0, 0, ""},
        {"[File name convention]\r\nFilename Index Length=260\r\nFilename Prefix=a\r\n", 1, 255,
         "a"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        tq::test::WriteFileBytes(log, c.text);
        // The marks 99 and "old" must be replaced on failure too: a log without a convention sets
        // the length to 0 and the prefix to empty. That is no file error, so the code is still 0.
        uint8_t length = 99;
        std::string prefix = "old";
        int error = 99;
        EXPECT_EQ(ReadFileNameConvention(log.c_str(), length, prefix, &error), c.result) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(error, 0);
    }
    uint8_t length;
    std::string prefix;
    int error = 0;
    EXPECT_EQ(ReadFileNameConvention(dir.file("none.log").c_str(), length, prefix, &error), 0);
    EXPECT_EQ(error, 2);
}

}  // namespace

namespace {

// Logs cut anywhere, even inside a line, and a file of binary bytes read without a crash: what
// is there is read, the rest takes its default.
TEST_F(ScanLog, TruncatedAndGarbledLogsReadWithDefaults) {
    const std::string full = kScannerLog;
    // Steps of 7 put the cuts at changing places within the lines, from an empty file onwards.
    for (size_t cut = 0; cut <= full.size(); cut += 7) {
        tq::test::WriteFileBytes(log, full.substr(0, cut));
        AcqInfo info;
        RecInfo rec;
        std::string report;
        const int result = ReadScanLog(log.c_str(), info, report);
        // The label counts from the moment its last digit is there, even without a line end. One
        // character less leaves Korvane511, which is too short.
        EXPECT_EQ(result, cut >= full.find("Korvane5110") + 11 ? 1 : 0) << cut;
        EXPECT_EQ(ReadReconInfo(log.c_str(), rec), 0) << cut;  // "Rec" is too short a name
        if (result) {
            // The log has no direction key, so a cut must not turn the default of 1 into anything
            // else.
            EXPECT_EQ(info.rotationDirection, 1);
        }
    }
    std::string garbage;
    // 7919 is odd, so every run of 256 steps goes through all 256 byte values once, zero bytes and
    // line ends included. The bytes are the same on each run, and the largest product, 4095 *
    // 7919, fits an int.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    tq::test::WriteFileBytes(log, garbage);
    AcqInfo info;
    std::string report;
    EXPECT_EQ(ReadScanLog(log.c_str(), info, report), 0);
}

}  // namespace
