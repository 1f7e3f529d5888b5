/*
 * Decides which frame commands are enabled and which carry a check mark, and holds the table that
 * ties each command id to its menu place, keys, prompt and rule. A rule gets what it judges by in
 * one FrameCommandStates and returns a CommandState. FindFrameCommand leads from an id to its
 * table row; the rule of a row may be null, so it has to be tested before it is called.
 * RotateTarget, RotateCode and ShiftButtonFor turn a rotate or shift command into the window, code
 * or button it is meant for.
 */
#include "shell/engine/frame_commands.h"

#include <array>
#include <cmath>
#include <iterator>
#include <strings.h>

#include "formats/dataset_stamps.h"

namespace {

// The braces fill CommandState in field order, enabled before checked. Rules that name no check
// state get an unchecked item.
CommandState On(bool enabled, bool checked = false) { return {enabled, checked}; }

// A missing path counts as length 0, so the rules below can compare lengths without a null test of
// their own.
int32_t PathLength(const FrameCommandStates& s) {
    return s.filePath != nullptr ? static_cast<int32_t>(s.filePath->size()) : 0;
}

// Commands without an update handler of their own stay enabled, a document or not.
CommandState Always(const FrameCommandStates&) { return On(true); }
// For commands that need an open document and nothing more, whatever it is busy with.
CommandState WithDocument(const FrameCommandStates& s) { return On(s.document); }
// Keys bound to a command nothing handles.
CommandState Never(const FrameCommandStates&) { return On(false); }

// The bars belong to the frame, so the item is usable without a document and the mark simply
// follows whether the bar is shown.
CommandState StatusBarRule(const FrameCommandStates& s) { return On(true, s.statusBar); }
CommandState ToolBarRule(const FrameCommandStates& s) { return On(true, s.toolBar); }

// The command stays usable while the document is busy with code 11, the one nonzero code accepted
// here. A busy worker disables it in either case.
CommandState Registration2D(const FrameCommandStates& s) {
    return On(s.document && s.panel2D && (s.busy == 0 || s.busy == 11) && s.workerBusy == 0);
}
// The same rule as for 2D, with the 3D panel and busy code 10 in place of 11. The two codes are
// not interchangeable: code 11 disables this command.
CommandState Registration3D(const FrameCommandStates& s) {
    return On(s.document && s.panel3D && (s.busy == 0 || s.busy == 10) && s.workerBusy == 0);
}

// Enabled under the same conditions in which OnEnableLink offers its prompt. The mark is tied to
// `enabled`, so a link still active in another view mode shows no check.
CommandState Link(const FrameCommandStates& s) {
    const bool enabled = s.document && s.volumeLoaded && s.viewMode == 2;
    return On(enabled, enabled && s.linkActive);
}

// At least five characters, so a path such as "a.tif" just qualifies. Modes 4 and 5 are excluded;
// other modes pass.
CommandState RenameCopyShift(const FrameCommandStates& s) {
    return On(s.document && PathLength(s) >= 5 && s.viewMode != 4 && s.viewMode != 5);
}

// Without a document the item stays enabled and unchecked. With one, there must be something to
// step through: a volume of more than one slice, or mode 1 with more than one file. The mark
// follows the running animation even while a busy document disables the item.
CommandState Animation(const FrameCommandStates& s) {
    if (!s.document) return On(true);
    return On(s.busy == 0 &&
                  ((s.volumeLoaded && s.volSlices > 1) || (s.viewMode == 1 && s.filesFound > 1)),
              s.animationRunning);
}
// Reversing needs a running animation, so this item is disabled where the plain animation command
// could still start one.
CommandState AnimationReverse(const FrameCommandStates& s) {
    return On(s.document && s.animationRunning);
}

// Item and mark both need engineering mode, the same condition under which OnApplyThermalShift
// acts. A shift left switched on shows no check once that mode is off.
CommandState ThermalShift(const FrameCommandStates& s) {
    return On(s.document && s.engineeringMode, s.document && s.engineeringMode && s.thermalShift);
}
// Either a loaded volume or mode 1 is enough, and a busy document does not disable the command.
CommandState BallCalibration(const FrameCommandStates& s) {
    return On(s.document && (s.volumeLoaded || s.viewMode == 1));
}

// Opening has to work before any document exists; after that it waits until the document is idle.
CommandState Open(const FrameCommandStates& s) { return On(!s.document || s.busy == 0); }

// The panel is tested first, so the path and its part stamp are examined only when the panel is
// there.
CommandState Sorting(const FrameCommandStates& s) {
    return On(s.document && s.gatingPanel && SortsImageBased(s));
}

// Each group of modes looks at its own busy counter: 1, 2 and 3 at `busy`, 5 and 7 at `busy3D`, 4
// and 6 at `busy2D`. Modes with several windows also need a highlighted one, which RotateTarget
// then picks; modes 1, 4 and 6 have a single target. The test is "not above 0", so a negative
// counter counts as idle here, unlike in the rules that compare with 0.
CommandState Rotate(const FrameCommandStates& s) {
    if (!s.document || !s.view) return On(false);
    switch (s.viewMode) {
    case 2:
    case 3:
        return On(s.windowHighlighted && s.busy <= 0);
    case 5:
    case 7:
        return On(s.windowHighlighted && s.busy3D <= 0);
    case 1:
        return On(s.busy <= 0);
    case 4:
    case 6:
        return On(s.busy2D <= 0);
    default:
        return On(false);
    }
}

// Narrower than Rotate: shifting exists only in modes 4 to 7, and only while the matching
// registration bar is there. Modes 5 and 7 need a highlighted window as well, because
// ShiftButtonFor derives the axis from it.
CommandState Shift(const FrameCommandStates& s) {
    if (!s.document || !s.view) return On(false);
    if (s.viewMode == 5 || s.viewMode == 7)
        return On(s.registration3DBar && s.busy3D <= 0 && s.windowHighlighted);
    if (s.viewMode == 4 || s.viewMode == 6) return On(s.registration2DBar && s.busy2D <= 0);
    return On(false);
}

// Kinds 1 to 41 can be loaded, in three groups: up to 18 only with enable3DShadow, 41 only with
// enable3DRgb, and 19 to 40 with neither. With both switches off, kind 18 is refused, kind 20
// passes and kind 41 is refused. The document and its worker must be idle, and a single image is
// not enough.
CommandState LoadFor3D(const FrameCommandStates& s) {
    const int32_t kind = s.datasetKind;
    if (!s.document || s.busy != 0 || s.workerBusy != 0 || PathLength(s) <= 4 || kind < 1 ||
        kind > 41 || s.totalSeq <= 1)
        return On(false);
    if (!s.enable3DShadow && kind <= 18) return On(false);
    return On(kind != 41 || s.enable3DRgb);
}

// A busy document does not matter here; the overlay mode alone decides once a document is open.
CommandState Overlay(const FrameCommandStates& s) { return On(s.document && s.overlayMode); }

// Shared by the coronal and sagittal save commands, which pass their own visibility flag as
// `plane`. Mode 1 is refused even when a volume is loaded.
bool PlaneShown(const FrameCommandStates& s, bool plane) {
    return s.document && s.volumeLoaded && plane && s.busy == 0 && s.viewMode != 1;
}
// A running animation does not disable this command; its table row is marked as stopping the
// animation instead.
CommandState CoronalDataset(const FrameCommandStates& s) {
    return On(PlaneShown(s, s.showCoronal));
}
// Refused while the animation runs, because the current image would keep changing.
CommandState CoronalImage(const FrameCommandStates& s) {
    return On(!s.animationRunning && PlaneShown(s, s.showCoronal));
}
CommandState SagittalDataset(const FrameCommandStates& s) {
    return On(PlaneShown(s, s.showSagittal));
}
CommandState SagittalImage(const FrameCommandStates& s) {
    return On(!s.animationRunning && PlaneShown(s, s.showSagittal));
}
// Needs no loaded volume, only a series of two or more images, so it also works in mode 1.
CommandState TransaxialDataset(const FrameCommandStates& s) {
    return On(s.document && !s.animationRunning && s.totalSeq >= 2 && s.busy == 0);
}
// A single image is enough here, from a loaded volume or in mode 1, in contrast to the dataset
// command above.
CommandState TransaxialImage(const FrameCommandStates& s) {
    return On(s.document && !s.animationRunning && s.busy == 0 &&
              (s.volumeLoaded || s.viewMode == 1));
}

// A loaded volume counts in mode 2 only; mode 1 needs none.
bool VoiShown(const FrameCommandStates& s) {
    return s.document && ((s.volumeLoaded && s.viewMode == 2) || s.viewMode == 1);
}
CommandState SelectVoi(const FrameCommandStates& s) { return On(VoiShown(s)); }
// The mark depends on showVoi alone once a document is open, so it can stay visible on a disabled
// item.
CommandState SingleVoi(const FrameCommandStates& s) {
    return On(VoiShown(s), s.document && s.showVoi);
}

// In modes 2 and 3 the side views need a loaded volume of several slices and an idle worker; a
// single slice has no side view worth showing. Modes 5 and 7 ask for none of this.
bool ViewToggles(const FrameCommandStates& s) {
    if (!s.document) return false;
    if (s.viewMode == 2 || s.viewMode == 3)
        return s.volumeLoaded && s.workerBusy == 0 && s.multiSliceVolume;
    return s.viewMode == 5 || s.viewMode == 7;
}
// The mark shows the present choice even when the toggle itself is disabled, so the user can still
// read it.
CommandState ShowCoronal(const FrameCommandStates& s) {
    return On(ViewToggles(s), s.document && s.showCoronal);
}
CommandState ShowSagittal(const FrameCommandStates& s) {
    return On(ViewToggles(s), s.document && s.showSagittal);
}

// Four characters are enough, one fewer than the rename and 3D loading commands ask for.
CommandState AboutDataset(const FrameCommandStates& s) {
    return On(s.document && PathLength(s) > 3);
}

// Limited to kinds 20 and 23 in modes 1 and 2. The mark disappears with the item, even if the bar
// is still shown.
CommandState MultiVoi(const FrameCommandStates& s) {
    const bool enabled = s.document && (s.viewMode == 1 || s.viewMode == 2) &&
                         (s.datasetKind == 20 || s.datasetKind == 23);
    return On(enabled, enabled && s.multiVoiBar);
}

// Item and mark both need a document; beyond that the mark follows the bar and no busy state is
// looked at.
CommandState ControlWindow(const FrameCommandStates& s) {
    return On(s.document, s.document && s.imageControlBar);
}
// Both side views must be shown, so hiding either one disables the navigator command. The mark is
// independent of that and stays as long as its bar does.
CommandState Navigator3D(const FrameCommandStates& s) {
    return On(s.document && s.viewMode != 1 && s.volumeLoaded && s.showSagittal && s.showCoronal &&
                  s.busy == 0,
              s.document && s.navigator3DBar);
}
// A busy worker removes the mark but leaves the item enabled, so a missing check does not prove
// that the bar is hidden.
CommandState Profiling(const FrameCommandStates& s) {
    const bool enabled = s.document && (s.volumeLoaded || s.viewMode == 1);
    return On(enabled, enabled && s.profileBar && s.workerBusy == 0);
}

// Macros rather than constants, because adjacent string literals are joined at compile time:
// ACTIONS ">Save ..." becomes "&Actions>Save ...", with ">" between the menu and its submenu. They
// are undefined again after the table.
#define ACTIONS "&Actions"
#define VIEW "&View"
#define OPTIONS "&Options"

// clang-format off
constexpr FrameCommand kFrameCommands[] = {
    // id, menu, popup, item, keys, prompt, rule, stops the animation, handled
    {32799, kMainMenu, ACTIONS, "Animation\tSPACE", "Space", "", Animation, false, true},
    {32853, kMainMenu, ACTIONS, "Animation Reverse\tTAB", "Tab", "", AnimationReverse, false, true},
    {32928, kMainMenu, ACTIONS, "Enable Link Function", "", "", Link, false, true},
    {57601, kMainMenu, ACTIONS, "&Open...\tCtrl+O", "Ctrl+O",
     "Open dataset (Ctrl+O)\nOpen dataset  (Ctrl+O)", Open, false, true},
    {32931, kMainMenu, ACTIONS, "Open Recent ...", "", "Open recent files\nOpen recent files ", Open,
     false, true},
    {32826, kMainMenu, ACTIONS, "Load For 3D Viewing", "", "Load for 3D viewing\nLoad for 3D viewing",
     LoadFor3D, false, true},
    {32935, kMainMenu, ACTIONS, "Rename/Copy/Shift Dataset", "", "", RenameCopyShift, false, true},
    {32905, kMainMenu, ACTIONS, "2D Registration", "", "", Registration2D, false, true},
    {32907, kMainMenu, ACTIONS, "3D Registration", "", "", Registration3D, false, true},
    {32937, kMainMenu, ACTIONS, "Image-based Sorting On a Listmode Scan", "",
     "Sort based on intensity curve from a given region  ", Sorting, false, true},
    {32933, kMainMenu, ACTIONS, "Draw/Save Multiple Volume Of Interest(VOI)", "",
     "Multi-VOI function   \nMultiple VOI function ", MultiVoi, false, true},
    {32810, kMainMenu, ACTIONS ">Save ...", "Select a VOI to Save ...", "",
     "Select a volume-of-interest to save", SelectVoi, false, true},
    {32802, kMainMenu, ACTIONS ">Save ...", "Coronal(X-Z) Image As a Single Image", "",
     "Save current coronal(X-Z) image as a single file", CoronalImage, false, true},
    {32806, kMainMenu, ACTIONS ">Save ...", "Sagittal(Z-Y) Image As a Single Image", "",
     "Save the current sagittal(Z-Y) image as a single image", SagittalImage, false, true},
    {32857, kMainMenu, ACTIONS ">Save ...", "Transaxial(X-Y) Image As a Single Image", "",
     "Save current image after processing", TransaxialImage, false, true},
    {32804, kMainMenu, ACTIONS ">Save ...", "Coronal(X-Z) Images As a Dataset", "",
     "Save the coronal(X-Z) images in a new dataset", CoronalDataset, true, true},
    {32808, kMainMenu, ACTIONS ">Save ...", "Sagittal(Z-Y) Images As a Dataset", "",
     "Save the sagittal(Z-Y) images as a new dataset", SagittalDataset, false, true},
    {32855, kMainMenu, ACTIONS ">Save ...", "Transaxial(X-Y) Images As a Dataset", "",
     "Save (processed) images in a new dataset", TransaxialDataset, false, true},
    {32896, kMainMenu, ACTIONS ">Save ...", "Screen Display ...", "",
     "Save screen or a series of screen images ", Always, false, true},
    {0, kMainMenu, ACTIONS, nullptr, "", "", nullptr, false, true},
    {57665, kMainMenu, ACTIONS, "E&xit", "", "", Always, false, true},

    {32777, kMainMenu, VIEW, "Zoom In \t+", "Num++", "", nullptr, false, true},
    {32778, kMainMenu, VIEW, "Zoom Out \t-", "Num+-", "", nullptr, false, true},
    {32779, kMainMenu, VIEW, "Fit on Screen \t*", "Num+*", "", nullptr, false, true},
    {32780, kMainMenu, VIEW, "Actual Size\t=", "=", "", nullptr, false, true},
    {32865, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Reset Rotation", "", "", nullptr, false, true},
    {32866, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate 90 Deg Left", "", "", nullptr, false, true},
    {32944, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate 90 Deg Right", "", "", nullptr, false, true},
    {32867, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate 180 Deg", "", "", nullptr, false, true},
    {32869, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate to Any Orientation ...", "", "", nullptr, false, true},
    {32938, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate Left (1x)\tCtrl+Left", "Ctrl+Left",
     "Rotate the (highlighted) view to left by 1 rotation step\nRotate the (highlighted) view to left by 1 rotation step",
     Rotate, false, true},
    {32939, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate Right (1x)\tCtrl+Right", "Ctrl+Right",
     "Rotate the (highlighted) view to right by 1 rotation step\nRotate the (highlighted) view to right by 1 rotation step",
     Rotate, false, true},
    {32914, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate Left(10x)\tCtrl+Shift+Left", "Ctrl+Shift+Left",
     "Rotate the (highlighted) view to left by 10 rotation step\nRotate the (highlighted) view to left by 10 rotation step",
     Rotate, false, true},
    {32916, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Rotate Right(10x)\tCtrl+Shift+Right", "Ctrl+Shift+Right",
     "Rotate the (highlighted) view to right by 10 rotation step\nRotate the (highlighted) view to right by 10 rotation step",
     Rotate, false, true},
    {32900, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Shift Left\tShift+Left", "Shift+Left",
     "Shift the (highlighted) view to left by 1 step\nShift the (highlighted) view to left by 1 step",
     Shift, false, true},
    {32911, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Shift Right\tShift+Right", "Shift+Right",
     "Shift the (highlighted) view to right by 1 step\nShift the (highlighted) view to right by 1 step",
     Shift, false, true},
    {32912, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Shift Up\tShift+Up", "Shift+Up",
     "Shift the (highlighted) view up by 1 step\nShift the (highlighted) view up by 1 step",
     Shift, false, true},
    {32913, kMainMenu, VIEW ">Rotate/Shift Operations ...", "Shift Down\tShift+Down", "Shift+Down",
     "Shift the (highlighted) view down by 1 step\nShift the (highlighted) view down by 1 step",
     Shift, false, true},
    {32893, kMainMenu, VIEW, "&Navigate to ...\tCtrl+N", "Ctrl+N", "", nullptr, false, true},
    {32924, kMainMenu, VIEW, "Single Volume of Interest (VOI)\tCtrl+Shift+V", "Ctrl+Shift+V",
     "Show/hide VOI for saving   (Ctrl+Shift+V)\nShow/hide VOI for saving   (Ctrl+Shift+V)",
     SingleVoi, false, true},
    {32846, kMainMenu, VIEW, "Hand-mode  Scrolling\tCtrl+H", "Ctrl+H", "", nullptr, false, true},
    {0, kMainMenu, VIEW, nullptr, "", "", nullptr, false, true},
    {32844, kMainMenu, VIEW, "Add a 3D-distance Reference Point", "", "", nullptr, false, true},
    {32863, kMainMenu, VIEW, "View 3D-distance Reference Points", "", "", nullptr, false, true},
    {32781, kMainMenu, VIEW, "VOI Viewing Mode", "", "", nullptr, false, true},
    {0, kMainMenu, VIEW, nullptr, "", "", nullptr, false, true},
    {32774, kMainMenu, VIEW, "Show/Hide Coronal(X-Z) View", "",
     "Show/Hide coronal(X-Z) view \nShow/Hide coronal(X-Z) view", ShowCoronal, false, true},
    {32776, kMainMenu, VIEW, "Show/Hide Sagittal(Z-Y) View", "",
     "Show/hide sagittal(Z-Y) view\nShow/Hide sagittal(Z-Y) view", ShowSagittal, false, true},
    {32829, kMainMenu, VIEW, "Show/Hide Control Window", "",
     "Show/hide the main control window\nShow/hide the main control window", ControlWindow, false, true},
    {32814, kMainMenu, VIEW, "Show/Hide 3D Navigator Window", "",
     "Show/Hide the 3D navigator\nShow/Hide the 3D navigator", Navigator3D, false, true},
    {32793, kMainMenu, VIEW, "Show/Hide Profiling Window", "",
     "Show/Hide profiling window: draw profile with right mouse button\n"
     "Show/Hide profiling window: draw profile with right mouse button", Profiling, false, true},
    {32811, kMainMenu, VIEW, "About Dataset/Image", "",
     "Show detailed information of current dataset/image\n"
     "Show detailed information of current dataset/image", AboutDataset, false, true},
    {0, kMainMenu, VIEW, nullptr, "", "", nullptr, false, true},
    {59393, kMainMenu, VIEW, "&Status Bar", "", "", StatusBarRule, false, true},
    {59392, kMainMenu, VIEW, "&Toolbar", "", "", ToolBarRule, false, true},

    {32795, kMainMenu, OPTIONS, "Preferences at Loading", "",
     "Define customed behavor when loading a dataset", WithDocument, true, true},
    {32797, kMainMenu, OPTIONS, "Preferences at Viewing", "",
     "Define customed behavor when viewing a dataset", Always, false, true},
    {32927, kMainMenu, OPTIONS, "Preferences Annotation", "", "Preferences for annotation ",
     WithDocument, false, true},
    {32934, kMainMenu, OPTIONS, "Preferences Layout", "", "Modify windows layout, such as status bar ",
     Always, false, true},
    {32883, kMainMenu, OPTIONS, "Change Image-overlay Options ...", "",
     "Change image-overlay options for current images ", Overlay, false, true},
    {32819, kMainMenu, OPTIONS ">Change image unit to ...", "Attenuation Coefficient(1/mm)", "", "", nullptr, false, true},
    {32821, kMainMenu, OPTIONS ">Change image unit to ...", "Hounsfield Unit(HU)", "", "", nullptr, false, true},
    {32823, kMainMenu, OPTIONS ">Change image unit to ...", "Grey Value", "", "", nullptr, false, true},
    {0, kMainMenu, OPTIONS, nullptr, "", "", nullptr, false, true},
    {57667, kMainMenu, OPTIONS, "&Help Topics", "", "", Always, false, true},
    {57664, kMainMenu, OPTIONS, "&About Tarvel...", "",
     "Display program information, version number and copyright\nAbout", Always, false, true},

    {32873, kAdvancedMenu, "", "Calibration (3-ball)  Pre-processing ", "",
     "Extract ball positions for calibration procedure", BallCalibration, false, true},
    {32881, kAdvancedMenu, "", "Apply Thermal Shift Automatically", "", "", ThermalShift, false, true},
    {32897, kAdvancedMenu, "", "Save As Raw Data", "",
     "Save current dataset in a raw format with a text file", Always, false, true},
    {32877, kAdvancedMenu, "", "Open Other Data Format", "",
     "Convert between Korvane data format and other user defined format", Always, false, true},
    {32899, kAdvancedMenu, "", "Zoom Volume Dataset", "", "Zoom and save image with given pixel size",
     Always, false, true},
    {32902, kAdvancedMenu, "", "Rename/Copy Dataset", "", "Rename or copy a dataset", Always, false, true},
    {32901, kAdvancedMenu, "", "Test Only", "", "Various test functions only ", Always, false, true},

    {32800, 0, "", "", "Ctrl+9;Ctrl+Shift+Alt+E", "", Always, false, true},
    {57670, 0, "", "", "F1", "", Always, false, true},
    {57669, 0, "", "Help", "Shift+F1", "", Never, false, false},
    {57680, 0, "", "", "F6", "", Never, false, false},
    {57681, 0, "", "", "Shift+F6", "", Never, false, false},
    {57603, 0, "", "", "Ctrl+S", "", Never, false, false},
    {57634, 0, "", "", "Ctrl+C;Ctrl+Ins", "", Never, false, false},
    {57635, 0, "", "", "Ctrl+X;Shift+Del", "", Never, false, false},
    {57637, 0, "", "", "Ctrl+V;Shift+Ins", "", Never, false, false},
    {57643, 0, "", "", "Alt+Backspace;Ctrl+Z", "", Never, false, false},
    {32917, 0, "", "", "Ctrl+Shift+Up", "", Never, false, false},
    {32918, 0, "", "", "Ctrl+Shift+Down", "", Never, false, false},
    {32919, 0, "", "", "Ctrl+Shift+PgUp", "", Never, false, false},
    {32920, 0, "", "", "Ctrl+Shift+PgDown", "", Never, false, false},
    {32908, 0, "", "", "Shift+PgUp", "", Never, false, false},
    {32909, 0, "", "", "Shift+PgDown", "", Never, false, false},
};
// clang-format on
#undef ACTIONS
#undef VIEW
#undef OPTIONS

}  // namespace

// The span refers to a table with static storage, so it and pointers to its rows stay valid for
// the whole run of the program.
std::span<const FrameCommand> FrameCommands() { return kFrameCommands; }

// Returns null for an unknown id. Separator rows carry id 0, which lies below the range, so they
// cannot be found this way.
const FrameCommand* FindFrameCommand(int id) {
    // Every menu opening asks for each of its items: a direct index over the id range.
    static constexpr int kLowest = 32768, kHighest = 59399;
    // 0xFF marks an id without a row. The assertion below keeps the table under 255 rows, so that
    // each row number fits a byte and none equals this mark.
    static constexpr uint8_t kNone = 0xFF;
    static_assert(std::size(kFrameCommands) < kNone);
    // Built once, at the first call. Id 57601 goes to slot 57601 - 32768 = 24833, which holds row
    // 3. Each nonzero id in the table must lie within the two bounds, since the fill does not
    // check; widen them when adding an id outside. If an id occurred twice, the later row would
    // win.
    static const auto index = [] {
        std::array<uint8_t, kHighest - kLowest + 1> rows{};
        rows.fill(kNone);
        for (size_t i = 0; i < std::size(kFrameCommands); ++i)
            if (kFrameCommands[i].id != 0)
                rows[size_t(kFrameCommands[i].id - kLowest)] = uint8_t(i);
        return rows;
    }();
    if (id < kLowest || id > kHighest) return nullptr;
    const uint8_t row = index[size_t(id - kLowest)];
    return row == kNone ? nullptr : &kFrameCommands[row];
}

// True for a ".tif" file in mode 1 whose name yields a part stamp. Only the fact that a stamp is
// found matters; the number, count and length it delivers are dropped.
bool SortsImageBased(const FrameCommandStates& s) {
    if (!s.document || s.viewMode != 1 || s.filePath == nullptr) return false;
    const std::string& path = *s.filePath;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // The last dot must come after the last separator of either kind, or it belongs to a folder:
    // in "/data.v2/scan" the dot is at 5 and the slash at 8, so there is no extension. Letter case
    // is ignored, but "tiff" does not match.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        strcasecmp(path.c_str() + dot + 1, "tif") != 0)
        return false;
    uint16_t number = 0, count = 0;
    int32_t stampLength = 0;
    return FindPartStamp(path, &number, &count, static_cast<int8_t>(s.indexLength), &stampLength);
}

// Rounds the single step before multiplying, so ten steps are exactly ten times one step. A step
// of 0.25 degrees with factor -10 gives 250 * -10 = -2500. A step below half a thousandth rounds
// to 0 and stays 0 for any factor.
int32_t RotateThousandths(float stepDegrees, int factor) {
    return static_cast<int32_t>(std::lround(static_cast<double>(stepDegrees) * 1000.0)) * factor;
}

// The modes are grouped as in Rotate. If more than one flag is set, transaxial goes before coronal
// and coronal before sagittal; with none set the result is None. In modes 1, 4 and 6 the flags are
// ignored.
TargetWindow RotateTarget(int32_t viewMode, bool transaxial, bool coronal, bool sagittal) {
    switch (viewMode) {
    case 2:
    case 3:
    case 5:
    case 7:
        if (transaxial) return TargetWindow::Transaxial;
        if (coronal) return TargetWindow::Coronal;
        if (sagittal) return TargetWindow::Sagittal;
        return TargetWindow::None;
    case 1:
    case 4:
    case 6:
        return TargetWindow::TwoD;
    default:
        return TargetWindow::None;
    }
}

// Transaxial, TwoD and None all give 0, so a caller that must do nothing for None has to test the
// target before asking for the code.
int32_t RotateCode(TargetWindow target) {
    switch (target) {
    case TargetWindow::Coronal:
        return 100;
    case TargetWindow::Sagittal:
        return 200;
    default:
        return 0;
    }
}

// Maps a screen direction to the axis the highlighted window shows in that direction. Transaxial
// shows X across and Y upward, coronal X across and Z upward, sagittal Z across and Y upward.
// Right therefore gives XRight in the coronal view but ZUp in the sagittal one, and Up gives ZUp
// in the coronal view but YUp in the sagittal one.
ShiftButton ShiftButtonFor(ShiftCommand command, TargetWindow highlighted) {
    const bool sagittal = highlighted == TargetWindow::Sagittal;
    const bool coronal = highlighted == TargetWindow::Coronal;
    // A highlighted TwoD or None has no axis buttons here, so it yields None whatever the command.
    if (highlighted != TargetWindow::Transaxial && !sagittal && !coronal) return ShiftButton::None;
    switch (command) {
    case ShiftCommand::Left:
        return sagittal ? ShiftButton::ZDown : ShiftButton::XLeft;
    case ShiftCommand::Right:
        return sagittal ? ShiftButton::ZUp : ShiftButton::XRight;
    case ShiftCommand::Up:
        return coronal ? ShiftButton::ZUp : ShiftButton::YUp;
    case ShiftCommand::Down:
        return coronal ? ShiftButton::ZDown : ShiftButton::YDown;
    }
    // Reached only for a value outside the four commands; it gives that case a defined result.
    return ShiftButton::None;
}

// `on` is the state before the switch: true yields the text about switching OFF. Call it before
// toggling the mode, or pass the old value.
const char* EngineeringModeText(bool on) {
    return on ? "Engineering mode is being switched OFF\n"
                "To switch it back on, press CTL SHIFT ALT E again"
              : "Engineering mode is being switched ON\n"
                "To switch it off, press CTL SHIFT ALT E again";
}
