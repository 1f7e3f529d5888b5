/*
 * Exercises registry-style and INI-file settings functions against real storage: the tests write a
 * value, read it back through a typed reader, and often check the stored text or the file's raw
 * bytes too. The registry tests mostly share one application key, so each keeps to section names
 * of its own and does not depend on what another has stored. The INI tests each get a temporary
 * file from a fixture. Together they pin down return codes, defaults, cutting to the buffer and
 * number formats, and the last test covers both stores under a decimal-comma locale.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kApp = "Tarvel";

// Returns the raw text of a value, with a marker default so that an absent value can be told from
// an empty one. The length passed is 299 for 300 bytes because the reader writes a terminator
// after the last counted character.
std::string Stored(const char* section, const char* name) {
    char buffer[300];
    ReadRegString(kApp, section, name, "<default>", buffer, 299);
    return buffer;
}

TEST(RegistrySettings, NeverWrittenValuesGiveTheDefaultAndChangeNothing) {
    const bool existed = std::filesystem::exists(RegistryFilePath());
    const std::string before = tq::test::ReadFileBytes(RegistryFilePath());
    char buffer[8];
    // Filling with 'x' makes the terminator visible: the comparison with "defa" holds only if the
    // fifth byte was set to zero.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadRegString(kApp, "Fresh", "Name", "defaultText", buffer, 4), 4);
    EXPECT_STREQ(buffer, "defa");
    EXPECT_EQ(ReadRegString(kApp, "Fresh", "Name", "", buffer, 4), 0);
    EXPECT_EQ(ReadRegString(kApp, "Fresh", "Name", nullptr, buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
    // With no buffer an absent value gives 0, although a default is supplied; a stored value gives
    // its size instead.
    EXPECT_EQ(ReadRegString(kApp, "Fresh", "Name", "defaultText", nullptr, 4), 0);
    EXPECT_EQ(ReadRegInt(kApp, "Fresh", "Name", -7), -7);
    EXPECT_FLOAT_EQ(ReadRegFloat(kApp, "Fresh", "Name", 2.5f), 2.5f);
    EXPECT_EQ(ReadRegInt(kApp, nullptr, "Name", 3), 3);
    EXPECT_EQ(ReadRegInt(kApp, "Fresh", nullptr, 3), 3);
    // Readers never write.
    EXPECT_EQ(std::filesystem::exists(RegistryFilePath()), existed);
    EXPECT_EQ(tq::test::ReadFileBytes(RegistryFilePath()), before);
}

TEST(RegistrySettings, StoredTextsAreCutCountedAndSized) {
    ASSERT_EQ(WriteRegString(kApp, "Texts", "Three", "abc"), 1);
    ASSERT_EQ(WriteRegString(kApp, "Texts", "Empty", ""), 1);
    ASSERT_EQ(WriteRegString(kApp, "Texts", "Long", "0123456789"), 1);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadRegString(kApp, "Texts", "Long", "d", buffer, 5), 5);
    EXPECT_STREQ(buffer, "01234");
    // The read of length 5 touches bytes 0 to 5, five characters and the terminator, so byte 6
    // still holds the fill.
    EXPECT_EQ(buffer[6], 'x');  // length + 1 bytes are cleared, no more
    EXPECT_EQ(ReadRegString(kApp, "Texts", "Empty", "d", buffer, 5), 0);
    EXPECT_STREQ(buffer, "");
    // The size reported for a null buffer includes the terminator: "abc" takes 4 bytes and the
    // empty text 1.
    EXPECT_EQ(ReadRegString(kApp, "Texts", "Three", "d", nullptr, 5), 4);
    EXPECT_EQ(ReadRegString(kApp, "Texts", "Empty", "d", nullptr, 5), 1);
    // An empty text counts as no value and gives the default, unlike a text that is present but
    // not numeric.
    EXPECT_FLOAT_EQ(ReadRegFloat(kApp, "Texts", "Empty", 1.5f), 1.5f);
    EXPECT_FLOAT_EQ(ReadRegFloat(kApp, "Texts", "Three", 1.5f), 0.0f);  // no number: 0
    // Integers read the stored bytes into four bytes: a text of four or more characters
    // does not fit.
    EXPECT_EQ(ReadRegInt(kApp, "Texts", "Long", 42), 42);
    // The bytes 'a', 'b', 'c' and the terminator are 0x61, 0x62, 0x63 and 0, which read as a
    // little-endian integer give 0x00636261.
    EXPECT_EQ(ReadRegInt(kApp, "Texts", "Three", 42), 0x00636261);
}

TEST(RegistrySettings, IntegersAndFloatsRoundTrip) {
    ASSERT_EQ(WriteRegInt(kApp, "Numbers", "Neg", -123456), 1);
    // Section and value names match without regard to case.
    EXPECT_EQ(ReadRegInt(kApp, "numbers", "NEG", 0), -123456);
    EXPECT_EQ(ReadRegString(kApp, "Numbers", "Neg", "", nullptr, 0), 4);
    EXPECT_EQ(WriteRegInt(kApp, "Numbers", nullptr, 1), 0);
    EXPECT_EQ(WriteRegInt(kApp, nullptr, "Neg", 1), 0);
    struct Case {
        float value;
        int decimals;
        // Only 1 to 6 decimals are taken as given; 0, 7 and -1 fall back to six. 0.25 is exact in
        // binary, so one decimal is a tie, which goes to the even digit and gives "0.2".
        const char* text;
    } cases[] = {{0.5f, 3, "0.500"},     {0.5f, 0, "0.500000"},     {0.5f, 7, "0.500000"},
                 {0.5f, -1, "0.500000"}, {0.25f, 1, "0.2"},         {-1.5f, 2, "-1.50"},
                 {0.1f, 6, "0.100000"},  {1234.5f, 4, "1234.5000"}, {2.0f, 5, "2.00000"}};
    for (const Case& c : cases) {
        ASSERT_EQ(WriteRegFloat(kApp, "Numbers", "F", c.value, c.decimals), 1);
        EXPECT_EQ(Stored("Numbers", "F"), c.text) << c.decimals;
        // The value read is compared with the text, not with the float written, because formatting
        // may drop digits: 0.25 comes back as 0.2.
        EXPECT_NEAR(ReadRegFloat(kApp, "Numbers", "F", 99.f), std::stof(c.text), 1e-6);
    }
}

TEST(RegistrySettings, WritersDeleteValuesAndSectionsAndCreateTheLevels) {
    EXPECT_EQ(OpenRegAppKey(HKEY_CURRENT_USER, "NewApp"), nullptr);
    // Deleting a section that is not there fails, but the brand and application keys exist
    // afterwards.
    EXPECT_EQ(WriteRegString("NewApp", "Gone", nullptr, nullptr), 0);
    // The key opens under another case, but its path keeps the spelling it was created with. The
    // handle belongs to the caller, who closes it.
    HKEY app = OpenRegAppKey(HKEY_CURRENT_USER, "newapp");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->path, "Software\\Korvane\\NewApp");
    RegCloseKey(app);
    ASSERT_EQ(WriteRegString(kApp, "Sec", "A", "1"), 1);
    ASSERT_EQ(WriteRegString(kApp, "Sec", "B", "2"), 1);
    // A null text deletes one value and leaves its neighbours; a null name, further down, deletes
    // the whole section and ignores the text.
    EXPECT_EQ(WriteRegString(kApp, "Sec", "A", nullptr), 1);
    EXPECT_EQ(Stored("Sec", "A"), "<default>");
    EXPECT_EQ(Stored("Sec", "B"), "2");
    EXPECT_EQ(WriteRegString(kApp, nullptr, "B", "3"), 0);
    EXPECT_EQ(WriteRegString(kApp, "Sec", nullptr, "ignored"), 1);
    EXPECT_EQ(OpenRegSectionKey(HKEY_CURRENT_USER, kApp, "Sec"), nullptr);
    EXPECT_EQ(CreateRegAppKey(HKEY_CURRENT_USER, nullptr), nullptr);
    EXPECT_EQ(CreateRegSectionKey(HKEY_CURRENT_USER, kApp, nullptr), nullptr);
    EXPECT_EQ(OpenRegSectionKey(HKEY_CURRENT_USER, nullptr, "Sec"), nullptr);
}

// GoogleTest builds a new fixture for each test, so no INI file is carried over. The directory
// must stay declared before the path, whose initialiser uses it.
class IniSettings : public testing::Test {
protected:
    tq::test::TempDir dir;
    std::string file = dir.file("settings.ini");
    const char* f() const { return file.c_str(); }
};

TEST_F(IniSettings, NumbersAndTextsRoundTripWithTheirFormats) {
    EXPECT_NE(WriteIniInt(f(), "S", "Minus", -1), 0);
    EXPECT_NE(WriteIniFloat(f(), "S", "Half", 0.5f, 3), 0);
    EXPECT_NE(WriteIniFloat(f(), "S", "Six", 0.5f, 9), 0);
    EXPECT_NE(WriteIniString(f(), "S", "Word", "abc"), 0);
    EXPECT_NE(WriteIniString(f(), "S", "Empty", ""), 0);
    EXPECT_EQ(tq::test::ReadFileBytes(file),
              "[S]\r\nMinus=-1\r\nHalf=0.500\r\nSix=0.500000\r\nWord=abc\r\nEmpty=\r\n");
    EXPECT_EQ(ReadIniInt(f(), "S", "Minus", 5), -1);
    EXPECT_FLOAT_EQ(ReadIniFloat(f(), "S", "Half", 9.f), 0.5f);
    EXPECT_FLOAT_EQ(ReadIniFloat(f(), "S", "Word", 9.f), 0.f);
    EXPECT_FLOAT_EQ(ReadIniFloat(f(), "S", "Empty", 9.f), 9.f);
    EXPECT_FLOAT_EQ(ReadIniFloat(f(), "S", "Missing", 9.f), 9.f);
    char buffer[4];
    // Four bytes hold three characters and the terminator, so "0.500" is cut to "0.5" and the
    // count excludes the terminator. The default "gone" is cut the same way below.
    EXPECT_EQ(ReadIniString(f(), "S", "Half", "", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "0.5");
    EXPECT_NE(DeleteIniKey(f(), "S", "Word"), 0);
    EXPECT_EQ(ReadIniString(f(), "S", "Word", "gone", buffer, sizeof buffer), 3u);
    EXPECT_NE(DeleteIniSection(f(), "S"), 0);
    EXPECT_EQ(tq::test::ReadFileBytes(file), "");
}

TEST_F(IniSettings, ReadsOnlyTheFirst253CharactersOfAFloat) {
    const std::string longNumber = "1." + std::string(251, '0') + "9";  // 254 characters
    WriteIniString(f(), "S", "Long", longNumber.c_str());
    EXPECT_FLOAT_EQ(ReadIniFloat(f(), "S", "Long", 0.f), 1.0f);
}

TEST_F(IniSettings, PythonsConfigParserReadsTheSameValues) {
    WriteIniInt(f(), "Acquisition", "Number of Rows", -1000);
    WriteIniFloat(f(), "Acquisition", "Image Pixel Size (um)", 12.3456f, 6);
    WriteIniString(f(), "System", "Scanner", "Korvane5110");
    WriteIniString(f(), "Acquisition", "Filter", "Al 0.5mm");
    // Interpolation is off so that a percent sign has no special meaning, and the identity key
    // transform keeps the parser from lowercasing key names.
    const std::string out = tq::test::RunPython(
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "for s in p.sections():\n"
        "    for k, v in p[s].items(): print(f'{s}|{k}|{v}')\n",
        {file});
    // The filter was written after the scanner yet is listed under the first section: a new key
    // joins its existing section.
    EXPECT_EQ(out,
              "Acquisition|Number of Rows|-1000\n"
              "Acquisition|Image Pixel Size (um)|12.345600\n"
              "Acquisition|Filter|Al 0.5mm\n"
              "System|Scanner|Korvane5110\n");
}

// Number text in files ignores the user's locale.
TEST_F(IniSettings, DecimalCommaLocaleChangesNoNumberText) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale really uses a decimal comma
    WriteIniFloat(f(), "S", "F", 2.5f, 3);
    WriteIniString(f(), "S", "G", "1.25");
    WriteRegFloat(kApp, "Locale", "F", 0.75f, 2);
    const float g = ReadIniFloat(f(), "S", "G", 0.f);
    const float r = ReadRegFloat(kApp, "Locale", "F", 0.f);
    const std::string stored = Stored("Locale", "F");
    // The locale is process-wide, so it is put back before the remaining checks; everything that
    // formats or parses numbers has run by then.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(tq::test::ReadFileBytes(file), "[S]\r\nF=2.500\r\nG=1.25\r\n");
    EXPECT_FLOAT_EQ(g, 1.25f);
    EXPECT_EQ(stored, "0.75");
    EXPECT_FLOAT_EQ(r, 0.75f);
}

}  // namespace
