/*
 * Checks reading and writing of INI text through the private profile functions. Reads take the
 * first section and the first key that match without regard to case, while writes touch the lines
 * concerned and keep the rest, adding a line end to an unfinished last line when text follows it.
 * Most tests share a fixture that gives each its own folder and path, write the starting bytes
 * there, and compare either single values or the whole file afterwards.
 */
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Also checks on each call that the returned count is the length of the text without its ending
// null, even when the text was cut. Keep size from 1 to 256: the buffer holds 256 bytes and starts
// out uninitialised.
std::string Read(const std::string& file, const char* section, const char* key,
                 const char* def = "dflt", uint32_t size = 256) {
    char buffer[256];
    const uint32_t n = GetPrivateProfileStringA(section, key, def, buffer, size, file.c_str());
    EXPECT_EQ(n, std::string(buffer).size());
    return buffer;
}

class ProfileFile : public testing::Test {
protected:
    // Must stay declared before file, which is built from it, since members are initialised in
    // order of declaration.
    tq::test::TempDir dir;
    std::string file = dir.file("scan.log");
};

TEST_F(ProfileFile, ReadsNamesWithoutCaseAndTrimsBlanksQuotesAndLineEnds) {
    tq::test::WriteFileBytes(file,
                             "top=before any section\r\n"
                             "  [ System ]  \r\n"
                             ";Scanner=commented\r\n"
                             "  Scanner  =  Korvane5110  \r\n"
                             "Quoted=\"  inner  \"\r\n"
                             "Single='x'\n"
                             "Unbalanced=\"x\n"
                             "NoEquals\n"
                             "Dup=first\n"
                             "dup=second\n"
                             "Empty=\n"
                             "[Other]\n"
                             "Scanner=other section\n"
                             "[system]\n"
                             "Late=in a second System section\n"
                             "Last=no final newline");
    // Quotes are taken off only as a pair, and blanks inside them stay. A line without an equals
    // sign counts as no key and gives the default, while Empty is a key and gives an empty text.
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"SYSTEM", "scanner", "Korvane5110"},
        {" System  ", "Scanner  ", "Korvane5110"},  // the caller's blanks do not count
        {"System", "Quoted", "  inner  "},
        {"System", "Single", "x"},
        {"System", "Unbalanced", "\"x"},
        {"System", "NoEquals", "dflt"},
        {"System", "Dup", "first"},
        {"System", "Empty", ""},
        {"System", "top", "dflt"},
        {"System", "Late", "dflt"},  // only the first section of a name counts
        {"Other", "Scanner", "other section"},
        {"Other", "Last", "dflt"},
        {"Missing", "Scanner", "dflt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.key;
    // In the text above, Last stood in the second System section, out of reach, so a fresh file is
    // needed to show that a last line without a line end is read.
    tq::test::WriteFileBytes(file, "[S]\nLast=no final newline");
    EXPECT_EQ(Read(file, "S", "Last"), "no final newline");
}

TEST_F(ProfileFile, CountsTruncationAndDefaults) {
    tq::test::WriteFileBytes(file, "[S]\r\nLong=abcdef\r\n");
    // A size of 4 holds three characters and the ending null, so abcdef is cut to abc; a size of 1
    // holds the null alone. Defaults are cut in the same way.
    EXPECT_EQ(Read(file, "S", "Long", "", 4), "abc");
    EXPECT_EQ(Read(file, "S", "Long", "", 1), "");
    EXPECT_EQ(Read(file, "S", "Gone", "def   ", 256), "def");  // trailing blanks of a default go
    EXPECT_EQ(Read(file, "S", "Gone", " ", 256), "");
    EXPECT_EQ(Read(file, "S", "Gone", nullptr, 256), "");
    EXPECT_EQ(Read(file, "S", "Gone", "default", 4), "def");
    EXPECT_EQ(Read(dir.file("missing.ini"), "S", "Long", "none"), "none");
    char buffer[8] = "x";
    EXPECT_EQ(GetPrivateProfileStringA("S", "Long", "", buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "Long", "", nullptr, 8, file.c_str()), 0u);
}

TEST_F(ProfileFile, ReadsIntegers) {
    tq::test::WriteFileBytes(file, "[S]\nNeg=-1\nSpaced=  12  \nWord=abc\nMixed=7x\nEmpty=\n");
    // Digits count up to the first other character, so 7x gives 7 and abc gives 0. An empty value
    // gives the default of 99 here, unlike in the string call.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Neg", -1},  {"Spaced", 12}, {"Word", 0},
                 {"Mixed", 7}, {"Empty", 99},  {"Missing", 99}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("S", c.key, 99, file.c_str()), c.expected) << c.key;
}

