// The annotation settings file and the remarks in a dataset's scan log, through real files.
#include "document/engine/annotation_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "platform/profile_file.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// A record with every user choice set to a value other than its default.
AnnotationSettings FullSettings(LOGFONT* font) {
    // Zeroed first so that the characters after the end of each name are zero too; the round trip
    // compares whole records byte by byte.
    AnnotationSettings s{};
    // The reader turns a pane value of 1 into 100, so 100 is the form that survives a round trip.
    s.nPaneMode = 100;
    s.bViewAnnotation = 1;
    s.iViewPlace = 4;
    s.iViewLevel = 2;
    s.b2DAnnotation = 1;
    s.i2DPlace = 1;
    s.i2DLevel = 1;
    // Has to be on, or the option and unit below would not survive: with the bar off they are not
    // written, and they read as 0.
    s.bColorBar = 1;
    s.iColorBarOption = 3;
    s.iColorBarUnit = 7;
    s.bScaleBar = 0;
    s.bManufacturer = s.bScanner = s.bInstitute = s.bOperator = s.bObjectName = 1;
    s.bAcqInfo = s.bAcqDuration = s.bAcqStartTime = 1;
    std::strcpy(s.szOperator, "Ann Smith");
    std::strcpy(s.szInstitute, "Bone Lab");
    s.bTransparentText = 1;
    *font = LOGFONT{-20, 0, 0, 0, 700, 1, 0, 0, 1, 0, 0, 0, 0, "DejaVu Serif"};
    // The record just points at the caller's font, which must outlive it.
    s.pFont = font;
    s.rgbText[0] = 255;
    s.rgbText[1] = 1;
    s.rgbText[2] = 2;
    s.rgbBack[0] = 3;
    s.rgbBack[1] = 4;
    s.rgbBack[2] = 5;
    return s;
}

// Takes the text before the first '=' of each line, in file order. Section headings have no '='
// and drop out, so the result holds keys alone, and a repeated key would appear twice.
std::vector<std::string> KeysOf(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    return keys;
}

// Each test gets a new folder and an empty message, so no settings file carries over from one test
// to the next.
class AnnotationFile : public testing::Test {
protected:
    tq::test::TempDir dir;
    // Built from dir, which therefore has to be declared first: members are initialised in order
    // of declaration.
    std::string file = dir.file("TQ_Annotation.ini");
    std::string message;
};

// The list checks more than presence: an extra, missing, repeated or moved key makes the vectors
// differ. A key added to the writer has to be added here at the same place.
TEST_F(AnnotationFile, RoundTripGivesTheRecordWithTheKeysInTheWritersOrder) {
    LOGFONT font{}, readFont{};
    const AnnotationSettings written = FullSettings(&font);
    ASSERT_TRUE(WriteAnnotationFile(message, file, written));
    const std::vector<std::string> expected = {"Annotation settings for Tarvel",
                                               "Annotation Pane On/Off",
                                               "Annotation Tra/Sag/Cor On/Off",
                                               "Annotation On Which View",
                                               "Annotation Level Tra/Sag/Cor",
                                               "Annotation 2D On/Off",
                                               "Annotation Level 2D",
                                               "Annotation Position 2D",
                                               "Color Bar On/Off",
                                               "Color Bar Option",
                                               "Color Bar Unit",
                                               "Scale Bar On/Off",
                                               "Manufacture Name On/Off",
                                               "Scanner Name On/Off",
                                               "Institute Name On/Off",
                                               "Operator Name On/Off",
                                               "Object Name On/Off",
                                               "Acquisition Info On/Off",
                                               "Acquisition Time On/Off",
                                               "Acquisition Starting Time On/Off",
                                               "Operator Name",
                                               "Institute Name",
                                               "Transparent Text Background On Image",
                                               "Text Font lfHeight",
                                               "Text Font lfWidth",
                                               "Text Font lfEscapement",
                                               "Text Font lfOrientation",
                                               "Text Font lfWeight",
                                               "Text Font lfItalic",
                                               "Text Font lfUnderline",
                                               "Text Font lfStrikeOut",
                                               "Text Font lfCharSet",
                                               "Text Font lfOutPrecision",
                                               "Text Font lfClipPrecision",
                                               "Text Font lfQuality",
                                               "Text Font lfPitchAndFamily",
                                               "Text Font lfFaceName",
                                               "Text Color R",
                                               "Text Color G",
                                               "Text Color B",
                                               "Background Text Color R",
                                               "Background Text Color G",
                                               "Background Text Color B"};
    EXPECT_EQ(KeysOf(tq::test::ReadFileBytes(file)), expected);

    AnnotationSettings read{};
    // The reader stores the font through this pointer, so it gets a font of its own and not the
    // one that was written.
    read.pFont = &readFont;
    EXPECT_EQ(ReadAnnotationFile(message, file, read, false), 1) << message;
    // The two records point at different fonts by design. Making the pointers equal lets memcmp
    // cover the whole record, and the fonts are compared on their own next.
    read.pFont = written.pFont;
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    EXPECT_EQ(std::memcmp(&readFont, &font, sizeof font), 0);
}

