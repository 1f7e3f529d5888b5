// The multi-VOI panel's list edits without widgets: the box of an added VOI, removal with
// renumbering, labels cut to 15 letters, row texts, and the options in the settings store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "document/engine/voi_list_ops.h"
#include "navigation/engine/multi_voi_options.h"
#include "navigation/engine/multi_voi_rules.h"
#include "tests/support/temp_dir.h"

namespace {

// Owns a VoiList for the length of one test: the constructor sets it up and gives it a volume
// size, and the destructor releases it.
struct List {
    VoiList list{};
    explicit List(int width = 200, int height = 100, int slices = 60) {
        InitVoiList(list, 16, nullptr);
        list.nCurWidth = width;
        list.nCurHeight = height;
        list.nCurSlices = slices;
        // Steps of 1 make list coordinates equal full-resolution ones; the row-text test sets its
        // own steps to see the scaling.
        list.iDownX = list.iDownY = list.iDownZ = 1;
    }
    ~List() { ReleaseVoiList(list); }
};

// Puts start and size in one vector, so a single comparison covers the whole box and a failure
// prints all six numbers.
std::vector<int> Box(const VoiRecord& v) {
    return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
}

// Each case gives a reference box and a cross-hair, then the expected start and size. The new box
// takes the reference's size. With the cross-hair strictly inside, x, y and z are tried in that
// order for a place right behind the reference, and the other two axes stay centred on the
// cross-hair. In the first case y starts at 15 - 20 / 2 = 5 and z at 12 - 10 / 2 = 7.
TEST(MultiVoiRules, AnAddedVoiIsPlacedBesideTheReferenceWhenTheCrossHairIsInsideIt) {
    struct Case {
        const char* what;
        VoiRecord reference;
        int cross[3];
        std::vector<int> expected;
    };
    const Case cases[] = {
        // w 40 at x 100: centre 160 (180 < 200), start 140.
        {"beside along x", {100, 10, 10, 40, 20, 10, 2, 0, ""}, {110, 15, 12}, {140, 5, 7, 40, 20, 10}},
        // x + 40 + 20 + 20 = 200 is not below the width: y moves, 40 + 20 + 10 + 10 < 100.
        {"then along y", {140, 40, 10, 40, 20, 10, 0, 0, ""}, {150, 45, 12}, {130, 60, 7, 40, 20, 10}},
        {"then along z", {140, 60, 10, 40, 30, 10, 0, 0, ""}, {150, 70, 12}, {130, 55, 20, 40, 30, 10}},
        // Nowhere beside: the three-quarter point (140 + 30, 60 + 22, 40 + 15).
        {"three quarters", {140, 60, 40, 40, 30, 20, 0, 0, ""}, {150, 70, 45}, {150, 67, 45, 40, 30, 20}},
        // On the reference's edge is not strictly inside: centred on the cross-hair, no clipping.
        {"on the edge", {100, 10, 10, 40, 20, 10, 0, 0, ""}, {100, 15, 12}, {80, 5, 7, 40, 20, 10}},
        {"outside, near the corner", {100, 10, 10, 40, 20, 10, 0, 0, ""}, {3, 2, 1}, {-17, -8, -4, 40, 20, 10}},
    };
    for (const Case& c : cases) {
        List l;
        VoiRecord added{};
        PlaceAddedVoi(l.list, &c.reference, c.cross, added);
        EXPECT_EQ(Box(added), c.expected) << c.what;
        // The type is taken over along with the size; the first case has type 2, so a type merely
        // left at zero would show.
        EXPECT_EQ(added.iType, c.reference.iType) << c.what;
    }
    // Without a reference: half the volume (integer halves) around the cross-hair.
    List odd(201, 101, 61);
    // The halves are cut twice: 201 / 2 = 100 wide, and the start is 100 - 100 / 2 = 50. In z, 61
    // / 2 = 30 slices start at 30 - 15 = 15.
    VoiRecord first{};
    const int cross[3] = {100, 50, 30};
    PlaceAddedVoi(odd.list, nullptr, cross, first);
    EXPECT_EQ(Box(first), (std::vector<int>{50, 25, 15, 100, 50, 30}));
}

// RemoveVoi closes the gap in the array and returns the row to select next, or -1 if there is
// none. The test runs with and without automatic labels, because only the automatic ones follow
// the new positions.
TEST(MultiVoiRules, RemovingRenumbersAutomaticLabelsAndSelectsTheRowBefore) {
    for (bool autoLabel : {true, false}) {
        List l;
        for (int i = 0; i < 3; ++i) {
            // xStart holds the original index, so a record can still be recognised after it has
            // moved or been relabelled.
            l.list.pVoi[i] = VoiRecord{i, 0, 0, 5, 5, 5, 0, 0, ""};
            SetVoiLabel(l.list.pVoi[i], AutoVoiLabel("VOI", i + 1));
        }
        l.list.nVoi = 3;
        // Removing the middle one of three returns 1, the row now filled by the former third
        // record.
        EXPECT_EQ(RemoveVoi(l.list, 1, autoLabel, "VOI"), 1);
        ASSERT_EQ(l.list.nVoi, 2);
        EXPECT_EQ(VoiLabel(l.list.pVoi[0]), "VOI1");
        // The former third record is now second: renumbering makes it VOI2, otherwise it keeps
        // VOI3.
        EXPECT_EQ(VoiLabel(l.list.pVoi[1]), autoLabel ? "VOI2" : "VOI3");
        EXPECT_EQ(l.list.pVoi[1].xStart, 2);
        EXPECT_EQ(l.list.pVoi[2].nWidth, 0);  // the freed record is zeroed
        // Row 1 is now the last, so its removal selects row 0 instead.
        EXPECT_EQ(RemoveVoi(l.list, 1, autoLabel, "VOI"), 0);
        // An index past the end gives -1, and so does removing the final record below; the result
        // alone does not tell the two apart.
        EXPECT_EQ(RemoveVoi(l.list, 5, autoLabel, "VOI"), -1);
        EXPECT_EQ(RemoveVoi(l.list, 0, autoLabel, "VOI"), -1);
        EXPECT_EQ(l.list.nVoi, 0);
    }
}

// The number goes behind the given text and the whole is then cut, so a long text can lose digits
// of its number.
TEST(MultiVoiRules, LabelsAreCutToFifteenLettersAndRowsShowFullResolution) {
    List l;
    l.list.nVoi = 12;
    RelabelVois(l.list, "ABCDEFGHIJKLMN");  // 14 letters
    EXPECT_EQ(VoiLabel(l.list.pVoi[8]), "ABCDEFGHIJKLMN9");
    // 14 letters and "10" make 16 characters; the cut drops the 0. Rows 10 to 12 thus all end in
    // 1, and labels need not be unique.
    EXPECT_EQ(VoiLabel(l.list.pVoi[9]), "ABCDEFGHIJKLMN1");
    EXPECT_EQ(VoiLabel(l.list.pVoi[11]), "ABCDEFGHIJKLMN1");
    SetVoiLabel(l.list.pVoi[0], "a label far longer than fifteen");
    EXPECT_EQ(VoiLabel(l.list.pVoi[0]), "a label far lon");

    l.list.iDownX = 2, l.list.iDownY = 3, l.list.iDownZ = 4;
    const VoiRecord voi{1, 2, 3, 10, 20, 30, 0, 0, ""};
    // Size and start are both multiplied by the step of their axis: 10 * 2, 20 * 3, 30 * 4 at (1 *
    // 2, 2 * 3, 3 * 4).
    EXPECT_EQ(VoiRowDescription(l.list, voi), "20x60x120@(2,6,12)");
    // The index counts from 0 and the text from 1; the flag adds the star.
    EXPECT_EQ(VoiRowIndex(0, false), " 1 ");
    EXPECT_EQ(VoiRowIndex(9, true), " 10* ");
}

// The first half holds only while the settings store has no entries for these options, so it must
// run before anything is written.
TEST(MultiVoiOptions, FirstStartDefaultsAndWhatIsWrittenIsReadBack) {
    MultiVoiOptions first;
    ReadMultiVoiOptions(first);
    ReadDefaultVoiLabel(first);
    EXPECT_EQ(first.strDefaultLabel, "VOI");
    EXPECT_EQ(first.strLastUsedLabel, "VOI");
    EXPECT_EQ(first.bSaveInSubfolder, 1);
    EXPECT_EQ(first.bKeepPrefix, 1);
    for (int v : {first.bUseDefaultVlf, first.bShiftAllPref, first.bForceSameSize, first.bCreateSpr,
                  first.bRemoveOriginals})
        EXPECT_EQ(v, 0);

    MultiVoiOptions changed = first;
    changed.strDefaultLabel = "Tumor";
    changed.bSaveInSubfolder = 0;
    changed.bRemoveOriginals = 7;  // stored as 1
    changed.bCreateSpr = 1;
    // The last used label is passed separately and is stored beside the default label, not in
    // place of it.
    WriteMultiVoiOptions(changed, "Lesion");
    // The fallback 5 differs from both 0 and 1, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(ReadRegInt(kAppName, kPreferencesSection, "Multi-VOI Remove Original Files", 5), 1);
    MultiVoiOptions again;
    ReadMultiVoiOptions(again);
    ReadDefaultVoiLabel(again);
    EXPECT_EQ(again.strDefaultLabel, "Tumor");
    EXPECT_EQ(again.strLastUsedLabel, "Lesion");
    EXPECT_EQ(again.bSaveInSubfolder, 0);
    EXPECT_EQ(again.bRemoveOriginals, 1);
    EXPECT_EQ(again.bCreateSpr, 1);
    EXPECT_EQ(again.bKeepPrefix, 1);

    // An empty stored label falls back.
    WriteRegString(kAppName, kPreferencesSection, "Multi-VOI Default VOI Name", "");
    // The label still holds "Tumor" here, so the read has to replace it and not just leave it
    // alone.
    ReadDefaultVoiLabel(again);
    EXPECT_EQ(again.strDefaultLabel, "VOI");
}

// A failed copy must leave the target as it was, whether the source is missing or the target's
// folder cannot be written.
TEST(MultiVoiOptions, ACopyOverTheDefaultListKeepsTheOldOneWhenItFails) {
    tq::test::TempDir dir;
    const std::string target = DefaultVoiListFile(dir.path().string());
    EXPECT_EQ(target, dir.file("TQ_defaultMultiVOI.vlf"));
    const std::string chosen = dir.file("chosen.vlf");
    tq::test::WriteFileBytes(target, "old");
    tq::test::WriteFileBytes(chosen, "[VOI]\nnew\n");
    ASSERT_TRUE(CopyFileOver(chosen, target));
    EXPECT_EQ(tq::test::ReadFileBytes(target), "[VOI]\nnew\n");
    EXPECT_EQ(tq::test::ReadFileBytes(chosen), "[VOI]\nnew\n");

    EXPECT_FALSE(CopyFileOver(dir.file("missing.vlf"), target));
    EXPECT_EQ(tq::test::ReadFileBytes(target), "[VOI]\nnew\n");
    std::filesystem::create_directory(dir.file("locked"));
    const std::string lockedTarget = dir.file("locked/TQ_defaultMultiVOI.vlf");
    tq::test::WriteFileBytes(lockedTarget, "old");
    // Without write permission on the folder no file can be created or renamed in it, yet the old
    // target itself stays writable. Writing straight into the target would therefore succeed, and
    // the expected failure rules that out.
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    // Root is not held back by permission bits, so the copy would not fail for it.
    if (::geteuid() != 0) {
        EXPECT_FALSE(CopyFileOver(chosen, lockedTarget));
        EXPECT_EQ(tq::test::ReadFileBytes(lockedTarget), "old");
    }
    // Write permission has to come back, or the file in this folder could not be deleted when the
    // temporary folder is cleared.
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
}

}  // namespace
