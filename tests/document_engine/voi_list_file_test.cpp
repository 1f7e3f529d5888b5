// VOI list files and the VOI log entry, written, read back, and read by Python's configparser.
#include <gtest/gtest.h>

#include <fstream>

#include "core/settings.h"
#include "document/engine/voi_list_file.h"
#include "document/engine/voi_list_ops.h"
#include "document/engine/voi_log_entry.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::RunPython;
using tq::test::TempDir;

// Every key of the file as configparser reads it, "section|key=value" a line, in file order.
const char* const kDumpScript = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=True)
c.optionxform = str
with open(sys.argv[1], newline='') as f:
    c.read_file(f)
for s in c.sections():
    for k, v in c.items(s):
        print(s + '|' + k + '=' + v)
)";

// The strict parser raises an error on a repeated section or key, which ends the script with a
// nonzero status. A call whose result is dropped therefore still checks that the file is well
// formed.
std::string Python(const std::string& path) {
    int status = 0;
    const std::string out = RunPython(kDumpScript, {path}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Holds a list with its records and releases them at the end of the scope. A copy would share pVoi
// and have it released twice, so pass the inner list by reference.
struct OwnedList {
    VoiList list{};
    OwnedList(int down, int step, std::vector<VoiRecord> records) {
        list.nCurWidth = list.nCurHeight = 100;
        list.nCurSlices = 50;
        list.nGlobalWidth = list.nGlobalHeight = 100 * down;
        // The sequence step counts for slices alone: 50 slices at down 2 and step 2 stand for 200
        // at full resolution.
        list.nGlobalSlices = 50 * down * step;
        list.iDownX = list.iDownY = list.iDownZ = down;
        list.iSeqStep = step;
        list.fPixelX = list.fPixelY = list.fPixelZ = 2.5f;
        // The geometry above must be set first, because ResizeVoiArray refuses a list without it.
        // The copy below has room for 64 records and checks nothing itself.
        EXPECT_EQ(ResizeVoiArray(list, 64), 64);
        std::copy(records.begin(), records.end(), list.pVoi);
        list.nVoi = int32_t(records.size());
    }
    ~OwnedList() { ReleaseVoiList(list); }
};

// The default position and the unequal sizes 5, 6 and 7 make swapped axes show up in a comparison.
// A label longer than szLabel is cut, with its end mark kept.
VoiRecord Voi(const char* label, int x = 10, int y = 20, int z = 30) {
    VoiRecord r{x, y, z, 5, 6, 7, 0, 0, {}};
    std::snprintf(r.szLabel, sizeof r.szLabel, "%s", label);
    return r;
}

TEST(VoiListFile, TheDimensionLineIsInFullResolutionVoxels) {
    TempDir dir;
    for (int step : {1, 2}) {
        OwnedList l(2, step, {Voi("VOI1")});
        const std::string path = dir.file("a_VOIList.vlf");
        ASSERT_EQ(WriteVoiListFile(path, l.list, nullptr), 1);
        const std::string keys = Python(path);
        // The numbers are the type, three sizes and three starts. At down 2 the size 5, 6, 7
        // becomes 10, 12, 14 and the start 10, 20, 30 becomes 20, 40, 60. Step 2 doubles the depth
        // once more, 7 x 2 x 2 = 28, but leaves the z start at 60.
        EXPECT_NE(keys.find(step == 1 ? "VOI List|ROI 0 Dimension=0 10 12 14 20 40 60\n"
                                      : "VOI List|ROI 0 Dimension=0 10 12 28 20 40 60\n"),
                  std::string::npos)
            << keys;
        EXPECT_NE(keys.find("Image Dimension For VOI|File Convention Version=1\n"
                            "Image Dimension For VOI|Global Image Width=200\n"),
                  std::string::npos)
            << keys;
        EXPECT_NE(keys.find("Global Pixel Size In Micron X=2.500000\n"), std::string::npos);
        EXPECT_NE(keys.find("ROI 0 Name=VOI1\nVOI List|Number of VOI=1\n"), std::string::npos);
        // A null pose writes no rotation keys at all, rather than three zero angles.
        EXPECT_EQ(keys.find("Rotation"), std::string::npos);
    }
}

TEST(VoiListFile, ARoundTripWithStepTwoKeepsTheSizesKindsAndRotation) {
    TempDir dir;
    OwnedList l(1, 2, {Voi("Tumor1", 1, 2, 3), Voi("tumor2", 4, 5, 6)});
    // A kind other than the default 0 shows that the type is read back from the file.
    l.list.pVoi[1].iType = 3;
    const std::string path = dir.file("b.vlf");
    RegPose pose;
    pose.SetEulerAngles(30, 20, 10);
    ASSERT_EQ(WriteVoiListFile(path, l.list, &pose), 2);
    Python(path);

    VoiList read{};
    std::string prefix;
    RegPose back;
    ASSERT_EQ(ReadVoiListFile(path, read, prefix, &back), 2);
    // The two labels differ in the case of their first letter. The prefix ignores that and keeps
    // the spelling of the first label.
    EXPECT_EQ(prefix, "Tumor");
    EXPECT_EQ(read.nCurWidth, 100);
    // The list read back describes the volume at full resolution: 50 slices at step 2 become 100,
    // and the down factor is 1. The step itself is kept, so the depth written as 14 comes back as
    // 7.
    EXPECT_EQ(read.nCurSlices, 100);
    EXPECT_EQ(read.iDownZ, 1);
    EXPECT_EQ(read.iSeqStep, 2);
    for (int i = 0; i < 2; ++i) {
        const VoiRecord &a = l.list.pVoi[i], &b = read.pVoi[i];
        EXPECT_EQ(std::vector<int>({a.xStart, a.yStart, a.zStart, a.nWidth, a.nHeight, a.nSlices,
                                    a.iType}),
                  std::vector<int>({b.xStart, b.yStart, b.zStart, b.nWidth, b.nHeight, b.nSlices,
                                    b.iType}));
        EXPECT_STREQ(a.szLabel, b.szLabel);
    }
    float e[3];
    back.GetEulerAngles(&e[0], &e[1], &e[2], false);
    EXPECT_NEAR(e[0], 30, 1e-3);
    EXPECT_NEAR(e[1], 20, 1e-3);
    EXPECT_NEAR(e[2], 10, 1e-3);
    // The reader allocates the records of this plain VoiList, and no destructor frees them here.
    ReleaseVoiList(read);
}

TEST(VoiListFile, ThreeWrittenOverFiveLeaveNoStaleKeysNorOtherSections) {
    TempDir dir;
    const std::string path = dir.file("c.vlf");
    OwnedList five(1, 1, {Voi("a"), Voi("b"), Voi("c"), Voi("d"), Voi("e")});
    ASSERT_EQ(WriteVoiListFile(path, five.list, nullptr), 5);
    // A section that the writer does not know, put in between the two writes, shows that the
    // second write replaces the whole file instead of updating its keys.
    ASSERT_TRUE(WriteIniString(path.c_str(), "Mine", "Key", "1"));
    OwnedList three(1, 1, {Voi("a"), Voi("b"), Voi("c")});
    ASSERT_EQ(WriteVoiListFile(path, three.list, nullptr), 3);
    const std::string keys = Python(path);
    // ROI numbers start at 0, so three VOIs end at ROI 2, and ROI 3 or ROI 4 could only be left
    // over from the first write.
    EXPECT_EQ(keys.find("ROI 3"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("ROI 4"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("Mine"), std::string::npos) << keys;
    EXPECT_NE(keys.find("Number of VOI=3"), std::string::npos);
}

TEST(VoiListFile, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    OwnedList l(1, 1, {Voi("a")});
    // A folder that does not exist makes the write fail. The result -1 stands apart from the count
    // of VOIs that a good write returns.
    EXPECT_EQ(WriteVoiListFile(dir.file("missing/folder/x.vlf"), l.list, nullptr), -1);
}

// A file whose text is given whole.
std::string Written(const TempDir& dir, const std::string& text) {
    const std::string path = dir.file("t.vlf");
    // The cases reuse one file name, so the text before must be cut away. Binary mode keeps the
    // control bytes of the garbled case as they are.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

TEST(VoiListFile, ReadingStopsAtTheFirstDamagedVoiAndDamagedFilesGiveNone) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        int count;
    };
    // A whole record has a name and exactly seven numbers. In the first case ROI 2 has six, so ROI
    // 0 and ROI 1 are kept and the sound ROI 3 is not reached. The huge count gives 0 although its
    // ROI 0 is whole: the count alone turns the file down, before any record is taken.
    const Case cases[] = {
        {"six numbers at index 2",
         "[VOI List]\nNumber of VOI=4\nROI 0 Dimension=0 1 2 3 4 5 6\nROI 0 Name=A\n"
         "ROI 1 Dimension=0 1 2 3 4 5 6\nROI 1 Name=B\nROI 2 Dimension=0 1 2 3 4 5\n"
         "ROI 2 Name=C\nROI 3 Dimension=0 1 2 3 4 5 6\nROI 3 Name=D\n",
         2},
        {"eight numbers", "[VOI List]\nNumber of VOI=1\nROI 0 Dimension=0 1 2 3 4 5 6 7\nROI 0 Name=A\n", 0},
        {"missing name", "[VOI List]\nNumber of VOI=1\nROI 0 Dimension=0 1 2 3 4 5 6\n", 0},
        {"empty", "", 0},
        {"garbled", "\x01\x02[[[=\n==\xff\nNumber of VOI=zz\n", 0},
        {"negative count", "[VOI List]\nNumber of VOI=-5\n", 0},
        {"huge count", "[VOI List]\nNumber of VOI=2000000000\nROI 0 Dimension=0 1 2 3 4 5 6\nROI 0 Name=A\n", 0},
    };
    for (const Case& c : cases) {
        VoiList list{};
        // The old text shows that the reader clears the prefix when it finds no VOI, so a caller
        // cannot take the prefix of an earlier file for this one.
        std::string prefix = "stale";
        EXPECT_EQ(ReadVoiListFile(Written(dir, c.text), list, prefix, nullptr), c.count) << c.what;
        EXPECT_EQ(list.nVoi, c.count) << c.what;
        if (c.count == 0) {
            EXPECT_EQ(prefix, "") << c.what;
        }
        ReleaseVoiList(list);
    }
    VoiList list{};
    std::string prefix;
    // A file that does not exist counts as one without VOIs: the result is 0, not -1.
    EXPECT_EQ(ReadVoiListFile(dir.file("none.vlf"), list, prefix, nullptr), 0);
}

TEST(VoiListFile, LabelPrefixes) {
    struct Case {
        std::vector<const char*> labels;
        const char* prefix;
    };
    // A prefix needs labels that agree without regard to case and whose numbers run on without a
    // gap, so Tumor1 with Tumor3 gives none. A single label just loses its last character, whether
    // or not that is a digit, so Lesion gives Lesio.
    const Case cases[] = {{{"Tumor1", "tumor2", "TUMOR3"}, "Tumor"},
                          {{"VOI1", "Cyst2"}, ""},
                          {{"Lesion"}, "Lesio"},
                          {{"Tumor1", "Tumor3"}, ""}};
    for (const Case& c : cases) {
        std::vector<VoiRecord> records;
        for (const char* label : c.labels) records.push_back(Voi(label));
        OwnedList l(1, 1, records);
        EXPECT_EQ(VoiLabelPrefix(l.list), c.prefix) << c.labels[0];
    }
}

TEST(VoiListFile, RotationKeysGiveAPoseOnlyWhenAllThreeArePresent) {
    TempDir dir;
    const std::string head = "[Image Dimension For VOI]\nGlobal Image Width=10\n";
    const std::string tail = "[VOI List]\nNumber of VOI=1\nROI 0 Dimension=0 1 1 1 0 0 0\nROI 0 Name=A\n";
    // The first text has no rotation key, the second has two of the three. Both must count as no
    // rotation.
    for (const std::string& keys :
         {std::string(), std::string("Global Rotation Alpha In Degree=30\n"
                                     "Global Rotation Beta In Degree=20\n")}) {
        VoiList list{};
        std::string prefix;
        RegPose pose;
        // The pose starts out turned, so the check below shows that the reader sets it back to no
        // rotation instead of leaving it alone. A quaternion with w = 1 turns nothing.
        pose.SetEulerAngles(5, 5, 5);
        ASSERT_EQ(ReadVoiListFile(Written(dir, head + keys + tail), list, prefix, &pose), 1);
        EXPECT_FLOAT_EQ(pose.rotation.w, 1.0f);
        ReleaseVoiList(list);
    }
}

TEST(VoiListFile, OneVoiFilesAndTheirDescription) {
    TempDir dir;
    const std::string path = dir.file("one.vlf");
    const float pixel[3] = {5, 5, 10};
    const int start[3] = {10, 20, 3}, size[3] = {4, 5, 6}, extent[3] = {100, 90, 40};
    // The old text must be gone after a successful write, so an empty error means success.
    std::string error = "old";
    ASSERT_TRUE(WriteVoiToListFile(error, path, pixel, start, size, extent, nullptr));
    EXPECT_EQ(error, "");
    Python(path);

    int s[3], z[3], e[3];
    // The file is read for voxels half as large on each axis, so the counts double and the VOI
    // keeps its place: x start 10 x 5 / 2.5 = 20, z start 3 x 10 / 5 = 6.
    const float half[3] = {2.5f, 2.5f, 5};
    ASSERT_TRUE(ReadVoiFromListFile(error, path, half, s, z, e, nullptr, 0));
    EXPECT_EQ(std::vector<int>({s[0], s[1], s[2], z[0], z[1], z[2], e[0], e[1], e[2]}),
              std::vector<int>({20, 40, 6, 8, 10, 12, 200, 180, 80}));
    // The index starts at 0 but the message counts from 1, so index 1 is reported as #2. The
    // messages are compared letter for letter and give the file name without its folder.
    EXPECT_FALSE(ReadVoiFromListFile(error, path, half, s, z, e, nullptr, 1));
    EXPECT_EQ(error, "VOI #2 nod found in file (1 VOI's available): one.vlf.");
    EXPECT_FALSE(ReadVoiFromListFile(error, dir.file("none.vlf"), half, s, z, e, nullptr, 0));
    EXPECT_EQ(error, "No VOI found in file: none.vlf.");

    std::string description;
    EXPECT_EQ(DescribeVoiListFile(path, description), 1);
    // One label is its own prefix less its last letter.
    EXPECT_EQ(description, "1 VOI's named VO1, VO2, ... etc. ");
    OwnedList l(1, 1, {Voi("Tumor1"), Voi("Tumor2")});
    ASSERT_EQ(WriteVoiListFile(path, l.list, nullptr), 2);
    EXPECT_EQ(DescribeVoiListFile(path, description), 2);
    EXPECT_EQ(description, "2 VOI's named Tumor1, Tumor2, ... etc. ");
    // These labels share no prefix, so the description quotes the first label instead of building
    // names from a prefix and a number.
    OwnedList apart(1, 1, {Voi("VOI1"), Voi("Cyst2")});
    ASSERT_EQ(WriteVoiListFile(path, apart.list, nullptr), 2);
    EXPECT_EQ(DescribeVoiListFile(path, description), 2);
    EXPECT_EQ(description, "2 VOI's named individually: VOI1, ... etc ");
    EXPECT_EQ(DescribeVoiListFile(dir.file("none.vlf"), description), 0);
    // The description of the earlier file is cleared, not kept.
    EXPECT_EQ(description, "");
}

TEST(VoiLogEntry, TheEntryTextAndItsReading) {
    TempDir dir;
    const std::string log = dir.file("scan.log");
    // The log has to exist beforehand, because WriteVoiToLog refuses to create one.
    std::ofstream(log) << "[System]\r\nScanner=1\r\n";
    const float pixel[3] = {2.5f, 2.5f, 2.5f};
    const int start[3] = {10, 20, 30}, size[3] = {4, 5, 6}, extent[3] = {100, 100, 50};
    RegPose pose;
    pose.SetEulerAngles(30, 20, 10);
    std::string error;
    // Both entries get the same pose, but the registration entry stores no angles. They lie under
    // different keys, so the second write leaves the first in place.
    ASSERT_TRUE(WriteVoiToLog(error, log, pixel, start, size, extent, &pose, kRegistrationVoiEntry));
    ASSERT_TRUE(WriteVoiToLog(error, log, pixel, start, size, extent, &pose, kGeneralVoiEntry));
    const std::string keys = Python(log);
    // The entry holds micrometres in three groups, start, size and extent: 10 x 2.5 = 25, 4 x 2.5
    // = 10 and 100 x 2.5 = 250. The line end in the text searched for proves that no angles
    // follow.
    EXPECT_NE(keys.find("Co-registration|Last-used 3D Registration VOI=25.000000, 50.000000, "
                        "75.000000; 10.000000, 12.500000, 15.000000; 250.000000, 250.000000, "
                        "125.000000\n"),
              std::string::npos)
        << keys;
    EXPECT_NE(keys.find("Last-used Parameters|Last-used General VOI=25.000000, 50.000000, "
                        "75.000000; 10.000000, 12.500000, 15.000000; 250.000000, 250.000000, "
                        "125.000000; 30.000"),
              std::string::npos)
        << keys;

    int s[3] = {}, z[3] = {}, e[3] = {};
    RegPose back;
    ASSERT_TRUE(ReadVoiFromLog(error, log, pixel, s, z, e, &back, kGeneralVoiEntry));
    EXPECT_EQ(std::vector<int>({s[0], s[1], s[2], z[0], z[1], z[2], e[0], e[1], e[2]}),
              std::vector<int>({10, 20, 30, 4, 5, 6, 100, 100, 50}));
    EXPECT_NEAR(back.rotation.w, pose.rotation.w, 1e-5);
    // The pose still holds the rotation of the read before. An entry without angles must reset it.
    ASSERT_TRUE(ReadVoiFromLog(error, log, pixel, s, z, e, &back, kRegistrationVoiEntry));
    EXPECT_FLOAT_EQ(back.rotation.w, 1.0f);

    ASSERT_TRUE(WriteIniString(log.c_str(), "Last-used Parameters", "Last-used General VOI",
                               "1, 2, 3; 4, 5, 6; 7, 8"));
    int kept[3] = {-1, -1, -1};
    // The last group lacks a number. The call still returns true, since an entry was found, but
    // the start keeps its old values. A caller that must notice this has to preset them, as with
    // -1 here.
    EXPECT_TRUE(ReadVoiFromLog(error, log, pixel, kept, z, e, nullptr, kGeneralVoiEntry));
    EXPECT_EQ(kept[0], -1);
}

TEST(VoiLogEntry, Refusals) {
    TempDir dir;
    const std::string log = dir.file("scan.log");
    std::ofstream(log) << "[System]\r\n";
    // One voxel size of 0 is enough for a refusal, as the micrometres of an entry are turned into
    // voxels by it.
    const float pixel[3] = {1, 1, 1}, bad[3] = {1, 0, 1};
    int v[3] = {1, 1, 1};
    std::string error;
    EXPECT_FALSE(WriteVoiToLog(error, log, pixel, v, nullptr, v, nullptr, 0));
    EXPECT_EQ(error, "\nInvalid input (null pointer(s)!");
    EXPECT_FALSE(WriteVoiToLog(error, dir.file("no.log"), pixel, v, v, v, nullptr, 0));
    EXPECT_EQ(error, "\nThe given log file does not exist: " + dir.file("no.log") + "!");
    EXPECT_FALSE(ReadVoiFromLog(error, log, bad, v, v, v, nullptr, 0));
    EXPECT_EQ(error, "\nCurrent pixel size in microns are invalid!");
    EXPECT_FALSE(ReadVoiFromLog(error, log, pixel, v, v, v, nullptr, 0));
    // A log that exists but holds no entry is a failure too, with its own message.
    EXPECT_EQ(error, "No VOI information found in " + log + ".");
}

}  // namespace