// Each case: the section's lines, then what the fields read as.
TEST_F(AnnotationFile, ReadingRules) {
    // field picks or combines what a case looks at and returns it as one int, so that one table
    // can cover numbers, strings and the font. The lambdas capture nothing, which is what lets
    // them convert to a plain function pointer.
    struct Case {
        const char* lines;
        const char* what;
        int (*field)(const AnnotationSettings&, const LOGFONT&);
        int expected;
    };
    // Shared by the first three cases. A place of 4 is kept, but a place of 9 or a missing one is
    // replaced by a value that goes with the views setting: 2 for views 3, and 0 for views 0.
    const auto place = [](const AnnotationSettings& s, const LOGFONT&) {
        return int(s.iViewPlace);
    };
    const Case cases[] = {
        {"Annotation On Which View=9\nAnnotation Tra/Sag/Cor On/Off=3\n", "place 9 with views 3",
         place, 2},
        {"Annotation Tra/Sag/Cor On/Off=0\n", "missing place, views off", place, 0},
        {"Annotation On Which View=4\n", "place 4", place, 4},
        {"Annotation Pane On/Off=1\n", "pane 1 held as 100",
         [](const AnnotationSettings& s, const LOGFONT&) { return int(s.nPaneMode); }, 100},
        {"Color Bar On/Off=0\nColor Bar Option=3\nColor Bar Unit=2\n", "option with the bar off",
         [](const AnnotationSettings& s, const LOGFONT&) {
             // Both values are given in the file, 3 and 2, and both must come back as 0 because
             // the bar is off.
             return s.iColorBarOption + s.iColorBarUnit;
         },
         0},
        {"Color Bar Option=3\n", "option with the bar on by default",
         [](const AnnotationSettings& s, const LOGFONT&) { return int(s.iColorBarOption); }, 3},
        {"Operator Name=DEFAULT operator\n", "a default operator keeps the name",
         [](const AnnotationSettings& s, const LOGFONT&) {
             // The name set before the read must still be there: an entry starting with DEFAULT
             // does not replace it.
             return int(std::strcmp(s.szOperator, "Kept") == 0);
         },
         1},
        {"Institute Name=0123456789012345678901234567890123456789\n", "institute cut to 31",
         [](const AnnotationSettings& s, const LOGFONT&) {
             // The line holds 40 characters; 31 are kept, followed by the terminator.
             return int(std::strlen(s.szInstitute));
         },
         31},
        {"", "a zeroed font gets height -13",
         [](const AnnotationSettings&, const LOGFONT& f) {
             // Packs three fields into one number: a height of -13 gives -13000, and weight and
             // character set together add 401, as 400 + 1 does.
             return f.lfHeight * 1000 + f.lfWeight + f.lfCharSet;
         },
         -13000 + 401},
        {"", "and grey text on grey",
         [](const AnnotationSettings& s, const LOGFONT&) {
             // Text red 192 and background blue 128 give 192 * 1000 + 128 = 192128.
             return s.rgbText[0] * 1000 + s.rgbBack[2];
         },
         192128},
    };
    for (const Case& c : cases) {
        // Each case replaces the file, keeping the section heading and the identifying first key,
        // so a case differs from the others just by its own lines.
        tq::test::WriteFileBytes(
            file,
            std::string("[Personalized Annotation]\nAnnotation settings for Tarvel=1\n") + c.lines);
        // Zeroed for each case: the last two depend on it, since the reader fills in a default
        // font and colours when it finds no font keys and an empty font.
        LOGFONT font{};
        AnnotationSettings s{};
        s.pFont = &font;
        std::strcpy(s.szOperator, "Kept");
        EXPECT_EQ(ReadAnnotationFile(message, file, s, false), 1) << c.what;
        EXPECT_EQ(c.field(s, font), c.expected) << c.what;
    }
}

