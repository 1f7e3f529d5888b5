/*
 * Checks the decisions made when an image is saved: which formats are offered, which one is
 * preselected, how a chosen name becomes a series prefix, and what the user is told about changed
 * grey values. The tests call plain functions and share no state. The filter list and the
 * preselection belong together, since the preselected index is a position in that list for the
 * same kind of data.
 */
#include <gtest/gtest.h>

#include "document/engine/file_type_index.h"
#include "export/engine/save_choice.h"

namespace {

TEST(SaveChoice, FilterListsByKindOfData) {
    // Joins the descriptions in list order, so one comparison checks the entries, their order and
    // their number.
    const auto names = [](const std::vector<SaveFilter>& list) {
        std::string all;
        for (const SaveFilter& f : list) all += f.description + "|";
        return all;
    };
    const std::string grey = "(8-bit)BMP (*.bmp)|(8-bit)JPG (*.jpg)|(8-bit)PNG (*.png)|";
    EXPECT_EQ(names(SaveFilterList(1, false)), grey);
    EXPECT_EQ(names(SaveFilterList(1, true)), grey + "(16-bit)TIFF (*.tif)|");
    EXPECT_EQ(names(SaveFilterList(2, false)), grey + "(16-bit)TIFF (*.tif)|");
    EXPECT_EQ(names(SaveFilterList(3, true)), "(24-bit)BMP (*.bmp)|");
}

// Indexes count from 0 in the filter list: BMP 0, JPG 1, PNG 2, TIFF 3. Types without a save
// format of their own follow the kind: raw data of kind 2 gets TIFF, while kFileDcm of kind 1 gets
// PNG, which the short list also has.
TEST(SaveChoice, PreselectionByFileType) {
    struct Case {
        int type, kind;
        const char* ext;
        int index;
    };
    for (const Case c :
         {Case{kFileBmp, 1, "bmp", 0}, Case{kFileTif, 2, "tif", 3}, Case{kFileJpg, 1, "jpg", 1},
          Case{kFilePng, 1, "png", 2}, Case{kFileRaw, 2, "tif", 3}, Case{kFileDcm, 1, "png", 2},
          Case{kFileF4f, 2, "tif", 3}}) {
        const auto p = PreselectSaveFormat(c.type, c.kind);
        ASSERT_TRUE(p) << c.type;
        EXPECT_EQ(p->extension, c.ext);
        EXPECT_EQ(p->filterIndex, c.index);
    }
    // These types yield no preselection, so a caller must test the result before using it.
    for (const int refused : {kFilePrj, kFileImg, kFileIif, kFileOther})
        EXPECT_FALSE(PreselectSaveFormat(refused, 2)) << refused;
}

// An index of the given digit count is cut from the end of the name, so abc0005 becomes abc. An
// all-zero index is kept as part of the prefix, and a name without digits is unchanged. The kept
// path is always the prefix plus the original extension.
TEST(SaveChoice, PrefixOfAChosenName) {
    struct Case {
        const char* path;
        int digits;
        const char* prefix;
        const char* kept;
    };
    for (const Case c : {Case{"/d/abc0005.bmp", 4, "/d/abc", "/d/abc.bmp"},
                         Case{"/d/abc0000.bmp", 4, "/d/abc0000", "/d/abc0000.bmp"},
                         Case{"/d/scan0012.png", 4, "/d/scan", "/d/scan.png"},
                         Case{"/d/scan00000012.tiff", 8, "/d/scan", "/d/scan.tiff"},
                         Case{"/d/plain.jpg", 4, "/d/plain", "/d/plain.jpg"}}) {
        const SavePrefix p = ChosenSavePrefix(c.path, c.digits);
        EXPECT_EQ(p.prefix, c.prefix) << c.path;
        EXPECT_EQ(p.path, c.kept) << c.path;
    }
}

// The target range follows the output type: TIFF from 16-bit data keeps 65535 levels above zero,
// PNG has 255.
TEST(SaveChoice, NotesOnTheGreyValues) {
    SaveNoteInputs sixteen;
    sixteen.sixteenBit = true;
    sixteen.windowMin = 1000;
    sixteen.windowMax = 5000;
    sixteen.outputType = kFileTif;
    const std::string range =
        "Data dynamic range will be modified according to the view options: [1000, 5000] ";
    EXPECT_EQ(SaveNoteText(sixteen), range + "--> [0, 65535]\n");
    sixteen.outputType = kFilePng;
    EXPECT_EQ(SaveNoteText(sixteen), range + "--> [0, 255]\n");

    SaveNoteInputs eight;
    eight.dispLow = 10;
    eight.dispHigh = 200;
    eight.outputType = kFileBmp;
    EXPECT_EQ(SaveNoteText(eight),
              "Data dynamic range will be modified according to the view options: [10, 200] "
              "--> [0, 255]\n");

    // The window stays at its defaults, so no range note appears. The gamma shown is 50 / 25 =
    // 2.0, and scheme 21 adds the sentence about the inversed palette.
    SaveNoteInputs gamma;
    gamma.colorScheme = 21;
    gamma.gammaPercent = 25;
    gamma.outputType = kFileBmp;
    gamma.gammaApplied = true;
    EXPECT_EQ(SaveNoteText(gamma),
              "Non-linear color LUT (gamma) will be applied to data: 2.0. Grey values may not be "
              "recovered correctly any more.\nInversed grey color palette (LUT) will be saved "
              "instead of gamma LUT. \n");
    gamma.colorScheme = 20;
    gamma.gammaApplied = false;
    gamma.outputType = kFilePng;
    EXPECT_EQ(SaveNoteText(gamma), "Non-linear color LUT (gamma,  2.0) will be IGNORED to data.");
    // 50 is the neutral gamma, so there is nothing to report even though gamma is not applied.
    gamma.gammaPercent = 50;
    EXPECT_EQ(SaveNoteText(gamma), "");
}

}  // namespace