TEST_F(ProfileFile, WritingCreatesTheFileWithCrlfAndAppendsInOrder) {
    const std::string nested = dir.file("new.ini");
    EXPECT_EQ(WritePrivateProfileStringA("A", "One", "1", nested.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("B", "Two", "2", nested.c_str()), 1);
    // Section a is the existing A, so Three goes in below One and not at the end of the file.
    EXPECT_EQ(WritePrivateProfileStringA("a", "Three", "3", nested.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(nested), "[A]\r\nOne=1\r\nThree=3\r\n[B]\r\nTwo=2\r\n");
    // The key keeps the spelling it has in the file; only its value changes.
    EXPECT_EQ(WritePrivateProfileStringA("A", "one", "uno", nested.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(nested), "[A]\r\nOne=uno\r\nThree=3\r\n[B]\r\nTwo=2\r\n");
    EXPECT_EQ(WritePrivateProfileStringA("A", "One", "x", dir.file("no/such/dir.ini").c_str()), 0);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, "One", "x", nested.c_str()), 0);
}

TEST_F(ProfileFile, WritingKeepsEveryOtherLineByteForByte) {
    const std::string original =
        "; made by the scanner\n"
        "[System]\n"
        "  Scanner = Korvane5110 \n"
        "\n"
        "[Acquisition]\r\n"
        "Dup=1\r\n"
        "Number of Rows=1000\r\n"
        "\r\n"
        "[Reconstruction]\n"
        "Dup=2\n"
        "Tail=no final newline";
    tq::test::WriteFileBytes(file, original);
    // A new key goes after the last line of its section that is not blank, so NEW lands above the
    // empty line before Reconstruction.
    WritePrivateProfileStringA("acquisition", "NEW", "added", file.c_str());
    WritePrivateProfileStringA("Acquisition", "dup", "changed", file.c_str());
    // Tail has no line end, so one must be added first, or the new key would run on in its value.
    WritePrivateProfileStringA("Reconstruction", "Added", "at end", file.c_str());
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "; made by the scanner\n"
              "[System]\n"
              "  Scanner = Korvane5110 \n"
              "\n"
              "[Acquisition]\r\n"
              "Dup=changed\r\n"
              "Number of Rows=1000\r\n"
              "NEW=added\r\n"
              "\r\n"
              "[Reconstruction]\n"
              "Dup=2\n"
              "Tail=no final newline\r\n"
              "Added=at end\r\n");
}

TEST_F(ProfileFile, DeletesKeysAndSectionsInTheMiddle) {
    tq::test::WriteFileBytes(
        file,
        "[A]\r\nx=1\r\n[B]\r\nx=2\r\ny=3\r\nx=4\r\n[C]\r\nz=5\r\n[b]\r\nw=6\r\n[D]\r\nlast=7");
    // A null value deletes the key. Both x=2 and x=4 go, since a repeat left behind would become
    // the first match for later reads.
    EXPECT_EQ(WritePrivateProfileStringA("B", "X", nullptr, file.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "[A]\r\nx=1\r\n[B]\r\ny=3\r\n[C]\r\nz=5\r\n[b]\r\nw=6\r\n[D]\r\nlast=7");
    // A null key deletes the whole section, here both [B] and the later [b].
    EXPECT_EQ(WritePrivateProfileStringA("B", nullptr, nullptr, file.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(file), "[A]\r\nx=1\r\n[C]\r\nz=5\r\n[D]\r\nlast=7");
    // Deleting what is not there changes nothing and creates nothing.
    EXPECT_EQ(WritePrivateProfileStringA("Q", nullptr, nullptr, file.c_str()), 1);
    EXPECT_EQ(WritePrivateProfileStringA("Q", nullptr, nullptr, dir.file("none.ini").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.ini")));
}

TEST_F(ProfileFile, ReplacingKeepsTheFilesPermissionsAndFollowsLinks) {
    tq::test::WriteFileBytes(file, "[S]\r\nk=1\r\n");
    std::filesystem::permissions(file, std::filesystem::perms(0640));
    const std::string link = dir.file("link.log");
    std::filesystem::create_symlink(file, link);
    EXPECT_EQ(WritePrivateProfileStringA("S", "k", "2", link.c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(tq::test::ReadFileBytes(file), "[S]\r\nk=2\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
    // The file and its link are the two entries, so replacing the contents leaves no helper file
    // behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace

#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Gives K2_7 for writer 2 and key 7, so no two writers share a key and none can overwrite
// another's.
std::string KeyName(int writer, int key) {
    char name[32];
    std::snprintf(name, sizeof name, "K%d_%d", writer, key);
    return name;
}

// Writers 0 and 2 share the section Even, 1 and 3 share Odd. If two writes started from the same
// old contents, the later one would drop the other's key, so finding all 100 keys shows that no
// update was lost.
TEST_F(ProfileFile, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int k = 0; k < 25; ++k) {
                const std::string key = KeyName(w, k);
                WritePrivateProfileStringA(w % 2 ? "Odd" : "Even", key.c_str(), "v", file.c_str());
            }
        });
    for (std::thread& t : writers) t.join();
    for (int w = 0; w < 4; ++w)
        for (int k = 0; k < 25; ++k) {
            const std::string key = KeyName(w, k);
            EXPECT_EQ(Read(file, w % 2 ? "Odd" : "Even", key.c_str()), "v") << key;
        }
}

}  // namespace

TEST(ProfileSection, ReplacesTheWholeSectionAndKeepsOtherLines) {
    tq::test::TempDir dir;
    const std::string file = dir.file("a.ini");
    tq::test::WriteFileBytes(file, "[Keep]\r\nA=1\r\n[Sec]\r\nOld=x\r\nB=2\r\n[After]\r\nC=3");
    // The text is a run of entries, each ended by a null, with one more null closing the list; the
    // literal supplies that one itself. The section moves to the end of the file under the
    // caller's spelling, sec.
    ASSERT_EQ(WritePrivateProfileSectionA("sec", "B=9\0New=n\0", file.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "[Keep]\r\nA=1\r\n[After]\r\nC=3\r\n[sec]\r\nB=9\r\nNew=n\r\n");
    // An empty list leaves the bare header; it does not delete the section.
    ASSERT_EQ(WritePrivateProfileSectionA("Sec", "", file.c_str()), 1);
    EXPECT_EQ(tq::test::ReadFileBytes(file), "[Keep]\r\nA=1\r\n[After]\r\nC=3\r\n[Sec]\r\n");
    EXPECT_EQ(WritePrivateProfileSectionA("Sec", "A=1\0", dir.file("no/such/folder.ini").c_str()),
              0);
}