// Height, width and weight all zero do not describe a font, so the whole group is passed over,
// colours included: the file's Text Color R=1 must not replace the 9. The read itself still
// succeeds.
TEST_F(AnnotationFile, FontKeysOfZeroSizeLeaveFontAndColoursAlone) {
    tq::test::WriteFileBytes(
        file,
        "[Personalized Annotation]\nAnnotation settings for Tarvel=1\n"
        "Text Font lfHeight=0\nText Font lfWidth=0\nText Font lfWeight=0\nText Color R=1\n");
    LOGFONT font{-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Face"};
    // A copy of the whole structure, so that a change to a field not named in the file would show
    // as well.
    const LOGFONT before = font;
    AnnotationSettings s{};
    s.pFont = &font;
    s.rgbText[0] = 9;
    EXPECT_EQ(ReadAnnotationFile(message, file, s, false), 1);
    EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0);
    EXPECT_EQ(s.rgbText[0], 9);
}

TEST_F(AnnotationFile, MissingFileIsRefusedAndForcingAppliesTheDefaultsStillFailing) {
    const std::string missing = dir.file("none.ini");
    AnnotationSettings s{};
    // Neither 0 nor the default of 1, so it shows whether the read wrote to the record at all.
    s.bScaleBar = 7;
    EXPECT_EQ(ReadAnnotationFile(message, missing, s, false), 0);
    EXPECT_EQ(message, "Failed to find file " + missing +
                           ".\nFile is not identified as a setting file for annotation!");
    EXPECT_EQ(s.bScaleBar, 7);
    // The last argument forces the defaults into the record, yet the result is still 0. A caller
    // that forces must therefore not take 0 to mean that its record is unchanged.
    EXPECT_EQ(ReadAnnotationFile(message, missing, s, true), 0);
    EXPECT_EQ(s.bScaleBar, 1);
    EXPECT_EQ(s.bColorBar, 1);
}

TEST_F(AnnotationFile, ColourBarOffWritesNoOptionKeys) {
    LOGFONT font{};
    AnnotationSettings s = FullSettings(&font);
    // The option keeps its value of 3 in the record; it is the switch that leaves its key out of
    // the file.
    s.bColorBar = 0;
    // A null font is allowed when writing and leaves out the font keys.
    s.pFont = nullptr;
    s.szOperator[0] = '\0';
    ASSERT_TRUE(WriteAnnotationFile(message, file, s));
    const std::string text = tq::test::ReadFileBytes(file);
    EXPECT_EQ(text.find("Color Bar Option"), std::string::npos);
    // The '=' matters: "Operator Name On/Off" is still written, and a search for the name alone
    // would find it.
    EXPECT_EQ(text.find("Operator Name="), std::string::npos);
    EXPECT_EQ(text.find("Text Font"), std::string::npos);
}

