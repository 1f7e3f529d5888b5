/*
 * Checks how GetVersionInfo turns a text resource embedded in a program file into version strings
 * and fixed numbers. The tests read the running program's own resource first, by a null path and
 * then through its file, and after that small files that Write puts into a temporary directory.
 * Those files vary the resource text, so the expected strings show which line feeds which field
 * and what a failed lookup leaves in the record.
 */
#include "core/version_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// The tag is put together at run time, so that this program file holds only its own resource.
std::string Tag() { return std::string("Tarvel") + "VersionResource 1\n"; }

const std::string kResource2345 = "program bytes before\x01\x02" + Tag() +
                                  "FileVersion=9.9.9.9\n"
                                  "ProductVersion=2.3.4.5\n"
                                  "\\VarFileInfo\\Translation=0409 04e4\n"
                                  "\\StringFileInfo\\040904e4\\ProductName=Other\n"
                                  "\\StringFileInfo\\040904e4\\Comments=A comment\n"
                                  "\\StringFileInfo\\04070000\\ProductName=Wrong table\n";

std::string Write(const tq::test::TempDir& dir, const char* name, const std::string& bytes) {
    const std::string path = dir.file(name);
    // The zero byte and the trailer put unrelated bytes behind the resource text. The temporary
    // stream closes at the end of this statement, so the file is written out before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes << std::string(1, '\0') << "trailer";
    return path;
}

TEST(VersionInfo, OwnResourceCarriesTheProjectVersionAndNoComments) {
    FileVersionInfo info;
    // With the record full of 'x', a field that the call leaves untouched fails the comparisons
    // below, the empty comments included.
    std::memset(&info, 'x', sizeof info);
    ASSERT_EQ(GetVersionInfo(&info, nullptr, 4), 1);
    EXPECT_STREQ(info.versionText, "Version: 1.0.0.0");
    EXPECT_STREQ(info.productName, "Tarvel");
    EXPECT_STREQ(info.legalNotice, "Copyright (C) 2026 Korvane");
    EXPECT_STREQ(info.comments, "");
    EXPECT_EQ(info.fixedInfo.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.fixedInfo.dwProductVersionMS, 0x00010000u);
    // The same resource is found in the program file itself.
    FileVersionInfo fromFile{};
    ASSERT_EQ(GetVersionInfo(&fromFile, "/proc/self/exe", 3), 1);
    EXPECT_STREQ(fromFile.versionText, "Version: 1.0.0");
    EXPECT_STREQ(fromFile.productName, "Tarvel");
}

TEST(VersionInfo, ComponentsChooseTheVersionText) {
    tq::test::TempDir dir;
    const std::string path = Write(dir, "program", kResource2345);
    struct Case {
        int components;
        const char* text;
    } cases[] = {{9, "Version: 2.3.4.5"}, {4, "Version: 2.3.4.5"}, {3, "Version: 2.3.4"},
                 {2, "Version: 2.3"},     {0, "Version: 2.3"},     {-1, "Version: 2.3"}};
    // A count of 9 acts as 4, and 0 and -1 act as 2.
    for (const Case& c : cases) {
        FileVersionInfo info{};
        ASSERT_EQ(GetVersionInfo(&info, path.c_str(), c.components), 1);
        EXPECT_STREQ(info.versionText, c.text);
        EXPECT_STREQ(info.productName, "Other");  // from the table of the first translation
        EXPECT_STREQ(info.legalNotice, "");
        EXPECT_STREQ(info.comments, "A comment");
        // Major and minor share one word: 9 * 65536 + 9, from FileVersion.
        EXPECT_EQ(info.fixedInfo.dwFileVersionMS, 0x00090009u);
    }
}

TEST(VersionInfo, MissingResourceOrTranslation) {
    tq::test::TempDir dir;
    FileVersionInfo info;
    std::memset(&info, 'x', sizeof info);
    // A tag without version lines behind it gives 0, with the four strings emptied over the 'x'
    // filling.
    const std::string plain = Write(dir, "plain", "no resource, only the tag line " + Tag());
    EXPECT_EQ(GetVersionInfo(&info, plain.c_str(), 4), 0);
    EXPECT_STREQ(info.versionText, "");
    EXPECT_STREQ(info.productName, "");
    EXPECT_STREQ(info.legalNotice, "");
    EXPECT_STREQ(info.comments, "");
    EXPECT_EQ(GetVersionInfo(&info, dir.file("missing").c_str(), 4), 0);
    const std::string noTable = Write(dir, "notable",
                                      Tag() +
                                          "FileVersion=1.2.3.4\n"
                                          "ProductVersion=1.2.3.4\n"
                                          "\\StringFileInfo\\040904e4\\ProductName=X\n");
    EXPECT_EQ(GetVersionInfo(&info, noTable.c_str(), 4), 0);
    EXPECT_STREQ(info.versionText, "Version: 1.2.3.4");  // kept, though the result is 0
    EXPECT_STREQ(info.productName, "");
}

}  // namespace
