// The frame's command table: every command of the menus and keys once, and the enablement rules
// over a handful of compact states; the rotate and shift mappings.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/engine/frame_commands.h"

namespace {

// Builds the 2D baseline that the other states copy: a document and a view in mode 1, kind 20, ten
// files and the bars shown. Fields not named here keep their defaults. A change here reaches
// several characters of the expectation strings at once, since ThreeD, overlay, colour and shadow
// start from it.
FrameCommandStates TwoD() {
    // Static because filePath only points at the string; the state is returned by value and copied
    // into vectors, so a local string would leave those copies dangling.
    static const std::string path = "/data/scan_0000.bmp";
    FrameCommandStates s;
    s.document = s.view = true;
    s.viewMode = 1;
    s.filePath = &path;
    s.indexLength = 4;
    s.datasetKind = 20;
    // More than one file matters to 32826: it is enabled with 10 and disabled once totalSeq drops
    // to 1.
    s.totalSeq = s.filesFound = 10;
    s.panel2D = s.panel3D = s.gatingPanel = true;
    s.imageControlBar = s.statusBar = s.toolBar = true;
    return s;
}

// Starts from TwoD, so kind 20, the path and the bars carry over. The volume flags and the
// highlighted window are what the slice, rotate and shift commands add to their conditions.
FrameCommandStates ThreeD() {
    FrameCommandStates s = TwoD();
    s.viewMode = 2;
    s.volumeLoaded = true;
    s.volSlices = 10;
    s.showCoronal = s.showSagittal = s.multiSliceVolume = true;
    s.windowHighlighted = true;
    return s;
}

// The compact states, in the order of the expectation strings below.
std::vector<FrameCommandStates> CompactStates() {
    // Left at its defaults, so the first character of each string shows what a command does with
    // no document.
    FrameCommandStates none;
    FrameCommandStates voi = ThreeD();
    voi.showVoi = voi.multiVoiBar = true;
    // The two busy values are kept apart because rules treat them differently: 32905 stays enabled
    // under 11 but not under 10, and 32907 the other way round.
    FrameCommandStates busy11 = ThreeD();
    busy11.busy = 11;
    FrameCommandStates busy10 = ThreeD();
    busy10.busy = 10;
    FrameCommandStates overlay = TwoD();
    overlay.overlayMode = true;
    // enable3DRgb stays off here, which keeps 32826 disabled for kind 41 although the 3D shadow is
    // on. The later one-state cases turn both on and get 'e'.
    FrameCommandStates colour = TwoD();
    colour.datasetKind = 41;
    colour.enable3DShadow = true;
    // Kind 12 without enable3DShadow: 32826 is disabled here and becomes enabled in the later case
    // that sets the flag.
    FrameCommandStates shadow = TwoD();
    shadow.datasetKind = 12;
    return {none, TwoD(), ThreeD(), voi, busy11, busy10, overlay, colour, shadow};
}

// Folds the two flags into one character so that a whole row compares as a string. 'k' means
// checked yet disabled; no row of the large table has it, but 32774 gives it in 3D when
// multiSliceVolume is off.
char Code(CommandState state) {
    return state.enabled ? (state.checked ? 'c' : 'e') : (state.checked ? 'k' : '-');
}

// Runs each listed rule over the nine states and compares the resulting string, whose nth
// character belongs to the nth state. For 32928, "--eeee---" reads: disabled with no document and
// in 2D, enabled in the four states built on ThreeD, disabled in the three variants of TwoD.
TEST(FrameCommands, EveryRuleOverTheCompactStates) {
    // States: no document, 2D, 3D, VOI, busy 11, busy 10, overlay, kind 41, kind 12.
    // 'e' enabled, 'c' enabled and checked, '-' disabled.
    const std::pair<int, const char*> expected[] = {
        {32799, "eeee--eee"}, {32853, "---------"}, {32928, "--eeee---"}, {57601, "eeee--eee"},
        {32931, "eeee--eee"}, {32826, "-eee--e--"}, {32935, "-eeeeeeee"}, {32905, "-eeee-eee"},
        {32907, "-eee-eeee"}, {32937, "---------"}, {32933, "-eeceee--"}, {32810, "-eeeeeeee"},
        {32802, "--ee-----"}, {32806, "--ee-----"}, {32857, "-eee--eee"}, {32804, "--ee-----"},
        {32808, "--ee-----"}, {32855, "-eee--eee"}, {32896, "eeeeeeeee"}, {57665, "eeeeeeeee"},
        {32938, "-eee--eee"}, {32939, "-eee--eee"}, {32914, "-eee--eee"}, {32916, "-eee--eee"},
        {32900, "---------"}, {32911, "---------"}, {32912, "---------"}, {32913, "---------"},
        {32924, "-eeceeeee"}, {32774, "--cccc---"}, {32776, "--cccc---"}, {32829, "-cccccccc"},
        {32814, "--ee-----"}, {32793, "-eeeeeeee"}, {32811, "-eeeeeeee"}, {59393, "ecccccccc"},
        {59392, "ecccccccc"}, {32795, "-eeeeeeee"}, {32797, "eeeeeeeee"}, {32927, "-eeeeeeee"},
        {32934, "eeeeeeeee"}, {32883, "------e--"}, {57667, "eeeeeeeee"}, {57664, "eeeeeeeee"},
        {32873, "-eeeeeeee"}, {32881, "---------"}, {32897, "eeeeeeeee"}, {32877, "eeeeeeeee"},
        {32899, "eeeeeeeee"}, {32902, "eeeeeeeee"}, {32901, "eeeeeeeee"}, {32800, "eeeeeeeee"},
        {57670, "eeeeeeeee"},
    };
    // The order must match the strings; inserting a state anywhere but at the end shifts the
    // characters after it.
    const std::vector<FrameCommandStates> states = CompactStates();
    std::set<int> covered;
    for (const auto& [id, codes] : expected) {
        const FrameCommand* command = FindFrameCommand(id);
        // ASSERT rather than EXPECT, because the next lines dereference the command and call its
        // rule.
        ASSERT_NE(command, nullptr) << id;
        ASSERT_NE(command->rule, nullptr) << id;
        std::string got;
        for (const FrameCommandStates& s : states) got += Code(command->rule(s));
        EXPECT_EQ(got, codes) << id << " " << command->item;
        // Remembered so that the second pass below looks only at commands that have no row above.
        covered.insert(id);
    }
    // The rest: the view's and document's own commands, and keys bound to nothing (disabled).
    const std::set<int> own = {32777, 32778, 32779, 32780, 32865, 32866, 32944, 32867, 32869,
                               32893, 32846, 32844, 32863, 32781, 32819, 32821, 32823};
    // Walks the whole table to catch commands nobody listed. One that is in neither list must be
    // unhandled and disabled in the nine states, so a new working command fails here until it gets
    // a row. Its rule is called without a null check: a command without a rule has to be in the
    // own set.
    for (const FrameCommand& command : FrameCommands()) {
        if (command.id == 0 || covered.count(command.id)) continue;
        // For these the frame must hold no rule at all, which leaves their enabling to the view
        // and document.
        if (own.count(command.id)) {
            EXPECT_EQ(command.rule, nullptr) << command.id;
            continue;
        }
        EXPECT_FALSE(command.handled) << command.id;
        for (const FrameCommandStates& s : states) EXPECT_EQ(Code(command.rule(s)), '-');
    }
}

// Changes one or a few fields of a baseline per case, to pin conditions that the nine states
// cannot separate.
TEST(FrameCommands, RulesThatHangOnOneState) {
    // Takes the state by value, so each change works on a copy and threeD stays as built for the
    // next case.
    const auto with = [](FrameCommandStates s, auto change) {
        change(s);
        return s;
    };
    const FrameCommandStates threeD = ThreeD();
    // Several cases form groups. For 32881, engineeringMode alone gives 'e', adding thermalShift
    // gives 'c', and thermalShift alone gives '-', so the check mark shows only while the command
    // is enabled. For 32793, a busy worker takes away the check mark but leaves the command
    // enabled.
    const struct {
        int id;
        FrameCommandStates s;
        char code;
    } cases[] = {
        {32799, with(threeD, [](auto& s) { s.animationRunning = true; }), 'c'},
        {32853, with(threeD, [](auto& s) { s.animationRunning = true; }), 'e'},
        {32802, with(threeD, [](auto& s) { s.animationRunning = true; }), '-'},
        {32804, with(threeD, [](auto& s) { s.animationRunning = true; }), 'e'},
        {32928, with(threeD, [](auto& s) { s.linkActive = true; }), 'c'},
        {32881, with(threeD, [](auto& s) { s.engineeringMode = true; }), 'e'},
        {32881, with(threeD, [](auto& s) { s.engineeringMode = s.thermalShift = true; }), 'c'},
        {32881, with(threeD, [](auto& s) { s.thermalShift = true; }), '-'},
        {32907, with(threeD, [](auto& s) { s.panel3D = false; }), '-'},
        {32905, with(threeD, [](auto& s) { s.workerBusy = 1; }), '-'},
        {32935, with(threeD, [](auto& s) { s.viewMode = 4; }), '-'},
        {32826, with(TwoD(), [](auto& s) { s.datasetKind = 41, s.enable3DShadow = s.enable3DRgb = true; }), 'e'},
        {32826, with(TwoD(), [](auto& s) { s.datasetKind = 12, s.enable3DShadow = true; }), 'e'},
        {32826, with(TwoD(), [](auto& s) { s.totalSeq = 1; }), '-'},
        {32938, with(threeD, [](auto& s) { s.windowHighlighted = false; }), '-'},
        {32938, with(threeD, [](auto& s) { s.viewMode = 5, s.busy3D = 1; }), '-'},
        {32938, with(threeD, [](auto& s) { s.viewMode = 4, s.busy2D = 0; }), 'e'},
        {32938, with(threeD, [](auto& s) { s.view = false; }), '-'},
        {32900, with(threeD, [](auto& s) { s.viewMode = 5, s.registration3DBar = true; }), 'e'},
        {32900, with(threeD, [](auto& s) { s.viewMode = 7, s.registration3DBar = true, s.windowHighlighted = false; }), '-'},
        {32900, with(threeD, [](auto& s) { s.viewMode = 5; }), '-'},
        {32913, with(TwoD(), [](auto& s) { s.viewMode = 6, s.registration2DBar = true; }), 'e'},
        {32913, with(TwoD(), [](auto& s) { s.viewMode = 4, s.registration2DBar = true, s.busy2D = 1; }), '-'},
        {32774, with(threeD, [](auto& s) { s.multiSliceVolume = false; }), 'k'},
        {32774, with(TwoD(), [](auto& s) { s.viewMode = 5; }), 'e'},
        {32793, with(threeD, [](auto& s) { s.profileBar = true; }), 'c'},
        {32793, with(threeD, [](auto& s) { s.profileBar = true, s.workerBusy = 1; }), 'e'},
        {32814, with(threeD, [](auto& s) { s.navigator3DBar = true; }), 'c'},
        {32933, with(TwoD(), [](auto& s) { s.datasetKind = 23; }), 'e'},
        {32811, with(TwoD(), [](auto& s) { static const std::string p = "a.b"; s.filePath = &p; }), '-'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Code(FindFrameCommand(c.id)->rule(c.s)), c.code) << c.id;
}

// Guards the shape of the table: unique ids, a text for each menu command, the expected totals,
// and the popup path and keys of a few samples.
TEST(FrameCommands, TheTableHoldsEachCommandOnceWithItsPlaceAndKeys) {
    std::set<int> ids;
    int advanced = 0;
    for (const FrameCommand& command : FrameCommands()) {
        if (command.id == 0) continue;
        // insert returns false in second when the id is already in the set, so a duplicate is
        // reported by its number.
        EXPECT_TRUE(ids.insert(command.id).second) << command.id;
        // Commands reached by keys alone have menu 0 and may lack a text.
        if (command.menu != 0) {
            EXPECT_NE(std::string(command.item), "") << command.id;
        }
        advanced += command.menu == kAdvancedMenu;
    }
    // Both totals must be adjusted when a command is added: 61 + 7 + 16 = 84.
    EXPECT_EQ(advanced, 7);
    EXPECT_EQ(ids.size(), 84u);  // menu 128: 61, "Advanced": 7, keys alone: 16
    // A nested popup is written as a path with '>' between the levels, and several key
    // combinations are separated by ';'. In "Num++" the last plus is the key itself.
    const struct {
        int id;
        const char* popup;
        const char* keys;
    } places[] = {
        {32924, "&View", "Ctrl+Shift+V"},
        {32916, "&View>Rotate/Shift Operations ...", "Ctrl+Shift+Right"},
        {32855, "&Actions>Save ...", ""},
        {57667, "&Options", ""},
        {32800, "", "Ctrl+9;Ctrl+Shift+Alt+E"},
        {32777, "&View", "Num++"},
    };
    for (const auto& p : places) {
        const FrameCommand* command = FindFrameCommand(p.id);
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->popup, p.popup);
        EXPECT_STREQ(command->keys, p.keys);
    }
    // Only the two commands whose updates stop the animation.
    for (const FrameCommand& command : FrameCommands())
        EXPECT_EQ(command.stopsAnimation, command.id == 32795 || command.id == 32804);
}

TEST(FrameCommands, RotateAngleAndTarget) {
    // The step is rounded to whole thousandths before the factor applies: 0.0004 is 0.4
    // thousandths, which becomes 0, and 0 times 10 stays 0 rather than 4. In the same way 0.0015
    // becomes 2, and factor -1 gives -2.
    const struct {
        float step;
        int factor;
        int32_t thousandths;
    } angles[] = {{0.5f, -10, -5000}, {0.5f, 1, 500}, {0.0004f, 10, 0},
                  {0.0015f, -1, -2},  {1.0f, 10, 10000}};
    for (const auto& a : angles)
        EXPECT_EQ(RotateThousandths(a.step, a.factor), a.thousandths) << a.step << " " << a.factor;

    // In the 3D modes listed, the first set flag in the order t, c, s decides, so t with s gives
    // Transaxial. Modes 1 and 6 give TwoD whether or not t is set, and mode 0 gives None even with
    // t set. Code 0 is shared by Transaxial, TwoD and None, so the code alone does not tell them
    // apart.
    const struct {
        int32_t mode;
        bool t, c, s;
        TargetWindow target;
        int32_t code;
    } targets[] = {
        {2, true, false, true, TargetWindow::Transaxial, 0},
        {3, false, true, true, TargetWindow::Coronal, 100},
        {5, false, false, true, TargetWindow::Sagittal, 200},
        {7, false, false, false, TargetWindow::None, 0},
        {1, false, false, false, TargetWindow::TwoD, 0},
        {6, true, false, false, TargetWindow::TwoD, 0},
        {0, true, false, false, TargetWindow::None, 0},
    };
    for (const auto& t : targets) {
        EXPECT_EQ(RotateTarget(t.mode, t.t, t.c, t.s), t.target) << t.mode;
        EXPECT_EQ(RotateCode(t.target), t.code) << t.mode;
    }
}

TEST(FrameCommands, ShiftButtonsByHighlightedWindow) {
    using B = ShiftButton;
    // The same arrow moves a different axis depending on the window: left and right shift X in two
    // windows but Z in the sagittal one, while up and down shift Z only in the coronal one.
    const B table[4][3] = {
        // transaxial, coronal, sagittal
        {B::XLeft, B::XLeft, B::ZDown},   // left
        {B::XRight, B::XRight, B::ZUp},   // right
        {B::YUp, B::ZUp, B::YUp},         // up
        {B::YDown, B::ZDown, B::YDown}};  // down
    const TargetWindow windows[] = {TargetWindow::Transaxial, TargetWindow::Coronal,
                                    TargetWindow::Sagittal};
    // The cast relies on ShiftCommand counting left, right, up, down from 0, in the order of the
    // table rows.
    for (int c = 0; c < 4; ++c) {
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(ShiftButtonFor(ShiftCommand(c), windows[w]), table[c][w]) << c << w;
        // Without a highlighted slice window there is no axis to choose, so no button may be
        // pressed.
        EXPECT_EQ(ShiftButtonFor(ShiftCommand(c), TargetWindow::None), B::None);
        EXPECT_EQ(ShiftButtonFor(ShiftCommand(c), TargetWindow::TwoD), B::None);
    }
}

// The argument is the mode before the switch: false yields the text that announces ON.
TEST(FrameCommands, EngineeringModeTexts) {
    EXPECT_STREQ(EngineeringModeText(false),
                 "Engineering mode is being switched ON\nTo switch it off, press CTL SHIFT ALT E again");
    EXPECT_STREQ(EngineeringModeText(true),
                 "Engineering mode is being switched OFF\nTo switch it back on, press CTL SHIFT ALT "
                 "E again");
}

}  // namespace
