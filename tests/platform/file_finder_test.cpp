/*
 * Checks wildcard matching on plain strings, then folder listing and the look-up of companion
 * files on real files in a temporary folder. Case is ignored throughout, but a companion whose
 * name fits exactly wins over one that differs in case. Nothing found gives an empty list or an
 * empty string. The tests need a file system that keeps names differing only in case apart.
 */
#include "platform/file_finder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

TEST(FileFinder, WildcardsMatchOneOrAnyCharactersIgnoringCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"scan0001.tif", "scan????.tif", true},
        {"SCAN0001.TIF", "scan????.tif", true},
        {"scan001.tif", "scan????.tif", false},
        {"scan00001.tif", "scan????.tif", false},
        {"scan_spr.bmp", "scan_spr.*", true},
        {"scan_arc.tif", "scan_ar*.*", true},
        {"scan_ar.tif", "scan_ar*.*", true},
        {"scan_ar", "scan_ar*.*", false},
        {"scan.log", "scan.log", true},
        {"scan.logs", "scan.log", false},
        {"a*b", "a*b*", true},
        {"", "*", true},
        {"", "?", false},
        {"abcabcabd", "*abd", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FileFinder, ListsMatchingFilesSortedWithTheFolderAsWritten) {
    tq::test::TempDir dir;
    for (const char* name : {"scan0002.tif", "SCAN0001.TIF", "scan0003.bmp", "other0001.tif"})
        std::ofstream(dir.file(name)) << 'x';
    std::filesystem::create_directory(dir.file("scan0004.tif"));  // a folder is never a member
    // A link counts as what it leads to: a file, or nothing at all.
    std::filesystem::create_symlink(dir.file("scan0002.tif"), dir.file("scan0005.tif"));
    std::filesystem::create_symlink(dir.file("gone.tif"), dir.file("scan0006.tif"));

    const auto found = ListMatchingFiles(dir.file("scan????.tif"));
    // Five names fit the pattern, but the folder and the link to nowhere drop out.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], dir.file("SCAN0001.TIF"));
    EXPECT_EQ(found[1], dir.file("scan0002.tif"));
    EXPECT_EQ(found[2], dir.file("scan0005.tif"));
    EXPECT_TRUE(ListMatchingFiles(dir.file("missing/scan*.tif")).empty());
}

TEST(FileFinder, CompanionFilesAreFoundExactlyFirstThenIgnoringCase) {
    tq::test::TempDir dir;
    std::ofstream(dir.file("SCAN.LOG")) << 'x';
    // The result is the name as it stands on disk, not as it was asked for.
    EXPECT_EQ(FindCompanionFile(dir.file("scan.log")), dir.file("SCAN.LOG"));
    std::ofstream(dir.file("scan.log")) << 'x';
    EXPECT_EQ(FindCompanionFile(dir.file("scan.log")), dir.file("scan.log"));
    EXPECT_EQ(FindCompanionFile(dir.file("scan.enc")), "");
    EXPECT_TRUE(FileExists(dir.file("scan.log")));
    EXPECT_FALSE(FileExists(dir.path().string()));
}

// Several companions of one dataset are looked up at once with the same outcome, path by path,
// as one look-up each: exact names first, else the first by name of those differing in case.
TEST(FileFinder, CompanionFilesOfOneFolderAreFoundTogetherAsEachAlone) {
    tq::test::TempDir dir;
    for (const char* name : {"scan.log", "scan_SPR.bmp", "scan_spr.BMP", "SCAN_cfg.txt"})
        std::ofstream(dir.file(name)) << 'x';
    std::filesystem::create_directory(dir.file("scan_par.txt"));
    const std::vector<std::string> paths = {dir.file("scan.log"),     dir.file("scan_spr.bmp"),
                                            dir.file("scan_dicom.txt"), dir.file("scan_cfg.txt"),
                                            dir.file("scan_par.txt"), dir.path().string() + "/"};
    // The results keep the order and number of the paths. The folder scan_par.txt and the last
    // path, which ends in a slash and names no file, each give an empty string in their own place.
    const std::vector<std::string> found = FindCompanionFiles(paths);
    ASSERT_EQ(found.size(), paths.size());
    EXPECT_EQ(found[0], dir.file("scan.log"));
    // Two files differ from this name in case only; S sorts before s in byte order, so
    // scan_SPR.bmp comes first.
    EXPECT_EQ(found[1], dir.file("scan_SPR.bmp"));
    EXPECT_EQ(found[2], "");
    EXPECT_EQ(found[3], dir.file("SCAN_cfg.txt"));
    EXPECT_EQ(found[4], "");
    EXPECT_EQ(found[5], "");
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(found[i], FindCompanionFile(paths[i]));
}
