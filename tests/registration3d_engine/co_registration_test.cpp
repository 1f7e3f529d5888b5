/*
 * Exercises writing, reading and copying the co-registration section of a scan log, with real
 * files in a temporary folder. Shifts are converted from pixels to micrometres before writing and
 * back after reading, because the log holds micrometres. The reader is probed for the parameter
 * lists and reference names it accepts, the writer for paths it cannot open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings.h"
#include "registration3d/engine/co_registration.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string Section(const std::string& parameters, const std::string& extra = "") {
    return "[Acquisition]\nScan duration=1\n[Co-registration]\n"
           "Reference image volume=/scans/ref/A_rec0000.bmp\n"
           "Rigid transformation parameters=" + parameters + "\n" + extra;
}

}  // namespace

// A shift in pixels times the pixel size in micrometres gives the logged number: 3.25 x 15.625 =
// 50.78125, the first value Python prints.
TEST(CoRegistration, WrittenShiftsReadBackInPixelsToSixDecimalsAndPythonAgrees) {
    tq::test::TempDir dir;
    const std::string log = dir.file("target_.log");
    WriteText(log, "[Acquisition]\nScan duration=1\n");
    ImgDscpGlobal common;
    // 1/64 mm: the micrometre values are exact in binary, so the text can be compared whole.
    common.pixelSizeX = common.pixelSizeY = common.pixelSizeZ = 0.015625f;
    RigidTransParams pose;
    pose.shift[0] = 3.25f;
    pose.shift[1] = -7.5f;
    pose.shift[2] = 0.125f;
    pose.angle[0] = 12.5f;
    pose.angle[2] = -1.75f;
    ASSERT_TRUE(WriteCoRegistration(log, "/scans/ref/A_rec0000.bmp",
                                    ShiftsToMicrometres(pose, common), 1, 0));
    RigidTransParams read;
    // Start values other than 0 and 1 show that the reader sets both flips, and the differing
    // results catch a swap.
    int flipX = -5, flipY = -5;
    std::string reference;
    // With a null name there is no comparison with the stored reference, which comes back through
    // the next argument instead.
    ASSERT_TRUE(ReadCoRegistration(read, flipX, flipY, log, nullptr, &reference, 4));
    const RigidTransParams pixels = ShiftsToPixels(read, common);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixels.shift[k], pose.shift[k], 1e-4) << k;
    EXPECT_FLOAT_EQ(read.angle[0], 12.5f);
    EXPECT_EQ(flipX, 1);
    EXPECT_EQ(flipY, 0);
    EXPECT_EQ(reference, "/scans/ref/A_rec0000.bmp");

    // An independent INI parser confirms the layout, and that the Acquisition section already in
    // the log survives the write.
    const std::string out = tq::test::RunPython(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "s = c['Co-registration']\n"
        "print(s['Rigid transformation parameters'])\n"
        "print(s['Target image flip in X'], s['Target image flip in Y'], c['Acquisition']['Scan duration'])\n",
        {log});
    EXPECT_EQ(out,
              "50.781250, -117.187500, 1.953125, 12.500000, 0.000000, -1.750000, 1.000000, "
              "1.000000, 1.000000\n1 0 1\n");
}

TEST(CoRegistration, OnlyNineNumbersWithScalesAboveATenthAreARegistration) {
    tq::test::TempDir dir;
    struct Case {
        std::string section;
        bool ok;
    };
    const Case cases[] = {
        {Section("1, 2, 3, 4, 5, 6, 1, 1, 1"), true},
        {Section("1, 2, 3, 4, 5, 6, 1, 1"), false},              // eight numbers
        {Section("1, 2, 3, 4, 5, 6, 1, 0.1, 1"), false},         // a scale of 0.1
        {Section("1, 2, 3, 4, 5, 6, 1, 1, 1, 9"), false},        // ten
        {Section("1; 2, 3, 4, 5, 6, 1, 1, 1"), false},
        {"[Co-registration]\nRigid transformation parameters=1, 2, 3, 4, 5, 6, 1, 1, 1\n", false},
    };
    const std::string log = dir.file("t.log");
    for (const Case& c : cases) {
        WriteText(log, c.section);
        RigidTransParams p;
        // Recognisable start values: an accepted section must replace 99 by 1 and both 7s by 0.
        p.shift[0] = 99;
        int fx = 7, fy = 7;
        // The name matches the stored one apart from its folder, so the rejections come from the
        // parameters or, in the last case, from the absent reference line.
        EXPECT_EQ(ReadCoRegistration(p, fx, fy, log, "/x/A_rec0000.bmp", nullptr, 4), c.ok) << c.section;
        if (c.ok) {
            EXPECT_FLOAT_EQ(p.shift[0], 1);
            EXPECT_EQ(fx, 0);  // no flip keys: not flipped
            EXPECT_EQ(fy, 0);
        }
    }
    RigidTransParams p;
    int fx = 0, fy = 0;
    EXPECT_FALSE(ReadCoRegistration(p, fx, fy, dir.file("missing.log"), nullptr, nullptr, 4));
}

// Both names lose the given number of digits before the comparison. With 4, a_rec0001 and
// A_rec0000 agree as a_rec, case aside; with 8, A_rec00000001 gives A_rec but the stored A_rec0000
// only A.
TEST(CoRegistration, ReferenceNamesCompareWithoutFoldersCaseDigitsOrExtension) {
    tq::test::TempDir dir;
    const std::string log = dir.file("t.log");
    WriteText(log, Section("0, 0, 0, 0, 0, 0, 1, 1, 1"));
    struct Case {
        const char* name;
        int digits;
        bool ok;
    };
    const Case cases[] = {
        {"/elsewhere/a_rec0001.tif", 4, true},
        {"/scans/ref/A_rec0000.bmp", 4, true},
        {"/scans/ref/B_rec0000.bmp", 4, false},
        {"/scans/ref/A_rec00000001.bmp", 8, false},  // eight digits cut the stored name shorter
    };
    for (const Case& c : cases) {
        RigidTransParams p;
        int fx = 0, fy = 0;
        EXPECT_EQ(ReadCoRegistration(p, fx, fy, log, c.name, nullptr, c.digits), c.ok) << c.name;
    }
}

TEST(CoRegistration, AnUnwritableLogFailsTheWriteAndACopyReplacesTheDestination) {
    tq::test::TempDir dir;
    const std::string log = dir.file("ro.log");
    WriteText(log, "[Acquisition]\nScan duration=1\n");
    // A read-only log (root writes it anyway), a folder in the log's place, a missing folder.
    std::vector<std::string> unwritable = {dir.file("folder.log"), dir.file("none/t.log")};
    std::filesystem::create_directory(unwritable[0]);
    // Root ignores the permission bits, so the read-only case is tried only for other users.
    if (geteuid() != 0) {
        chmod(log.c_str(), 0444);
        unwritable.push_back(log);
    }
    for (const std::string& path : unwritable)
        EXPECT_FALSE(WriteCoRegistration(path, "/r/a0000.tif", RigidTransParams{}, 0, 0)) << path;
    EXPECT_EQ(tq::test::ReadFileBytes(log), "[Acquisition]\nScan duration=1\n");

    const std::string copy = dir.file("scan__Copy.log");
    WriteText(copy, "old");
    ASSERT_TRUE(CopyLogReplacing(log, copy));
    EXPECT_EQ(tq::test::ReadFileBytes(copy), "[Acquisition]\nScan duration=1\n");
    EXPECT_FALSE(CopyLogReplacing(dir.file("none.log"), copy));
    // The extension and the last 4 digits go, then _Copy.log is added: scan_0012 becomes scan_ and
    // then scan__Copy.log.
    EXPECT_EQ(LogCopyName("/d/scan_0012.tif", 4), "/d/scan__Copy.log");
}
