/*
 * Checks RunRenameCopy, which copies or renames a numbered series with its log and companion
 * images, on real files in temporary folders. WriteSeries gives an image its own name as content,
 * so reading a destination tells which source it came from. Request fills in the common fields,
 * and a test then sets the rename, shift or invert it needs. The outcome goes on to
 * RenameCopyResultText and RenameCopyDoneCount, whose texts and counts are checked too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "export/engine/dataset_renaming.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tq::test::ReadFileBytes;
using tq::test::TempDir;
using tq::test::WriteFileBytes;

// Each image holds its own name, so a copy shows where it came from.
void WriteSeries(const TempDir& dir, const std::string& prefix, int digits,
                 const std::vector<int>& numbers, const std::string& ext = "tif") {
    for (int n : numbers) {
        const std::string name = prefix + MakeDigitPattern(n, digits, false) + "." + ext;
        WriteFileBytes(dir.file(name), name);
    }
}

// The last number belongs to the range if the steps reach it.
std::vector<int> Range(int first, int last, int step) {
    std::vector<int> numbers;
    for (int n = first; n <= last; n += step) numbers.push_back(n);
    return numbers;
}

std::vector<std::string> Listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory is read in no fixed order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Stops after a given number of files, as a person pressing Stop would.
class StopAfter : public BlockReadProgress {
public:
    explicit StopAfter(int files) : files_(files) {}
    // Says no for the given number of calls and yes from then on. It counts calls, not files, so
    // it relies on the run asking once before each file.
    bool Stopped() override { return asked_++ >= files_; }
    void SetPos(int percent) override { positions.push_back(percent); }
    void SetText(const std::string& text) override { texts.push_back(text); }
    std::vector<int> positions;
    std::vector<std::string> texts;

private:
    int files_;
    int asked_ = 0;
};

RenameCopyRequest Request(const TempDir& dir, const std::string& source, const std::string& dest,
                          int count, int first, int step, int digits, int outDigits) {
    RenameCopyRequest r;
    r.sourceFile = dir.file(source);
    r.destinationPrefix = dir.file(dest);
    r.count = count;
    r.first = first;
    r.step = step;
    r.sourceDigits = digits;
    r.outputDigits = outDigits;
    return r;
}

TEST(DatasetRenaming, FourPlusDatasetCopiedToEightDigitsWithItsCompanions) {
    TempDir dir;
    WriteSeries(dir, "scan", 4, Range(0, 9900, 100));
    WriteSeries(dir, "scan", 5, Range(10000, 10400, 100));
    for (const char* name : {"scan.log", "scan_arc.tif", "scan_spr.tif"})
        WriteFileBytes(dir.file(name), name);
    // The four-digit files 0 to 9900 are 100 and the five-digit ones 5, so the count is 105. They
    // form one series, because kFourPlusDigits pads to four digits and lets larger numbers grow.
    RenameCopyRequest r = Request(dir, "scan0000.tif", "new_", 105, 0, 100, kFourPlusDigits, 8);
    StopAfter progress(1000);
    const RenameCopyOutcome out = RunRenameCopy(r, &progress);
    EXPECT_EQ(out.failures, 0);
    EXPECT_EQ(out.done, 105);
    for (int n : Range(0, 10400, 100)) {
        const std::string source = FormatC("scan%04d.tif", n);
        EXPECT_EQ(ReadFileBytes(dir.file(FormatC("new_%08d.tif", n))), source) << n;
        EXPECT_TRUE(fs::exists(dir.file(source))) << "a copy keeps its source";
    }
    // The new prefix takes the place of scan and the rest of the name stays, so scan_arc.tif
    // becomes new_ followed by _arc.tif, with two underscores.
    EXPECT_EQ(ReadFileBytes(dir.file("new_.log")), "scan.log");
    EXPECT_EQ(ReadFileBytes(dir.file("new__arc.tif")), "scan_arc.tif");
    EXPECT_EQ(ReadFileBytes(dir.file("new__spr.tif")), "scan_spr.tif");
    EXPECT_EQ(RenameCopyResultText(r, out), "Done between file 0 and 10400. Destination: \n" +
                                                dir.file("new_00010400.tif") + " ");
    EXPECT_EQ(RenameCopyDoneCount(r, out), 105);
    // Text 52 belongs to the 53rd file, number 52 x 100 = 5200, and 52 of 105 files is 49.5%, cut
    // to 49. This holds only while one text is sent for each file.
    EXPECT_EQ(progress.texts[52], "Please wait:   busy at file 5200, 49% done");
}

TEST(DatasetRenaming, NumbersShiftInvertAndSkipGapsAndNegatives) {
    struct Case {
        int shift;
        bool invert;
        std::vector<std::pair<int, int>> copies;  // source number -> new number
        int lastDone;
    };
    // Inverting mirrors the numbers within 0 to 4, so 0 becomes 4 and 3 becomes 1. The gap at 2 is
    // mirrored as well and stays a gap.
    const Case cases[] = {
        {10, false, {{0, 10}, {1, 11}, {3, 13}, {4, 14}}, 4},
        {-2, false, {{3, 1}, {4, 2}}, 4},  // 0 and 1 would be negative: not written
        {0, true, {{0, 4}, {1, 3}, {3, 1}, {4, 0}}, 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteSeries(dir, "a", 4, {0, 1, 3, 4});  // 2 is missing
        RenameCopyRequest r = Request(dir, "a0000.tif", "b_", 5, 0, 1, 4, 4);
        r.shift = c.shift;
        r.invert = c.invert;
        const RenameCopyOutcome out = RunRenameCopy(r, nullptr);
        // Neither a gap nor a number that would turn negative counts as a failure. lastDone is the
        // source number, 4 in each row, not the new one.
        EXPECT_EQ(out.failures, 0);
        EXPECT_EQ(out.lastDone, c.lastDone);
        for (const auto& [from, to] : c.copies)
            EXPECT_EQ(ReadFileBytes(dir.file(FormatC("b_%04d.tif", to))),
                      FormatC("a%04d.tif", from))
                << c.shift << c.invert;
        // The sources and the expected copies are all that may lie in the folder, which shows that
        // no file was written under a wrong number.
        EXPECT_EQ(Listing(dir).size(), 4 + c.copies.size()) << c.shift << c.invert;
    }
}

TEST(DatasetRenaming, UnpaddedDatasetTakesThePrefixLessItsDigits) {
    TempDir dir;
    for (int n : {8, 9, 10, 11}) WriteFileBytes(dir.file(FormatC("img%d.png", n)), "x");
    // The source named here is not the first of the series, and the numbers have one or two
    // digits. The prefix must come from dropping the digits at the end of the name, not a fixed
    // count of them.
    RenameCopyRequest r = Request(dir, "img10.png", "pad_", 4, 8, 1, 0, 4);
    r.zeroPadded = false;
    EXPECT_EQ(RenameSourcePrefix(r), dir.file("img"));
    EXPECT_EQ(RunRenameCopy(r, nullptr).done, 4);
    EXPECT_TRUE(fs::exists(dir.file("pad_0011.png")));
}

TEST(DatasetRenaming, DestinationThatIsASourceFileRefusesTheRunUntouched) {
    TempDir dir;
    WriteSeries(dir, "scan", 8, Range(0, 19, 1));
    WriteFileBytes(dir.file("scan.log"), "log");
    // Four digits after the prefix "scan0000" spell the names of the 8-digit sources.
    for (bool rename : {false, true}) {
        RenameCopyRequest r = Request(dir, "scan00000000.tif", "scan0000", 20, 0, 1, 8, 4);
        r.rename = rename;
        const RenameCopyOutcome out = RunRenameCopy(r, nullptr);
        // The run is turned down as a whole before the first file, for a copy as well as for a
        // rename. A partial run would overwrite sources not yet read.
        EXPECT_TRUE(out.refused);
        EXPECT_EQ(RenameCopyDoneCount(r, out), 0);
        EXPECT_EQ(RenameCopyResultText(r, out).substr(0, 40),
                  "Input and output filenames are identical");
    }
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(ReadFileBytes(dir.file(FormatC("scan%08d.tif", n))), FormatC("scan%08d.tif", n));
    // The 20 images and the log, with nothing added.
    EXPECT_EQ(Listing(dir).size(), 21u);
}

TEST(DatasetRenaming, FailedOrStoppedRenameKeepsTheLogWithTheSources) {
    TempDir dir;
    WriteSeries(dir, "s", 4, Range(0, 5, 1));
    WriteFileBytes(dir.file("s.log"), "log");
    // A destination that cannot be cleared: a folder holding a file.
    fs::create_directory(dir.file("d_0002.tif"));
    WriteFileBytes(dir.file("d_0002.tif/keep"), "k");
    RenameCopyRequest r = Request(dir, "s0000.tif", "d_", 6, 0, 1, 4, 4);
    r.rename = true;
    // The failure at file 2 does not end the run: 0, 1, 3, 4 and 5 are still renamed. The log
    // stays behind, since a source remains that it belongs to.
    RenameCopyOutcome out = RunRenameCopy(r, nullptr);
    EXPECT_EQ(out.failures, 1);
    EXPECT_TRUE(fs::exists(dir.file("s0002.tif")));
    EXPECT_FALSE(fs::exists(dir.file("s0001.tif")));
    EXPECT_TRUE(fs::exists(dir.file("s.log")));
    EXPECT_FALSE(fs::exists(dir.file("d_.log")));
    EXPECT_EQ(RenameCopyResultText(r, out),
              FormatC("Done between file 0 and 5 with failures in betweeen. \n"
                      "\nFailed to clear for file 2: error code %d",
                      ENOTEMPTY));

    // Nothing done: the failure list alone.
    r.sourceFile = dir.file("s0002.tif");
    r.first = 2;
    r.count = 1;
    // The blocking folder is still there, so the one file asked for fails again and the text opens
    // with the total failure.
    out = RunRenameCopy(r, nullptr);
    EXPECT_EQ(RenameCopyResultText(r, out).substr(0, 33), "Failed to rename/copy any file. \n");
    EXPECT_EQ(RenameCopyDoneCount(r, out), 0);

    TempDir other;
    WriteSeries(other, "s", 4, Range(0, 5, 1));
    WriteFileBytes(other.file("s.log"), "log");
    RenameCopyRequest stop = Request(other, "s0000.tif", "d_", 6, 0, 1, 4, 4);
    stop.rename = true;
    StopAfter progress(3);
    out = RunRenameCopy(stop, &progress);
    // Files 0, 1 and 2 are renamed before the stop, and 3 is the first to stay. A stopped run is
    // treated like a failed one: the log is not moved.
    EXPECT_EQ(out.done, 3);
    EXPECT_EQ(RenameCopyResultText(stop, out).substr(0, 24), "Done between file 0 and ");
    EXPECT_TRUE(fs::exists(other.file("s.log")));
    EXPECT_TRUE(fs::exists(other.file("s0003.tif")));
    EXPECT_FALSE(fs::exists(other.file("d_.log")));
}

TEST(DatasetRenaming, RenameToAnotherFileSystemCopiesThenRemoves) {
    // /dev/shm is a memory file system where it exists; the temporary folder lies elsewhere.
    struct stat shm = {};
    struct stat tmp = {};
    TempDir there;
    // Equal device numbers mean one file system, where a plain rename would succeed and the
    // copying would go untested.
    if (stat("/dev/shm", &shm) != 0 || stat(there.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to rename across";
    // The process number keeps test runs at the same time out of each other's folder.
    const std::string here = "/dev/shm/tarvel-rename-" + std::to_string(getpid());
    fs::create_directory(here);
    WriteFileBytes(here + "/m0000.tif", "m0000.tif");
    WriteFileBytes(here + "/m0001.tif", "m0001.tif");
    WriteFileBytes(here + "/m.log", "m.log");
    RenameCopyRequest r;
    r.sourceFile = here + "/m0000.tif";
    r.destinationPrefix = there.file("n_");
    r.count = 2;
    // first and step keep their defaults, which have to lead to files 0 and 1.
    r.sourceDigits = r.outputDigits = 4;
    r.rename = true;
    const RenameCopyOutcome out = RunRenameCopy(r, nullptr);
    EXPECT_EQ(out.failures, 0) << out.failureList;
    EXPECT_EQ(ReadFileBytes(there.file("n_0001.tif")), "m0001.tif");
    EXPECT_EQ(ReadFileBytes(there.file("n_.log")), "m.log");
    EXPECT_TRUE(fs::is_empty(here)) << "every source moved away";
    // This folder is not a TempDir, so nothing else removes it.
    fs::remove_all(here);
}

}  // namespace
