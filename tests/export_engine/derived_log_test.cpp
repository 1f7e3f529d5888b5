// The derived dataset's scan log, built from fixture logs and read back by the program's own
// readers and by Python's configparser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "export/engine/derived_log.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::ReadFileBytes;
using tq::test::RunPython;
using tq::test::TempDir;

// Section names in order, then "key=value" lines for the asked keys, as configparser reads them.
const char* const kSectionsScript = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=True)
c.optionxform = str
with open(sys.argv[1], newline='') as f:
    c.read_file(f)
print('|'.join(c.sections()))
for spec in sys.argv[2:]:
    s, k = spec.split(':', 1)
    print(k + '=' + c.get(s, k, fallback='<none>'))
)";

// Puts the log path ahead of the asked keys, so the script finds it as its first argument. The
// script's parser is strict and raises on a repeated section or key, so each call also checks that
// the log has no duplicates: the nonzero status fails the test with the script's output.
std::string Python(const std::string& log, std::vector<std::string> keys = {}) {
    keys.insert(keys.begin(), log);
    int status = 0;
    const std::string out = RunPython(kSectionsScript, keys, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Holds the two records as members because the requests it builds only point at them. The fixture
// must therefore outlive its requests, and a change to acq or rec made before the write is what
// the writer sees.
struct LogFixture {
    TempDir dir;
    AcqInfo acq{};
    RecInfo rec{};

    DerivedLogRequest Request(const std::string& stem, const std::string& source) {
        DerivedLogRequest r;
        r.fileStem = dir.file(stem);
        r.description = "...COR. ";
        // An empty name stays an empty path; joining it to the directory would name the directory
        // itself.
        r.sourceLog = source.empty() ? std::string() : dir.file(source);
        r.acqInfo = &acq;
        r.recInfo = &rec;
        r.indexLength = 4;
        r.programText = "Tarvel (Version: 1.0.0)";
        r.dateText = "Dec 17, 2026  13:00:00";
        return r;
    }
    // A source log with its reconstruction record and `conversions` conversion sections,
    // read back into the records as the document holds them.
    void WriteSource(const std::string& name, int conversions) {
        const std::string path = dir.file(name);
        WriteFixtureScanLog(path, 0.5f, 10.0f, 32, 32, true);
        for (int i = 0; i < conversions; ++i) {
            RecInfo from{}, to{};
            std::strcpy(to.conversionTime, "earlier");
            std::snprintf(to.conversionDescription, sizeof to.conversionDescription, "...%d", i);
            // A failed ASSERT leaves only this helper, not the test that called it, so the test
            // would go on with a partly built source.
            ASSERT_TRUE(WriteConversionInfo(path.c_str(), from, to));
        }
        // The records are read after the conversions are appended, so they reflect the finished
        // file. They stay in memory, which lets a test delete the file and still have its
        // contents.
        std::string report;
        ASSERT_TRUE(ReadScanLog(path.c_str(), acq, report)) << report;
        ASSERT_TRUE(ReadReconInfo(path.c_str(), rec));
    }
};

// With two conversions in the source the new section must be numbered 3, and every byte of the
// source must come first, unchanged.
TEST(DerivedLog, CopiesTheSourceAndAddsOneSectionAndTheConvention) {
    LogFixture f;
    f.WriteSource("scan.log", 2);
    const std::string source = ReadFileBytes(f.dir.file("scan.log"));
    std::string report;
    ASSERT_TRUE(WriteDerivedLog(f.Request("abc_Cor", "scan.log"), report)) << report;
    EXPECT_EQ(report, "");
    const std::string log = ReadFileBytes(f.dir.file("abc_Cor.log"));
    // If the new log were shorter than the source, substr would return what there is and the
    // comparison would fail without throwing.
    ASSERT_EQ(log.substr(0, source.size()), source);
    const std::string out = Python(
        f.dir.file("abc_Cor.log"),
        {"CS image conversion 3:Conversion description", "CS image conversion 3:Converted by",
         "File name convention:Filename Prefix", "File name convention:Filename Index Length"});
    // The leading bar and the closing newline pin these three as the last sections, in this order.
    // A plain search for the names would accept extra sections after them.
    EXPECT_NE(out.find("|CS image conversion 2|CS image conversion 3|File name convention\n"),
              std::string::npos)
        << out;
    // The request's description ends in a space. The parser strips values, so the expected text
    // has none, and this check says nothing about the space in the file.
    EXPECT_NE(out.find("Conversion description=...COR.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Converted by=Tarvel (Version: 1.0.0)\n"), std::string::npos) << out;
    // The prefix is the bare stem: neither the directory nor the .log ending belongs in it.
    EXPECT_NE(out.find("Filename Prefix=abc_Cor\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Filename Index Length=4\n"), std::string::npos) << out;
}

// The request still carries pointers to both records, but they are zeroed, and blank records must
// add no sections. A missing source is a warning, not a failure: the call returns true and the
// report holds the message.
TEST(DerivedLog, WithoutSourceOrRecordsHoldsOnlyTheTwoSectionsAndWarns) {
    LogFixture f;
    std::string report;
    ASSERT_TRUE(WriteDerivedLog(f.Request("plain", "none.log"), report));
    EXPECT_EQ(report,
              "Warning: The original log file " + f.dir.file("none.log") + " does not exist!");
    // With no keys asked the script prints one line, so the comparison can be exact and rules out
    // any other section.
    EXPECT_EQ(Python(f.dir.file("plain.log")), "CS image conversion 1|File name convention\n");
}

TEST(DerivedLog, RestoresTheDocumentsRecordsWhenTheSourceIsMissing) {
    LogFixture f;
    f.WriteSource("scan.log", 0);
    // Only the file goes; acq and rec keep what WriteSource read, and the writer has to rebuild
    // the scan and reconstruction sections from them.
    std::filesystem::remove(f.dir.file("scan.log"));
    std::string report;
    ASSERT_TRUE(WriteDerivedLog(f.Request("restored", "scan.log"), report));
    EXPECT_NE(report.find("does not exist!"), std::string::npos);
    const std::string out =
        Python(f.dir.file("restored.log"),
               {"Acquisition:Conversion description", "Acquisition:Converted by",
                "Reconstruction:Conversion description"});
    // The first line holds the section names and the asked keys follow it, so it is cut at the
    // first newline before the exact comparison.
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "System|Acquisition|Reconstruction|CS image conversion 1|File name convention")
        << out;
    EXPECT_NE(out.find("Conversion description=Retrieved info. No conversion.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Converted by=Tarvel (Version: 1.0.0)\n"), std::string::npos) << out;
}

// Runs the same request twice, differing only in the range of the document's record. The
// Hounsfield slope and intercept must be read back in both runs, while the scale flag of the
// conversion section is 1 for a usable range and 0 for a degenerate one.
TEST(DerivedLog, NewRangeReplacesTheSourcesUnlessItsRangeIsDegenerate) {
    for (const bool degenerate : {false, true}) {
        LogFixture f;
        f.WriteSource("scan.log", 0);
        // A width of 0.0005 is small enough to count as no range, although the maximum is still
        // above the minimum. The change must come before the write, which reads the record through
        // the pointer.
        if (degenerate) f.rec.conversionMaximum = f.rec.conversionMinimum + 0.0005f;
        // The request takes addresses, so these values have to stay alive until WriteDerivedLog
        // returns.
        const float lo = 0.01f, hi = 0.02f, slope = 0.5f, intercept = -900;
        DerivedLogRequest r = f.Request("ranged", "scan.log");
        r.convMin = &lo;
        r.convMax = &hi;
        r.huSlope = &slope;
        r.huIntercept = &intercept;
        std::string report;
        ASSERT_TRUE(WriteDerivedLog(r, report));
        RecInfo back{};
        ASSERT_TRUE(ReadReconInfo(f.dir.file("ranged.log").c_str(), back));
        EXPECT_FLOAT_EQ(back.huSlope, slope);
        EXPECT_FLOAT_EQ(back.huIntercept, intercept);
        const std::string out =
            Python(f.dir.file("ranged.log"), {"CS image conversion 1:Image scale modified"});
        EXPECT_NE(out.find(degenerate ? "Image scale modified=0" : "Image scale modified=1"),
                  std::string::npos)
            << out;
    }
}

// Here the source and the new log are one file. The writer must not lose the old text when it
// opens its output, and the log grows by conversion 2 and the name convention.
TEST(DerivedLog, StemOfTheSourcePrefixExtendsItsOwnLog) {
    LogFixture f;
    f.WriteSource("scan.log", 1);
    // Read before the call, since the write changes this same file.
    const std::string source = ReadFileBytes(f.dir.file("scan.log"));
    std::string report;
    ASSERT_TRUE(WriteDerivedLog(f.Request("scan", "scan.log"), report));
    EXPECT_EQ(report, "");
    const std::string log = ReadFileBytes(f.dir.file("scan.log"));
    EXPECT_EQ(log.substr(0, source.size()), source);
    const std::string out = Python(f.dir.file("scan.log"));
    EXPECT_NE(out.find("|CS image conversion 1|CS image conversion 2|File name convention\n"),
              std::string::npos)
        << out;
}

TEST(DerivedLog, ReplacesAnOlderLogUnderTheNewNameWhole) {
    LogFixture f;
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the writer runs. None of it may survive, because this older log is not the source.
    std::ofstream(f.dir.file("new.log")) << "[Old]\r\nkey=1\r\n";
    std::string report;
    ASSERT_TRUE(WriteDerivedLog(f.Request("new", "none.log"), report));
    EXPECT_EQ(Python(f.dir.file("new.log")), "CS image conversion 1|File name convention\n");
}

TEST(DerivedLog, ProgramAndDateTexts) {
    EXPECT_EQ(DerivedLogProgramText(), "Tarvel (Version: 1.0.0)");
    std::tm t{};
    // Years count from 1900 and months from 0, so 126 and 11 are December 2026. The one-digit day,
    // hour, minute and second show the zero padding.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    // Lets mktime decide whether daylight saving applies; a fixed value could shift the hour in
    // some time zones.
    t.tm_isdst = -1;
    EXPECT_EQ(DerivedLogDateText(std::mktime(&t)), "Dec 07, 2026  09:05:03");
}

}  // namespace
