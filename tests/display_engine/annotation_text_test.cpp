/*
 * Checks the wording of scan annotations: the pixel size text, the choice of the window that
 * carries the band, the band's single line and the pane's lines. The tests fill an AcqInfo and,
 * except for the pixel size, an AnnotationSettings, then compare the results, with exact spacing
 * where strings are compared. The settings reach the record through a pointer, so a change to the
 * record shows in the next call without setting it again.
 */
#include "display/engine/annotation_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/scan_log.h"

namespace {

// The fields not set here stay zero, scaledImagePixelSize among them, so the texts fall back to
// the image pixel size of 9.5. In the expected strings 59.6 reads 60 kV and 166.5 reads 167 uA.
// The band keeps the filter's two leading spaces, while the pane drops them.
AcqInfo Record() {
    AcqInfo a{};
    std::strcpy(a.scannerLabel, "KORVANE 5110");
    std::strcpy(a.barcode, "B-77");
    std::strcpy(a.characteristicLines, "femur");
    std::strcpy(a.acquisitionTime, "01 Mar 2026 10:00:00");
    std::strcpy(a.scanDuration, "00:20:00");
    std::strcpy(a.filter, "  Al 0.5mm");
    a.sourceVoltage = 59.6f;
    a.sourceCurrent = 166.5f;
    a.imagePixelSize = 9.5f;
    a.connectedScans = 1;
    return a;
}

TEST(AnnotationText, PixelSizeFormats) {
    const struct {
        // A scaled size other than 0 wins over the image size: 2e6 with 1 gives 2.000m. With 0 the
        // image size is used, and with both 0 the text is empty, without padding or comma. Sizes
        // are in micrometres, so 2500 becomes 2.5mm.
        float scaled, image;
        const char* band;
        const char* pane;
    } cases[] = {
        {0, 2500, "   Pixel: 2.5mm   ", ", 2.5mm"},
        {2e6f, 1, "   Pixel: 2.000m   ", ", 2.000m"},
        {1.5e5f, 0, "   Pixel: 1.5dm   ", ", 1.5dm"},
        {12000, 0, "   Pixel: 1.2cm   ", ", 1.2cm"},
        {12.25f, 0, "   Pixel: 12.2um   ", ", 12.2um"},
        {2.5f, 0, "   Pixel: 2.50um   ", ", 2.50um"},
        {0.25f, 0, "   Pixel: 250.0nm   ", ", 250.0nm"},
        {0, 0, "", ""},
    };
    for (const auto& c : cases) {
        AcqInfo a{};
        a.scaledImagePixelSize = c.scaled;
        a.imagePixelSize = c.image;
        EXPECT_EQ(PixelSizeText(&a, true), c.band);
        EXPECT_EQ(PixelSizeText(&a, false), c.pane);
    }
}

TEST(AnnotationText, WhichWindowShowsTheBand) {
    AnnotationSettings s{};
    s.bViewAnnotation = 1;
    s.iViewPlace = 4;
    s.iViewLevel = 1;
    for (int view = 0; view < 3; ++view) {
        const BandChoice band = ChooseBand(s, view, 1);
        EXPECT_EQ(band.shown, view == 1) << view;
        EXPECT_TRUE(!band.shown || band.top);
    }
    // With 0 as the last argument the view settings do not count. The 2D switch and its own level
    // decide instead, as the next lines show.
    EXPECT_FALSE(ChooseBand(s, 1, 0).shown);
    s.b2DAnnotation = 1;
    s.i2DLevel = 2;
    const BandChoice twoD = ChooseBand(s, 0, 0);
    EXPECT_TRUE(twoD.shown);
    EXPECT_FALSE(twoD.top);
    EXPECT_EQ(twoD.level, 2);
}

TEST(AnnotationText, BandLineByLevel) {
    AcqInfo a = Record();
    AnnotationSettings s{};
    s.pAcqInfo = &a;
    s.bManufacturer = s.bScanner = s.bObjectName = s.bAcqInfo = s.bInstitute = 1;
    std::strcpy(s.szDataName, "femur_rec");
    std::strcpy(s.szInstitute, "Lab");
    EXPECT_EQ(BandText(s, 0), "");
    EXPECT_EQ(BandText(s, 1), "   Merrow       KORVANE 5110   ");
    EXPECT_EQ(BandText(s, 2),
              "   femur_rec      ID:B-77      Dscp:femur      60 kV, 167 uA,   Al 0.5mm   "
              "   Pixel: 9.50um      Merrow       KORVANE 5110      Lab   ");
    // With this label no manufacturer name appears, although bManufacturer is still set.
    std::strcpy(a.scannerLabel, "Other 1234");
    EXPECT_EQ(BandText(s, 1), "    Other 1234   ");
    s.szInstitute[0] = '\0';
    std::strcpy(s.szOperator, "Ann");
    EXPECT_EQ(BandText(s, 2).find("Ann"), std::string::npos);  // no institute, no operator
}

TEST(AnnotationText, PaneBlocksAndLevelsLeaveNameAndInstituteOutAtLevelTwo) {
    AcqInfo a = Record();
    a.connectedScans = 3;
    AnnotationSettings s{};
    s.pAcqInfo = &a;
    s.bManufacturer = s.bObjectName = s.bAcqInfo = s.bAcqStartTime = s.bInstitute = 1;
    std::strcpy(s.szDataName, "femur_rec");
    std::strcpy(s.szInstitute, "Lab");
    std::strcpy(s.szOperator, "Ann");
    std::strcpy(s.szRemark[1], "remark two");
    std::vector<std::string> firsts;
    for (const PaneLine& line : PaneTextLines(s)) firsts.push_back(line.first);
    EXPECT_EQ(firsts, (std::vector<std::string>{"femur_rec   ID:  B-77 Dscp: femur",
                                                "At ~01 Mar 2026 10:00:00.  3-part scan.  ",
                                                "Scanned at: 60 kV, 167 uA, Al 0.5mm, 9.50um.",
                                                "Korvane  ", "Lab  Ann  ", "remark two"}));
    s.bViewAnnotation = 1;
    s.iViewLevel = 2;
    // Six lines become four. The count alone is checked, not which two lines went.
    EXPECT_EQ(PaneTextLines(s).size(), 4u);
}

TEST(AnnotationText, TwoDatasetsInThePaneRunInTwoColumns) {
    AcqInfo target = Record(), reference = Record();
    std::strcpy(reference.barcode, "R-1");
    RegDisplaySelection selection{};
    selection.shown = 2;
    std::strcpy(selection.szReferenceName, "ref");
    AnnotationSettings s{};
    s.pAcqInfo = &target;
    s.pAcqInfo2 = &reference;
    s.pRegDisplay = &selection;
    s.bObjectName = 1;
    const std::vector<PaneLine> lines = PaneTextLines(s);
    // The first line holds the column headings and the second the object texts. Each column takes
    // its ID from its own record, B-77 and R-1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, "Reference dataset");
    EXPECT_EQ(lines[1].first, "ref   ID:  B-77 Dscp: femur");
    EXPECT_EQ(lines[1].second, "ref   ID:  R-1 Dscp: femur");
}

}  // namespace
