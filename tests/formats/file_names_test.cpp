/*
 * Checks how the path of a series member is split into folder, prefix, stamp, index and extension,
 * and how names are put together from those parts. Most tests run a table of paths through the
 * functions. The central one makes a round trip: the parts taken from a path must rebuild exactly
 * that path, and a changed stamp or index must give its sibling. The remaining tests fix what
 * comes back when a name has no index, no prefix or no usable stamp: -1, an empty string or the
 * path unchanged, depending on the function.
 */
#include "formats/file_names.h"

#include "formats/dataset_stamps.h"

#include <gtest/gtest.h>

// Only '/' separates folders, so a path with backslashes is one long file name with an empty
// folder. For a file in the root, the folder without its slash is empty too, just as for a bare
// name; only the form with the slash tells the two apart.
TEST(FileNames, PathsAreTakenApartAtTheLastSlashAndDot) {
    struct Case {
        const char* path;
        const char* ext;
        const char* folderWith;
        const char* folderWithout;
        const char* name;
        const char* stem;
    };
    const Case cases[] = {
        {"/data/scan0001.tif", "tif", "/data/", "/data", "scan0001.tif", "scan0001"},
        {"/data/scan0001.tiff", "tiff", "/data/", "/data", "scan0001.tiff", "scan0001"},
        {"/scans.old/scan", "old/scan", "/scans.old/", "/scans.old", "scan",
         "scan"},  // the dot of a folder counts
        {"scan0001.tif", "tif", "", "", "scan0001.tif", "scan0001"},
        {"/d/noext", "", "/d/", "/d", "noext", "noext"},
        {"/d/a.b.c", "c", "/d/", "/d", "a.b.c", "a.b"},
        {"/scan0001.tif", "tif", "/", "", "scan0001.tif", "scan0001"},
        {"C:\\data\\scan0001.tif", "tif", "", "", "C:\\data\\scan0001.tif", "C:\\data\\scan0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileExt(c.path), c.ext);
        EXPECT_EQ(GetFolder(c.path, true), c.folderWith);
        EXPECT_EQ(GetFolder(c.path, false), c.folderWithout);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(RemoveFileExt(c.path), c.stem);
    }
}

TEST(FileNames, DigitPatternsCoverTwoToNineDigitsAndWriteOtherLengthsAsFour) {
    struct Case {
        int length;
        const char* number;
        const char* wildcard;
    };
    const Case cases[] = {
        {2, "07", "??"},
        {3, "007", "???"},
        {4, "0007", "????"},
        {5, "00007", "?????"},
        {6, "000007", "??????"},
        {7, "0000007", "???????"},
        {8, "00000007", "????????"},
        {9, "000000007", "?????????"},
        {0, "0007", "????"},
        {1, "0007", "????"},
        {10, "0007", "????"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeDigitPattern(7, c.length, false), c.number) << c.length;
        EXPECT_EQ(MakeDigitPattern(7, c.length, true), c.wildcard) << c.length;
    }
    // The length is a minimum width: a number with more digits is written whole, never cut.
    EXPECT_EQ(MakeDigitPattern(123456, 4, false), "123456");
}

// The index is read from exactly `length` characters before the extension, all of which must be
// digits with some name left in front. On "scan0012", length 3 reads "012" and gives 12, while
// length 5 would take in the "n" and gives -1. Digits in a folder name do not count.
TEST(FileNames, SequenceNumbersNeedDigitsAndAPrefix) {
    struct Case {
        const char* path;
        int length;
        int index;
    };
    const Case cases[] = {
        {"/data/scan0012.tif", 4, 12},
        {"/data/0012.tif", 4, -1},
        {"scan12a4.tif", 4, -1},
        {"/data/scan0012.tif", 0, -1},
        {"/data/scan0012.tif", -3, -1},
        {"/data/scan0012.tif", 3, 12},
        {"/data/scan0012.tif", 5, -1},
        {"/d/scan00000012.TIFF", 8, 12},
        {"/d/scan12.png", 2, 12},
        {"/d/scan999999999.bmp", 9, 999999999},
        {"/d/scan9999999999.bmp", 10, -1},  // more than an int holds: no usable index
        {"/d/scan0012", 4, 12},
        {"/d.1234/scan", 4, -1},
    };
    for (const auto& c : cases) {
        // 77 is a marker that shows whether the call wrote to `kind` at all.
        StampKind kind = 77;
        EXPECT_EQ(
            ParseSequenceNumber(c.path, nullptr, nullptr, &kind, static_cast<int8_t>(c.length)),
            c.index)
            << c.path << " " << c.length;
        // A length below 1 returns before `kind` is touched. A failed parse sets kNoStamp, and a
        // successful one sets kStampNotAsked because this call passes no place for the stamp
        // number.
        const StampKind expected = c.length < 1 ? 77 : c.index < 0 ? kNoStamp : kStampNotAsked;
        EXPECT_EQ(kind, expected) << c.path << " " << c.length;
    }
}

// Every name is taken apart into base path, extension, index and stamp, built again from those
// parts, and built once more with another stamp number.
TEST(FileNames, MembersAreTakenApartAndBuiltAgain) {
    // `prefix` includes the stamp, and `number` and `count` are what the stamp holds: "~#0305~" is
    // number 3 of 5, two digits each. The other stamps hold only a number, so their count is given
    // as 1.
    struct Case {
        const char* path;
        int length;
        const char* prefix;
        int index;
        StampKind kind;
        int number;
        int count;
        const char*
            sibling;  // the same member with stamp number 4 (index 9 when there is no stamp)
    };
    // Part stamps appear with four and with eight digits, and a sibling must keep the width it
    // came with: "~00000003~" becomes "~00000004~".
    const Case cases[] = {
        {"/data/scan0001.tif", 4, "scan", 1, kNoStamp, 0, 1, "/data/scan0009.tif"},
        {"/data/scan0001.tiff", 4, "scan", 1, kNoStamp, 0, 1, "/data/scan0009.tiff"},
        {"/data/Scan_rec00000123.BMP", 8, "Scan_rec", 123, kNoStamp, 0, 1,
         "/data/Scan_rec00000009.BMP"},
        {"/data/scan9999.jpg", 4, "scan", 9999, kNoStamp, 0, 1, "/data/scan0009.jpg"},
        {"/data/scan12345.png", 5, "scan", 12345, kNoStamp, 0, 1, "/data/scan00009.png"},
        {"/data/scan07.png", 2, "scan", 7, kNoStamp, 0, 1, "/data/scan09.png"},
        {"rel/scan0001.tif", 4, "scan", 1, kNoStamp, 0, 1, "rel/scan0009.tif"},
        {"/d/scan~0003~0001.tif", 4, "scan~0003~", 1, kPartStamp, 3, 1, "/d/scan~0004~0001.tif"},
        {"/d/scan~00000003~0001.tiff", 4, "scan~00000003~", 1, kPartStamp, 3, 1,
         "/d/scan~00000004~0001.tiff"},
        {"/d/gate~#0305~rec0007.tif", 4, "gate~#0305~rec", 7, kTimeBinStamp, 3, 5,
         "/d/gate~#0405~rec0007.tif"},
        {"/d/gate~#0305~0007.TIF", 4, "gate~#0305~", 7, kTimeBinStamp, 3, 5,
         "/d/gate~#0405~0007.TIF"},
        {"/d/scan~07~0012.tif", 4, "scan~07~", 12, kPhaseStepStamp, 7, 1, "/d/scan~04~0012.tif"},
        {"/d/scan~07~00000012.tiff", 8, "scan~07~", 12, kPhaseStepStamp, 7, 1,
         "/d/scan~04~00000012.tiff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto length = static_cast<int8_t>(c.length);
        // Starts at 99 so that a name without a stamp passes only if the call itself sets the
        // number to 0.
        uint16_t number = 99;
        StampKind kind = 0;
        // With `number` passed, the real stamp kind is reported. The checks below build on this
        // index, so a mismatch ends the whole test, not just this row.
        ASSERT_EQ(ParseSequenceNumber(c.path, &number, nullptr, &kind, length), c.index);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(GetDatasetPrefix(c.path, length), c.prefix);

        // With false, the index and the extension are both dropped and the stamp stays in the
        // base; with true, only the extension goes.
        const std::string base = GetAdjacentFileName(c.path, false, length);
        EXPECT_EQ(base, GetFolder(c.path, true) + c.prefix);
        EXPECT_EQ(GetAdjacentFileName(c.path, true, length),
                  base + MakeDigitPattern(c.index, c.length, false));
        const std::string ext = GetFileExt(c.path);
        const auto count = static_cast<uint16_t>(c.count);
        // The base still carries its stamp, so the number passed here is written over the old
        // digits rather than added: "/d/scan~07~" with number 4 and index 12 gives
        // "/d/scan~04~0012.tif".
        EXPECT_EQ(MakeSeriesFileName(base, ext, c.index, c.kind, static_cast<uint16_t>(c.number),
                                     count, length),
                  c.path);
        // Without a stamp the index is what varies, and building the name from its parts must
        // agree with deriving it from a whole path.
        if (c.kind == kNoStamp) {
            EXPECT_EQ(MakeSeriesFileName(base, ext, 9, c.kind, 0, 0, length), c.sibling);
            EXPECT_EQ(FindSeriesFile(c.path, 9, length), c.sibling);
        } else {
            EXPECT_EQ(MakeSeriesFileName(base, ext, c.index, c.kind, 4, count, length), c.sibling);
        }
        // MakeStampName gets no count, so for a time bin the 05 in "~#0405~" has to come from the
        // path itself.
        if (c.kind == kTimeBinStamp || c.kind == kPhaseStepStamp) {
            EXPECT_EQ(MakeStampName(c.path, 4, length), c.sibling);
        }
    }
}

// A stamp is replaced only where the base already has a well-formed one with text before it. Hence
// the empty results for "abcd" (no stamp), "~0003~" and "/d/~#0305~rec" (nothing before the stamp)
// and "~#035~" (three digits instead of four).
TEST(FileNames, SeriesNamesThatCannotBeFormedAreEmpty) {
    EXPECT_EQ(MakeSeriesFileName("/d/scan~02~", "tif", 7, kPhaseStepStamp, 5, 0, 4),
              "/d/scan~05~0007.tif");
    EXPECT_EQ(MakeSeriesFileName("abcd", "tif", 7, kPhaseStepStamp, 5, 0, 4), "");
    EXPECT_EQ(MakeSeriesFileName("/d/scan", "tif", 7, kPartStamp, 5, 0, 4), "");
    EXPECT_EQ(MakeSeriesFileName("~0003~", "tif", 7, kPartStamp, 5, 0, 4), "");
    EXPECT_EQ(MakeSeriesFileName("/d/~#0305~rec", "tif", 7, kTimeBinStamp, 1, 5, 4), "");
    EXPECT_EQ(MakeSeriesFileName("/d/a~#035~rec", "tif", 7, kTimeBinStamp, 1, 5, 4), "");
    // kStampNotAsked builds a plain name as kNoStamp does, and the dot in the folder is left
    // alone.
    EXPECT_EQ(MakeSeriesFileName("/d/a.b/scan", "tif", 7, kStampNotAsked, 0, 0, 4),
              "/d/a.b/scan0007.tif");
}

TEST(FileNames, OtherMembersAndBasePaths) {
    EXPECT_EQ(FindSeriesFile("/d/scan0003.tif", 12, 4), "/d/scan0012.tif");
    EXPECT_EQ(FindSeriesFile("/d/scan0003.tif", 3, 4), "/d/scan0003.tif");
    // With no index to replace, the path comes back unchanged.
    EXPECT_EQ(FindSeriesFile("/d/scan.tif", 3, 4), "/d/scan.tif");
    // The base is empty when there is no name before the dot or no extension at all; a name that
    // merely lacks an index still gives its base.
    EXPECT_EQ(GetAdjacentFileName(".tif", false, 4), "");
    EXPECT_EQ(GetAdjacentFileName("/d/scan", false, 4), "");
    EXPECT_EQ(GetAdjacentFileName("/d/scan.tif", false, 4), "/d/scan");
    EXPECT_EQ(GetDatasetPrefix("/d/scan.tif", 4), "scan");
    // Length 0 means no index is looked for, so the digits stay in the prefix.
    EXPECT_EQ(GetDatasetPrefix("/d/scan0001.tif", 0), "scan0001");
    EXPECT_EQ(SeriesLogPath("/d/scan0003.tif", 4), "/d/scan.log");
    EXPECT_EQ(SeriesLogPath("/d/scan00000003.tif", 8), "/d/scan.log");
    EXPECT_EQ(SeriesLogPath("/d/scan.tif", 0), "/d/scan.log");
    // A name that is nothing but its index leaves no prefix to name a log after.
    EXPECT_EQ(SeriesLogPath("0003.tif", 4), "");
}

// Navigation images are named after the dataset prefix ("%s_spr.%s"); their own names carry no
// index and keep their suffix, so a prefix taken from one never names the dataset it belongs to.
TEST(FileNames, NavigationImageNamesKeepTheirSuffix) {
    EXPECT_EQ(GetDatasetPrefix("/d/scan_spr.bmp", 4), "scan_spr");
    // The last four characters, "_sp2", are not all digits, so the 2 is not taken for an index.
    EXPECT_EQ(GetDatasetPrefix("/d/scan_sp2.tif", 4), "scan_sp2");
    EXPECT_EQ(GetDatasetPrefix("/d/scan_arc.tif", 4), "scan_arc");
    // "_ar" inside an ordinary prefix is not treated as a suffix; only the four index digits go.
    EXPECT_EQ(GetDatasetPrefix("/d/solar_array0001.tif", 4), "solar_array");
}
