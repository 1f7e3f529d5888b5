// The datasets named after VOI labels: destinations, labels that cannot name a dataset, clashes
// and their unattended resolution, and the series format.
#include <gtest/gtest.h>

#include <filesystem>

#include "navigation/engine/voi_dataset_names.h"
#include "tests/support/temp_dir.h"

namespace {

// Trailing underscores are cut from the label before it is used, and one is put back at the end of
// the prefix: "Right__" gives "Right_". A label of nothing but underscores keeps a single one, so
// the folder name never becomes empty.
TEST(VoiDatasetNames, FolderAndPrefixFollowTheTwoOptions) {
    struct Case {
        bool subFolder, keepPrefix;
        const char* label;
        const char* folder;
        const char* prefix;
    };
    const Case cases[] = {
        {true, true, "Left", "/d/Left", "/d/Left/scan_Left_"},
        {true, false, "Left", "/d/Left", "/d/Left/Left_"},
        {false, true, "Right__", "/d", "/d/scan_Right_"},
        {false, false, "Right", "/d", "/d/Right_"},
        {true, true, "___", "/d/_", "/d/_/scan___"},
    };
    for (const Case& c : cases) {
        const VoiDestination d = VoiDatasetDestination("/d", "scan", c.label, c.subFolder,
                                                       c.keepPrefix);
        EXPECT_EQ(d.folder, c.folder) << c.label;
        EXPECT_EQ(d.prefix, c.prefix) << c.label;
    }
}

TEST(VoiDatasetNames, LabelsThatWouldLeaveTheFolderAreRefused) {
    for (const char* good : {"VOI1", "Left", "a.b", "..x", "_", "tumor "})
        EXPECT_TRUE(VoiLabelNamesDataset(good)) << good;
    // ".._" and "._" are refused because cutting the underscore leaves ".." and ".", which name
    // folders that already exist.
    for (const char* bad : {"", "../x", "a/b", "a\\b", ".", "..", ".._", "._", "tab\there"})
        EXPECT_FALSE(VoiLabelNamesDataset(bad)) << bad;

    tq::test::TempDir dir;
    std::filesystem::create_directory(dir.file("inside"));
    std::filesystem::create_directory(dir.file("outside"));
    std::filesystem::create_directory(dir.file("inside/data"));
    // The link's path lies below the data folder but leads out of it, so the check has to follow
    // links and not just compare text.
    std::filesystem::create_directory_symlink(dir.file("outside"), dir.file("inside/data/away"));
    const std::string data = dir.file("inside/data");
    EXPECT_TRUE(InsideFolder(data, data));
    EXPECT_TRUE(InsideFolder(data, data + "/Left"));  // not made yet
    EXPECT_FALSE(InsideFolder(data, data + "/away"));
    EXPECT_FALSE(InsideFolder(data, data + "/../x"));
    // "inside/database" begins with the same letters as "inside/data"; the comparison must end at
    // a whole folder name.
    EXPECT_FALSE(InsideFolder(data, dir.file("inside/database")));
}

// Labels clash when they are equal after dropping outer spaces and trailing underscores and
// ignoring case. Each pair is reported, counted from 1, so three equal labels give three lines.
TEST(VoiDatasetNames, ClashesAreLabelsNamingOneDataset) {
    const std::vector<std::string> labels = {"Tumor", "VOI_", "tumor ", "VOI__", "Other", " TUMOR"};
    const auto clashes = VoiLabelClashes(labels);
    EXPECT_EQ(VoiClashReport(clashes), "VOI 1 and 3 have identical label.\n"
                                       "VOI 1 and 6 have identical label.\n"
                                       "VOI 2 and 4 have identical label.\n"
                                       "VOI 3 and 6 have identical label.\n");

    std::vector<std::string> task = labels;
    std::vector<bool> unresolved;
    // The first label of a clash stays and later ones get an R until they are unique. " TUMOR"
    // needs two: "TUMORR" would equal "tumorR" when case is ignored.
    EXPECT_TRUE(ResolveVoiLabelClashes(task, unresolved));
    EXPECT_EQ(task, (std::vector<std::string>{"Tumor", "VOI_", "tumorR", "VOI__R", "Other",
                                              "TUMORRR"}));
    EXPECT_TRUE(VoiLabelClashes(task).empty());

    // A 15-letter label cannot grow: that VOI stays unresolved, the others go on.
    std::vector<std::string> full = {"ABCDEFGHIJKLMNO", "abcdefghijklmno", "x"};
    // The result is false if at least one label stays unresolved, and the vector tells which.
    EXPECT_FALSE(ResolveVoiLabelClashes(full, unresolved));
    EXPECT_EQ(unresolved, (std::vector<bool>{false, true, false}));
}

// 16-bit data becomes TIFF whatever the source was. For 8-bit data the source extension decides,
// in either case of letters, and a TIFF source turns into PNG.
TEST(VoiDatasetNames, SixteenBitGivesTiffEightBitKeepsBmpAndJpgElsePng) {
    struct Case {
        bool sixteen;
        const char* source;
        int index;
        const char* ext;
    };
    const Case cases[] = {{true, "bmp", 1, "tif"}, {true, "tif", 1, "tif"}, {false, "BMP", 0, "bmp"},
                          {false, "jpg", 2, "jpg"}, {false, "tif", 3, "png"}, {false, "png", 3, "png"}};
    for (const Case& c : cases) {
        const VoiOutputFormat f = VoiSeriesFormat(c.sixteen, c.source);
        EXPECT_EQ(f.typeIndex, c.index) << c.source;
        EXPECT_STREQ(f.extension, c.ext) << c.source;
    }
}

}  // namespace