// A save that cannot finish (here the file-size limit stops the write) keeps the old settings
// byte for byte, and says so.
TEST_F(AnnotationFile, FailedSaveLeavesTheOldFile) {
    LOGFONT font{};
    AnnotationSettings s = FullSettings(&font);
    ASSERT_TRUE(WriteAnnotationFile(message, file, s));
    // A foreign section is put in front, so the check at the end also covers content that the
    // annotation writer does not own.
    tq::test::WriteFileBytes(file, "[Other]\r\nKeep=1\r\n" + tq::test::ReadFileBytes(file));
    const std::string before = tq::test::ReadFileBytes(file);
    // 31 characters instead of the 8 of "Bone Lab" make the new file 23 bytes longer than the old
    // one, enough to cross the limit set below. The terminator after them is left from the zeroed
    // record.
    std::memset(s.szInstitute, 'x', 31);

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file-size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the writer can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The old content would just fit and the longer one does not. The hard limit stays as it was,
    // so the soft one can be raised again afterwards.
    small.rlim_cur = before.size();
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = WriteAnnotationFile(message, file, s);
    // Limit and handler belong to the whole process, so both are put back before the first check,
    // which may itself need to write output.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(message, "Failed to write in file: " + file +
                           ".\nPlease check if the existance of the diretory where the file is "
                           "supposed to locate.");
    EXPECT_EQ(tq::test::ReadFileBytes(file), before);
}

// One log goes through the life of a remark: written after the scanner's own text, read back,
// emptied, and cut when too long. The steps build on each other, so their order matters.
TEST_F(AnnotationFile, RemarksLiveInTheDatasetsScanLog) {
    DatasetFixture fixture;
    fixture.folder = dir.file("data");
    fixture.prefix = "bone_rec";
    fixture.count = 2;
    fixture.scanLog = true;
    const std::vector<std::string> images = WriteDataset(fixture);
    const std::string log = DatasetLogPath(images[1], 4);
    // An ASSERT, since what follows writes to this path. It also shows that any image of the set,
    // here the second, leads to the same log.
    ASSERT_EQ(log, dir.file("data/bone_rec.log"));
    const std::string original = tq::test::ReadFileBytes(log);

    AnnotationSettings s{};
    std::strcpy(s.szRemark[0], "first");
    // 63 characters, the longest remark that comes back whole.
    std::strcpy(s.szRemark[2], std::string(63, 'r').c_str());
    WriteRemarks(log, s);
    // The original log must remain unchanged at the start of the file, with the remarks after it.
    EXPECT_EQ(tq::test::ReadFileBytes(log).substr(0, original.size()), original);

    AnnotationSettings r{};
    // The second remark was empty when written, so the read finds nothing for it and must leave
    // the field alone instead of clearing it.
    std::strcpy(r.szRemark[1], "left as it was");
    ReadRemarks(log, r);
    EXPECT_STREQ(r.szRemark[0], "first");
    EXPECT_STREQ(r.szRemark[1], "left as it was");
    EXPECT_EQ(std::string(r.szRemark[2]), std::string(63, 'r'));

    s.szRemark[0][0] = s.szRemark[2][0] = '\0';
    WriteRemarks(log, s);
    // Writing empty remarks removes their lines from the log, while the section heading stays
    // behind.
    EXPECT_EQ(tq::test::ReadFileBytes(log), original + "[User remarks]\r\n");

    WritePrivateProfileStringA("User remarks", "Remarks Line 2", std::string(70, 'z').c_str(),
                               log.c_str());
    ReadRemarks(log, r);
    EXPECT_EQ(std::string(r.szRemark[1]), std::string(63, 'z'));

    const std::string missing = dir.file("data/none.log");
    WriteRemarks(missing, s);
    EXPECT_EQ(tq::test::ReadFileBytes(missing), "");
}

// The second argument is the number of digits to drop before the extension, whose length may vary:
// "scan_0012.tiff" loses ".tiff" and 4 digits, which leaves "scan_" for the log's name.
TEST(AnnotationLogPath, AnyExtensionLength) {
    EXPECT_EQ(DatasetLogPath("/d/scan_0012.tiff", 4), "/d/scan_.log");
    EXPECT_EQ(DatasetLogPath("/d/scan_00000012.bmp", 8), "/d/scan_.log");
}

}  // namespace
