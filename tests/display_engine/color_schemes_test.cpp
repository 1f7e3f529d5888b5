/*
 * Pins down the colour tables a CDib builds from a scheme code, a window and a gamma, plus the
 * scheme list's mapping, the built-in table and the hue conversion. Most tests create a bitmap
 * through MakeDib, change it with SetColorTable or SetPalette and read the entries back. The
 * bitmap remembers its window, gamma, custom colour and original table, and falls back on them
 * when a call passes something it does not take. Later expectations in a test therefore depend on
 * the calls before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "display/engine/color_scheme_list.h"
#include "display/engine/CDib.h"
#include "display/engine/color_schemes.h"

// Lets a failed comparison print the entry (found by argument-dependent lookup).
std::ostream& operator<<(std::ostream& os, const RGBQUAD& q) {
    // The members are bytes, which a stream would print as characters without the casts.
    return os << int(q.rgbBlue) << "/" << int(q.rgbGreen) << "/" << int(q.rgbRed) << "/"
              << int(q.rgbReserved);
}

namespace {

// Components stand in the order blue, green, red, as in RGBQUAD, so a red expectation has its
// large number last.
struct Bgr {
    int b, g, r;
};

// Leaves rgbReserved out; the test of the schemes checks that byte on its own.
bool operator==(const RGBQUAD& q, const Bgr& e) {
    return q.rgbBlue == e.b && q.rgbGreen == e.g && q.rgbRed == e.r;
}

// The defaults mean the full window, exponent 1 (gamma 50) and a bitmap with 256 entries. The -1,
// -1 passed on to Create asks for the default contrast pair, which depends on the bit depth: a
// 4-bit bitmap gets 7 and 23.
std::unique_ptr<CDib> MakeDib(ColorScheme scheme, int low = 0, int high = 255, int gamma = 50,
                              int bits = 8, int linear = 0, const uint8_t* custom = nullptr) {
    auto dib = std::make_unique<CDib>();
    dib->Create({4, 2}, bits, scheme, low, high, -1, -1, gamma, linear, custom);
    return dib;
}

// Entries 0, 128 and 255 of every scheme over the full window with the default contrast pair, by
// which the entries map to the indices 0, 127 and 254.
struct SchemeCase {
    ColorScheme scheme;
    Bgr at0, at128, at255;
};

// In the pairs 0 and 1, 2 and 5, and 3 and 4 the components add up to 255: blue at entry 128 is 16
// in scheme 2 and 239 in scheme 5. Scheme 3 is not the complement of 2; it reads the same built-in
// table from the other end, at 255 - 127 = 128.
const SchemeCase kSchemes[] = {
    {-2, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}},  // the grey ramp made at creation
    {-1, {255, 255, 255}, {127, 127, 127}, {0, 0, 0}},
    {0, {0, 0, 0}, {127, 127, 127}, {254, 254, 254}},
    {1, {255, 255, 255}, {128, 128, 128}, {1, 1, 1}},
    {2, {0, 0, 0}, {16, 164, 44}, {252, 252, 252}},  // 4 x table 0, 127, 254
    {3, {252, 252, 252}, {20, 160, 40}, {4, 0, 8}},  // 4 x table 255, 128, 1
    {4, {3, 3, 3}, {235, 95, 215}, {251, 255, 247}},
    {5, {255, 255, 255}, {239, 91, 211}, {3, 3, 3}},
    {6, {0, 0, 60}, {25, 32, 156}, {51, 63, 251}},  // all inside the window
    {7, {0, 0, 0}, {0, 0, 128}, {240, 120, 240}},
    {8, {0, 0, 0}, {127, 127, 127}, {250, 250, 250}},
    {9, {255, 255, 255}, {128, 128, 128}, {5, 5, 5}},
    {10, {0, 0, 0}, {128, 128, 128}, {255, 0, 255}},
    {11, {0, 20, 0}, {16, 116, 0}, {31, 211, 0}},
    {12, {0, 0, 0}, {0, 126, 255}, {252, 255, 255}},
    {13, {255, 255, 255}, {0, 129, 255}, {0, 0, 3}},
    {18, {0, 0, 0}, {127, 127, 127}, {254, 254, 254}},  // custom colour white
    {19, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},              // its complement is black
    {20, {0, 0, 0}, {127, 127, 127}, {254, 254, 254}},  // gamma 50: exponent 1
    {21, {255, 255, 255}, {128, 128, 128}, {1, 1, 1}},
};

TEST(ColorSchemes, EntriesAtEndsAndMiddleOfEveryScheme) {
    for (const SchemeCase& c : kSchemes) {
        SCOPED_TRACE(c.scheme);
        auto dib = MakeDib(c.scheme);
        const RGBQUAD* t = dib->GetColorTable();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t[0], c.at0) << t[0];
        EXPECT_EQ(t[128], c.at128) << t[128];
        EXPECT_EQ(t[255], c.at255) << t[255];
        const bool keepsReserved = c.scheme == 18 || c.scheme == 19;
        if (!keepsReserved) {
            EXPECT_EQ(t[128].rgbReserved, 0);
        }
    }
}

TEST(ColorSchemes, SchemeListPairsPlainAndInvertedCodes) {
    const int plain[] = {-2, 0, 2, 4, 12, 6, 20};
    const int inverted[] = {-1, 1, 5, 3, 13, 11, 21};
    // Both arrays hold seven codes and are indexed up to kSchemeListSize, so a longer list needs a
    // new code in each of them.
    for (int i = 0; i < kSchemeListSize; ++i) {
        EXPECT_EQ(SchemeFromListIndex(i, false), plain[i]);
        EXPECT_EQ(SchemeFromListIndex(i, true), inverted[i]);
        EXPECT_EQ(SchemeListIndex(plain[i]), i);
        EXPECT_EQ(SchemeListIndex(inverted[i]), i);
        EXPECT_TRUE(IsInvertedScheme(inverted[i])) << inverted[i];
    }
    EXPECT_EQ(SchemeFromListIndex(7, false), kSchemeKeep);
    EXPECT_EQ(SchemeFromListIndex(-1, true), kSchemeKeep);
    // Here 7 is a scheme code that the list does not offer, whereas two lines up it is a position
    // past the list's end.
    EXPECT_EQ(SchemeListIndex(7), -1);
    // "Color 2" is the one pair whose plain code is the even one of the two.
    EXPECT_FALSE(IsInvertedScheme(4));
    EXPECT_TRUE(IsInvertedScheme(3));
    EXPECT_FALSE(IsInvertedScheme(-2));
    EXPECT_STREQ(kSchemeListNames[3], "Color 2");
}

TEST(ColorSchemes, InvertedSchemesAreComplementsEntryByEntry) {
    // The list's pairs 6 and 11, and 12 and 13, are absent because they are not complements: at
    // entry 128 schemes 12 and 13 both have red 255.
    const std::pair<int, int> pairs[] = {{0, 1}, {2, 5}, {3, 4}, {8, 9}, {20, 21}, {-2, -1}};
    for (auto [plain, inverted] : pairs) {
        SCOPED_TRACE(plain);
        auto a = MakeDib(plain, 30, 220);
        auto b = MakeDib(inverted, 30, 220);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(a->GetColorTable()[i].rgbGreen + b->GetColorTable()[i].rgbGreen, 255) << i;
            EXPECT_EQ(a->GetColorTable()[i].rgbRed + b->GetColorTable()[i].rgbRed, 255) << i;
        }
    }
}

TEST(ColorSchemes, WindowMapsItsEndsToTheRampEnds) {
    auto full = MakeDib(0);
    EXPECT_EQ(full->GetColorTable()[1].rgbRed, 0);  // (1 - 128) x 127.5 / 128 + 127.5 = 0.996
    EXPECT_EQ(full->GetColorTable()[255].rgbRed, 254);

    auto dib = MakeDib(0, 100, 200);
    const RGBQUAD* t = dib->GetColorTable();
    EXPECT_EQ(dib->GetWindowLow(), 100);
    EXPECT_EQ(dib->GetWindowHigh(), 200);
    EXPECT_EQ(t[50].rgbRed, 0);
    EXPECT_EQ(t[100].rgbRed, 0);
    EXPECT_EQ(t[150].rgbRed, 127);
    // The top of the window reaches 254, just as entry 255 does in the full window; entries above
    // it are held at 255.
    EXPECT_EQ(t[200].rgbRed, 254);
    EXPECT_EQ(t[250].rgbRed, 255);

    // The two-tone schemes mark the window by entry index, both ends included.
    auto twoTone = MakeDib(6, 100, 200);
    // Entries outside the window are green and those inside it are red, so 99 and 201 are the
    // nearest green neighbours of the window 100 to 200.
    EXPECT_EQ(twoTone->GetColorTable()[99], (Bgr{12, 94, 0}));
    EXPECT_EQ(twoTone->GetColorTable()[100], (Bgr{20, 25, 135}));
    EXPECT_EQ(twoTone->GetColorTable()[200], (Bgr{40, 50, 210}));
    EXPECT_EQ(twoTone->GetColorTable()[201], (Bgr{25, 170, 0}));
}

TEST(ColorSchemes, InvalidWindowIsNotStoredAndStoredOneStandsIn) {
    auto dib = MakeDib(0, 100, 200);
    // The return value is still 1, because the table is rebuilt from the stored window of 100 to
    // 200. A bitmap without a table returns 0 for a bad window instead.
    EXPECT_EQ(dib->SetColorTable(0, 300, kSchemeKeep, 0, nullptr), 1);  // high end beyond 255
    EXPECT_EQ(dib->GetWindowHigh(), 200);
    EXPECT_EQ(dib->SetColorTable(80, 80, kSchemeKeep, 0, nullptr), 1);
    EXPECT_EQ(dib->GetWindowLow(), 100);
    EXPECT_EQ(dib->GetColorTable()[200].rgbRed, 254);
}

TEST(ColorSchemes, GammaPercentSetsTheExponent) {
    // A gamma of 25 gives the exponent 2 and 50 gives 1; the ramp is raised to the inverse of it,
    // here a square root. For C = 127 that is 0.7057 x 255 = 179.96, cut to 179.
    auto dib = MakeDib(20, 0, 255, 25);
    EXPECT_FLOAT_EQ(dib->GetGamma(), 2.0f);
    // grey = trunc(sqrt(C / 255) x 255) for C = 127 and 254
    EXPECT_EQ(dib->GetColorTable()[128].rgbRed, 179);
    EXPECT_EQ(dib->GetColorTable()[255].rgbRed, 254);
    auto inverted = MakeDib(21, 0, 255, 25);
    EXPECT_EQ(inverted->GetColorTable()[128].rgbRed, 255 - 179);

    // Both 0 and 100 are outside the accepted percentages, as is a negative one. The call succeeds
    // and the exponent of 2 stays.
    for (int keep : {0, 100, -5}) {
        EXPECT_EQ(dib->SetColorTable(0, 255, 20, keep, nullptr), 1);
        EXPECT_FLOAT_EQ(dib->GetGamma(), 2.0f) << keep;
    }
    dib->SetColorTable(0, 255, 20, 50, nullptr);
    EXPECT_FLOAT_EQ(dib->GetGamma(), 1.0f);
}

TEST(ColorSchemes, LinearFlagGivesPlainRampForGammaSchemes) {
    // 16-bit data reach the bitmap already windowed to 8 bits; the bitmap then shows the plain
    // ramp of the index range whatever window and gamma it is given.
    auto dib = MakeDib(20, 100, 200, 25, 8, 1);
    EXPECT_EQ(dib->GetColorTable()[0].rgbRed, 0);
    EXPECT_EQ(dib->GetColorTable()[128].rgbRed, 127);
    EXPECT_EQ(dib->GetColorTable()[255].rgbRed, 254);
    // SetColorTable takes no linear flag, so the one given to Create still holds. Scheme 21 yields
    // 255 - 127 = 128.
    dib->SetColorTable(100, 200, 21, 25, nullptr);
    EXPECT_EQ(dib->GetColorTable()[128].rgbRed, 128);
    // Other schemes still follow the window.
    dib->SetColorTable(100, 200, 0, 25, nullptr);
    // Entry 128 lies 28 hundredths into the window 100 to 200, and 0.28 x 255 = 71.4 is cut to 71.
    EXPECT_EQ(dib->GetColorTable()[128].rgbRed, 71);
}

TEST(ColorSchemes, BitmapsWithoutTableOnlyStoreTheWindow) {
    for (int bits : {16, 24, 32}) {
        auto dib = MakeDib(0, 0, 255, 50, bits);
        EXPECT_EQ(dib->GetPaletteSize(), 0);
        EXPECT_EQ(dib->SetColorTable(10, 90, 2, 50, nullptr), 1) << bits;
        EXPECT_EQ(dib->GetWindowLow(), 10);
        // The low end is above the high end, so the call fails and the window stored just before
        // remains.
        EXPECT_EQ(dib->SetColorTable(90, 10, 2, 50, nullptr), 0) << bits;
        EXPECT_EQ(dib->GetWindowLow(), 10);
    }
}

TEST(ColorSchemes, OneBitBitmapIsAlwaysBlackAndWhite) {
    auto dib = MakeDib(1, 10, 20, 25, 1);
    ASSERT_EQ(dib->GetPaletteSize(), 2);
    // Inverted and coloured schemes alike leave entry 0 black and entry 1 white.
    for (int scheme : {1, 12, 21, -1}) {
        EXPECT_EQ(dib->SetColorTable(10, 20, scheme, 25, nullptr), 1);
        EXPECT_EQ(dib->GetColorTable()[0], (Bgr{0, 0, 0}));
        EXPECT_EQ(dib->GetColorTable()[1], (Bgr{255, 255, 255}));
    }
}

TEST(ColorSchemes, CustomColourRampsTowardsTheColourOrItsComplement) {
    const uint8_t custom[4] = {100, 200, 50, 0};
    auto dib = MakeDib(18, 0, 255, 50, 8, 0, custom);
    // Each component is the custom one times 127 / 255, rounded: 49.8, 99.6 and 24.9 become 50,
    // 100 and 25.
    EXPECT_EQ(dib->GetColorTable()[128], (Bgr{50, 100, 25}));
    EXPECT_EQ(dib->GetColorTable()[255], (Bgr{100, 199, 50}));
    dib->SetColorTable(0, 255, 19, 50, nullptr);  // keeps the stored custom colour
    // The ramp now runs towards the complement 155, 55, 205; at 127 / 255 that gives 77, 27 and
    // 102.
    EXPECT_EQ(dib->GetColorTable()[128], (Bgr{77, 27, 102}));
    // A custom colour passed with another scheme is not taken.
    const uint8_t other[4] = {0, 0, 0, 0};
    dib->SetColorTable(0, 255, 0, 50, other);
    EXPECT_EQ(dib->GetCustomColor()[1], 200);
}

TEST(ColorSchemes, ContrastPairResetsForOriginalSchemes) {
    CDib dib;
    dib.Create({2, 2}, 8, 0, 0, 255, 10, 400, 50, 0, nullptr);
    EXPECT_EQ(dib.GetContrastLow(), 10);
    EXPECT_EQ(dib.GetContrastHigh(), 400);
    // Choosing the original scheme drops the pair 10 and 400 for the defaults of a 256-entry
    // table.
    dib.SetColorTable(0, 255, -2, 50, nullptr);
    EXPECT_EQ(dib.GetContrastLow(), 127);
    EXPECT_EQ(dib.GetContrastHigh(), 383);
}

TEST(ColorSchemes, OriginalShowsTheTableAsCreatedOrAsSet) {
    auto dib = MakeDib(12);
    dib->SetColorTable(0, 255, -2, 50, nullptr);
    EXPECT_EQ(dib->GetColorTable()[128], (Bgr{0, 126, 255}));  // black body, as created

    RGBQUAD table[256];
    for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), 0, uint8_t(255 - i), 0};
    EXPECT_EQ(dib->SetPalette(256, table), 1);
    // Scheme 0 overwrites the visible table first, so the entries that -2 brings back must come
    // from a stored copy of what SetPalette was given.
    dib->SetColorTable(0, 255, 0, 50, nullptr);
    dib->SetColorTable(0, 255, -2, 50, nullptr);
    EXPECT_EQ(dib->GetColorTable()[10], (Bgr{10, 0, 245}));
    dib->SetColorTable(0, 255, -1, 50, nullptr);
    // The inverted original is the complement of the new palette: 10, 0, 245 turns into 245, 255,
    // 10.
    EXPECT_EQ(dib->GetColorTable()[10], (Bgr{245, 255, 10}));
}

TEST(ColorSchemes, SetPaletteResizesToStandardCountsAndNeverReadsPastTheCallersTable) {
    auto dib = MakeDib(0);
    const RGBQUAD sixteen[16] = {{1, 2, 3, 0}};
    EXPECT_EQ(dib->SetPalette(16, sixteen), 1);
    // 16 is a standard size, so the table shrinks from 256 entries and the header's colour count
    // follows.
    EXPECT_EQ(dib->GetPaletteSize(), 16);
    EXPECT_EQ(dib->GetHeader()->biClrUsed, 16u);
    EXPECT_EQ(dib->GetColorTable()[0], (Bgr{1, 2, 3}));

    // A count that is no standard size copies only what the caller has.
    const RGBQUAD three[3] = {{9, 9, 9, 0}, {8, 8, 8, 0}, {7, 7, 7, 0}};
    EXPECT_EQ(dib->SetPalette(3, three), 1);
    // A count of 3 leaves the size at 16 and replaces the first three entries.
    EXPECT_EQ(dib->GetPaletteSize(), 16);
    EXPECT_EQ(dib->GetColorTable()[2], (Bgr{7, 7, 7}));
    // A count of 0 needs no table and succeeds, while a count above 0 with a null table is
    // refused.
    EXPECT_EQ(dib->SetPalette(0, nullptr), 1);
    EXPECT_EQ(dib->SetPalette(5, nullptr), 0);

    CDib empty;
    // The array holds 16 colours and the count says 256, so the refusal for a bitmap never created
    // has to come before any copying.
    EXPECT_EQ(empty.SetPalette(256, sixteen), 0);
}

TEST(ColorSchemes, SixteenEntryTablesFollowTheirOwnIndexRange) {
    auto dib = MakeDib(0, 0, 255, 50, 4);
    ASSERT_EQ(dib->GetPaletteSize(), 16);
    EXPECT_EQ(dib->GetContrastLow(), 7);
    EXPECT_EQ(dib->GetContrastHigh(), 23);
    // v = i, C = trunc((v - 8) x 7.5 / 8 + 7.5)
    EXPECT_EQ(dib->GetColorTable()[0].rgbRed, 0);
    // (15 - 8) x 7.5 / 8 + 7.5 = 14.06, cut to 14.
    EXPECT_EQ(dib->GetColorTable()[15].rgbRed, 14);
}

TEST(ColorSchemes, BuiltInTableAndHueSquare) {
    EXPECT_EQ(BuiltInColorEntry(0), (Bgr{0, 0, 0}));
    EXPECT_EQ(BuiltInColorEntry(100), (Bgr{0, 252, 176}));
    EXPECT_EQ(BuiltInColorEntry(255), (Bgr{252, 252, 252}));

    struct HueCase {
        float a, b;
        int r, g, bl;
    };
    // The angle from the a axis to the b axis, a quarter turn, spans the whole hue circle, and the
    // length gives the value. For 0.5, 0.5 the angle is halfway, so the hue is 180, and 0.707 x
    // 255 is cut to 180.
    const HueCase cases[] = {
        {0, 0, 0, 0, 0},            // no length: black
        {1, 0, 255, 0, 0},          // hue 0: red
        {0, 1, 255, 0, 0},          // hue 360 wraps to red
        {0.5f, 0.5f, 0, 180, 180},  // hue 180: cyan at value 0.707
        {2, -1, 255, 0, 0},         // clamped to (1, 0)
    };
    for (const HueCase& c : cases) {
        // No expected component is 1, so an output left unwritten would show up.
        uint8_t r = 1, g = 1, b = 1;
        EXPECT_TRUE(HueToRgb(&r, &g, &b, c.a, c.b));
        EXPECT_EQ(r, c.r) << c.a << "," << c.b;
        EXPECT_EQ(g, c.g) << c.a << "," << c.b;
        EXPECT_EQ(b, c.bl) << c.a << "," << c.b;
    }
}

}  // namespace
