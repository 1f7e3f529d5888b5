/*
 * Checks how saved series are named, where they are put and which existing ones a new run would
 * replace. A series name joins the output folder, the dataset's name without index digits and
 * extension, and a suffix; slice and log names are then built on it. The folder tests use real
 * temporary directories, because the functions create folders and look for files on disk as part
 * of their work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "registration3d/engine/reg_save_names.h"
#include "tests/support/temp_dir.h"

using tq::test::TempDir;
using tq::test::WriteFileBytes;

TEST(RegSaveNames, SeriesAndSliceNames) {
    // Four digits come off "bone_0012", leaving "bone_", and the suffix brings its own underscore,
    // hence the double one. The next case strips five digits from "bone00012" and gets a single
    // underscore.
    EXPECT_EQ(RegSeriesName("/out/", "/data/bone_0012.tif", 4, kRegTargetSuffix), "/out/bone__Tar");
    EXPECT_EQ(RegSeriesName("/out/", "/data/bone00012.bmp", 5, kRegReferenceSuffix),
              "/out/bone_Ref");
    // The stem "a" is shorter than the four index digits, so there is no series name and the
    // result is empty.
    EXPECT_EQ(RegSeriesName("/out/", "a.b", 4, kRegDifferenceSuffix), "");
    EXPECT_EQ(RegSliceFileName("/out/bone__Diff", 7, 4, "png"), "/out/bone__Diff0007.png");
    // A slice path of 260 characters or more is refused.
    EXPECT_FALSE(RegSeriesPathTooLong(std::string(251, 'a'), 4));
    // A name of 252 characters, 4 index digits and 4 more for the dot and a three-letter extension
    // make 260; with 251 it is 259 and still passes.
    EXPECT_TRUE(RegSeriesPathTooLong(std::string(252, 'a'), 4));
}

TEST(RegSaveNames, TypedFolderGetsItsSlashAndIsCreated) {
    TempDir dir;
    std::string error;
    std::string typed = dir.file("out");  // no final '/'
    ASSERT_TRUE(std::filesystem::create_directory(typed));
    // The path is changed in place: the final slash is added to the caller's string, which can
    // then be joined directly with a series name.
    EXPECT_TRUE(PrepareRegSaveFolder(typed, error));
    EXPECT_EQ(typed, dir.file("out") + "/");
    EXPECT_EQ(RegSeriesName(typed, "/d/scan_0000.tif", 4, kRegTargetSuffix),
              dir.file("out") + "/scan__Tar");

    std::string missing = dir.file("new/deeper/");
    EXPECT_TRUE(PrepareRegSaveFolder(missing, error));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("new/deeper")));

    // A regular file named "plain" stands where a parent folder would be needed, so creation must
    // fail for any user, root included.
    WriteFileBytes(dir.file("plain"), "x");
    std::string under = dir.file("plain/sub");
    EXPECT_FALSE(PrepareRegSaveFolder(under, error));
    EXPECT_EQ(error, "Failed to create the output folder: " + dir.file("plain/sub") + "/");
}

TEST(RegSaveNames, DefaultFolderIsRegistrationBesideTheTarget) {
    TempDir dir;
    const std::string target = dir.file("scan_0000.tif");
    // Asking for the default also creates the folder, as the next check shows.
    EXPECT_EQ(DefaultRegSaveFolder("", target), dir.file("Registration") + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("Registration")));
    // The last folder used wins while it exists.
    std::filesystem::create_directory(dir.file("last"));
    EXPECT_EQ(DefaultRegSaveFolder(dir.file("last") + "/", target), dir.file("last") + "/");
    EXPECT_EQ(DefaultRegSaveFolder(dir.file("gone") + "/", target), dir.file("Registration") + "/");
    // No Registration folder can be made in a read-only folder: the target's own folder.
    if (geteuid() != 0) {
        // Runs for ordinary users only: root isn't held back by mode 0555 and could create the
        // folder, so the fallback wouldn't be reached.
        std::filesystem::create_directory(dir.file("ro"));
        chmod(dir.file("ro").c_str(), 0555);
        EXPECT_EQ(DefaultRegSaveFolder("", dir.file("ro/scan_0000.tif")), dir.file("ro") + "/");
        chmod(dir.file("ro").c_str(), 0755);
    }
}

TEST(RegSaveNames, OnlySeriesWithFilesOfTheirExtensionAreListed) {
    TempDir dir;
    const std::string tar = dir.file("a__Tar"), ref = dir.file("a__Ref"), diff = dir.file("a__Diff");
    WriteFileBytes(tar + "0000.png", "p");
    WriteFileBytes(ref + "0000.bmp", "b");  // another extension: left alone
    // The last entry has an empty series, the result for a dataset name that is too short; it must
    // not be listed.
    const std::vector<RegSeriesOnDisk> planned = {
        {tar, 4, "png"}, {ref, 4, "png"}, {diff, 4, "png"}, {"", 4, "png"}};
    const auto existing = ExistingRegSeries(planned);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0].series, tar);
    EXPECT_EQ(StaleSeriesQuestion(existing),
              "These series exist already and will be deleted before saving:\n"
              "a__Tar????.png\nContinue?");
    // A log alone counts too: it would be replaced.
    WriteFileBytes(diff + ".log", "[x]\n");
    EXPECT_EQ(ExistingRegSeries(planned).size(), 2u);
}
