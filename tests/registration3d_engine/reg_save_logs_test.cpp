/*
 * Checks the logs written beside saved registration series, working from a source log through to
 * the rewritten INI text. Each test writes a small source log into a temporary folder, has a
 * channel or difference log derived from it, and reads the result back through Python's
 * configparser rather than through the program's own code. The helpers turn a log into flat text
 * lines, so one substring search settles whether a key has a given value. Later steps in a test
 * may reuse a log written by an earlier one, so their order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "registration3d/engine/reg_save_logs.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

using tq::test::ReadFileBytes;
using tq::test::RunPython;
using tq::test::TempDir;
using tq::test::WriteFileBytes;

namespace {

// The limits span 0.1, from -0.01 to 0.09, which keeps the rescaled values in the tests easy to
// work out. The prefix and "Converted by" entries are there to be replaced, the scanner entry to
// be carried over.
const char* const kSourceLog =
    "[System]\nScanner=Korvane\n"
    "[File name convention]\nFilename Index Length=4\nFilename Prefix=scan_\n"
    "[Reconstruction]\nMinimum for CS to Image Conversion=-0.010000\n"
    "Maximum for CS to Image Conversion=0.090000\nHU Calibration scale=1000\n"
    "[Image conversion]\nConverted by=Other\n";

// Every key of a log as "section|key=value" lines, sorted, as configparser reads it.
std::string Keys(const std::string& log) {
    // Only '#' starts a comment here, so a line beginning with ';' is read as a key of its own and
    // the tests can see the old limits kept that way. Setting optionxform to str keeps the case of
    // keys, and interpolation is off so that a '%' in a value is plain text. configparser skips a
    // file it can't open, so a missing log gives no lines; a check that a key is absent therefore
    // means something only after the write itself was asserted.
    return RunPython(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None, comment_prefixes=('#',))\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "for s in p.sections():\n"
        "    for k, v in p[s].items():\n"
        "        print(f'{s}|{k}={v}')\n",
        {log});
}

// The added newline makes the match run to the end of the value: "Filename Prefix=scan_" is not
// found in a line that ends in "scan__Tar". The start isn't anchored, so callers pass the section
// name and '|' too, which also tells "Minimum" from ";Minimum".
bool Has(const std::string& keys, const std::string& line) {
    return keys.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST(RegSaveLogs, ChannelLogIsAFreshRewrittenCopy) {
    TempDir dir;
    const std::string dataset = dir.file("scan_0000.tif");
    WriteFileBytes(dir.file("scan_.log"), kSourceLog);
    // The source log's name is the dataset path without its extension and index digits:
    // "scan_0000.tif" with 4 digits gives "scan_" and then ".log".
    EXPECT_EQ(RegSourceLogPath(dataset, 4), dir.file("scan_.log"));
    EXPECT_EQ(RegSourceLogPath("ab.t", 4), "ab.t.log");  // nothing removed from a short name

    const std::string series = dir.file("scan__Tar");
    RegLogWords words;
    words.voi = true;
    RegLogTransform tf{{1.5f, -2.0f, 0.0f}, {10.0f, 0.0f, 355.5f}};
    const std::string description = TargetConversionDescription(words, true, false, tf);
    EXPECT_EQ(description,
              "As target image(3D reg): VOI User-data-range loaded-resolution.Flipped in X. "
              "Transform: 1.500000, -2.000000, 0.000000, 10.000000, 0.000000, 355.500000. ");
    // For 2-byte data the codes run to 65535, so 13107 is 0.2 and 26214 is 0.4 of the range.
    // Applied to limits of -0.01 and 0.09 this gives -0.01 + 0.2 * 0.1 = 0.01 and -0.01 + 0.4 *
    // 0.1 = 0.03, the new limits expected below.
    const RegChannelWindow window{true, 13107, 26214, 2};
    // One stamp serves both runs. Taking a new one for the second run could change the text with
    // the clock and break the byte comparison at the end.
    const RegLogStamp stamp = RegLogStamp::Now();
    ASSERT_TRUE(WriteRegChannelLog(series, 4, RegSourceLogPath(dataset, 4), description, window,
                                   stamp));
    const std::string first = ReadFileBytes(series + ".log");
    const std::string keys = Keys(series + ".log");
    EXPECT_TRUE(Has(keys, "System|Scanner=Korvane")) << keys;
    EXPECT_TRUE(Has(keys, "File name convention|Filename Index Length=4"));
    // The prefix must follow the new series' base name, not the source's "scan_", since it
    // describes the files the log lies beside.
    EXPECT_TRUE(Has(keys, "File name convention|Filename Prefix=scan__Tar"));
    // configparser drops the value's trailing blank.
    EXPECT_TRUE(Has(keys, "Image conversion|Conversion description=" +
                              description.substr(0, description.size() - 1)));
    EXPECT_TRUE(Has(keys, "Image conversion|Original configuration file=" + dir.file("scan_.log")));
    EXPECT_TRUE(keys.find("Image conversion|Converted by=Tarvel (Version: ") != std::string::npos)
        << keys;
    EXPECT_FALSE(Has(keys, "Image conversion|Converted by=Other"));
    // The window's part of the old limits, the old ones kept under commented keys.
    EXPECT_TRUE(Has(keys, "Reconstruction|;Minimum for CS to Image Conversion=-0.010000"));
    EXPECT_TRUE(Has(keys, "Reconstruction|;Maximum for CS to Image Conversion=0.090000"));
    EXPECT_TRUE(Has(keys, "Reconstruction|Minimum for CS to Image Conversion=0.010000"));
    EXPECT_TRUE(Has(keys, "Reconstruction|Maximum for CS to Image Conversion=0.030000"));
    // The calibration entry is dropped together with the rescaling, as it belonged to the old
    // limits.
    EXPECT_EQ(keys.find("HU Calibration scale"), std::string::npos);

    // A second run starts again from the source: nothing piles up.
    ASSERT_TRUE(WriteRegChannelLog(series, 4, RegSourceLogPath(dataset, 4), description, window,
                                   stamp));
    EXPECT_EQ(ReadFileBytes(series + ".log"), first);
}

// Covers the two cases in which no new limits are written, a source without any and a window over
// the full range, and then a source that can't be read.
TEST(RegSaveLogs, LimitsOnlyWhereTheyCanBeRescaled) {
    TempDir dir;
    WriteFileBytes(dir.file("plain_.log"), "[Reconstruction]\nHU Calibration scale=1000\nA=1\n");
    const RegLogStamp stamp{"Tarvel", "now"};
    // The window 10 to 200 is narrower than the 1-byte range, but the source has no limits to
    // rescale. None may be invented, yet the calibration entry still goes while the unrelated key
    // A stays.
    ASSERT_TRUE(WriteRegChannelLog(dir.file("p_Ref"), 4, dir.file("plain_.log"),
                                   ReferenceConversionDescription({}), {true, 10, 200, 1}, stamp));
    const std::string keys = Keys(dir.file("p_Ref.log"));
    EXPECT_TRUE(Has(keys, "Reconstruction|A=1"));
    EXPECT_EQ(keys.find("HU Calibration scale"), std::string::npos);
    EXPECT_EQ(keys.find("CS to Image"), std::string::npos);
    EXPECT_TRUE(Has(keys, "Image conversion|Conversion description=Saved as reference image(3D reg)."));
    // The full window leaves the reconstruction section alone.
    WriteFileBytes(dir.file("src.log"), kSourceLog);
    // From 0 to 65535 is every code of 2-byte data, so the grey scale is unchanged and the
    // calibration entry remains valid.
    ASSERT_TRUE(WriteRegChannelLog(dir.file("q_Ref"), 4, dir.file("src.log"), "d",
                                   {true, 0, 65535, 2}, stamp));
    EXPECT_TRUE(Has(Keys(dir.file("q_Ref.log")), "Reconstruction|HU Calibration scale=1000"));
    // A source that cannot be read: no log, and the run is told.
    EXPECT_FALSE(WriteRegChannelLog(dir.file("r_Ref"), 4, dir.file("missing.log"), "d",
                                    {false, 0, 255, 1}, stamp));
    EXPECT_EQ(RegLogFailureText("/o/r_Ref"), "\nFailed writing the log of /o/r_Ref. ");
}

TEST(RegSaveLogs, DifferenceLogLimitsOnlyForMatchingDatasets) {
    TempDir dir;
    WriteFileBytes(dir.file("src.log"), kSourceLog);
    const RegLogStamp stamp{"Tarvel", "now"};
    RegLogWords words{false, true, false};
    const std::string d = DifferenceConversionDescription(words, false, true, {});
    // rfind with position 0 can match only at the start, so this tests the beginning of the text
    // and leaves the transform's numbers out.
    EXPECT_EQ(d.rfind("Saved as diff image(3D reg): no-VOI original-data-range loaded-resolution."
                      "Target flipped in Y. Transform: ",
                      0),
              0u);
    // Target and reference share the limits -0.01 and 0.09. A 2-byte difference has its zero at
    // 32768, so code 0 stands for -32768 * 0.1 / 65535 = -0.050001 and code 65535 for 32767 * 0.1
    // / 65535 = 0.049999.
    RegDifferenceLimits same{true, -0.01f, 0.09f, -0.01f, 0.09f, 2};
    ASSERT_TRUE(WriteRegDifferenceLog(dir.file("s_Diff"), 4, dir.file("src.log"), d, same, stamp));
    const std::string keys = Keys(dir.file("s_Diff.log"));
    EXPECT_TRUE(Has(keys, "Reconstruction|Minimum for CS to Image Conversion=-0.050001")) << keys;
    EXPECT_TRUE(Has(keys, "Reconstruction|Maximum for CS to Image Conversion=0.049999"));
    EXPECT_EQ(keys.find("HU Calibration"), std::string::npos);

    // The lower limits differ, -0.01 against -0.02, so equal codes no longer mean equal values on
    // both sides. The source's own limits must go as well, since they would be wrong for a
    // difference.
    RegDifferenceLimits unequal{true, -0.01f, 0.09f, -0.02f, 0.09f, 1};
    ASSERT_TRUE(WriteRegDifferenceLog(dir.file("u_Diff"), 4, dir.file("src.log"), d, unequal, stamp));
    EXPECT_EQ(Keys(dir.file("u_Diff.log")).find("CS to Image"), std::string::npos);
    // Without a source the log still holds this run's entries, and the failure is reported.
    EXPECT_FALSE(
        WriteRegDifferenceLog(dir.file("m_Diff"), 4, dir.file("none.log"), d, same, stamp));
    EXPECT_TRUE(Has(Keys(dir.file("m_Diff.log")), "File name convention|Filename Prefix=m_Diff"));

    // The original road rewrites the description alone.
    ASSERT_TRUE(WriteRegConversionDescription(dir.file("s_Diff"), "new"));
    EXPECT_TRUE(Has(Keys(dir.file("s_Diff.log")), "Image conversion|Conversion description=new"));
}
