#pragma once
// The frame's command set as one table: every menu item at its place (menu 128 and the
// "Advanced" popup 151), every key of the accelerator table, the prompts, and for each command
// the rule that decides whether it is enabled and checked. The rules read a plain record of the
// states they need, filled by the frame, so that answering a row allocates nothing.
#include <cstdint>
#include <span>
#include <string>

#include "document/CommandState.h"

// What the enablement rules read of the document, the view, the frame's timer, bars and panels.
struct FrameCommandStates {
    bool document = false;
    bool view = false;
    int32_t busy = 0;        // bBusy: 11 during a 2D registration search, 10 during a 3D one
    int32_t workerBusy = 0;  // bWorkerBusy
    bool volumeLoaded = false;
    int32_t viewMode = 0;
    const std::string* filePath = nullptr;  // strFilePath; null reads as empty
    int32_t indexLength = 0;                // nIndexLength
    int32_t datasetKind = 0;
    int32_t totalSeq = 0;
    int32_t filesFound = 0;
    int32_t volSlices = 0;
    bool showCoronal = false;
    bool showSagittal = false;
    bool multiSliceVolume = false;
    bool linkActive = false;
    bool overlayMode = false;
    bool enable3DShadow = false;
    bool enable3DRgb = false;
    bool engineeringMode = false;
    bool thermalShift = false;
    bool showVoi = false;
    bool windowHighlighted = false;  // one of the view's transaxial, coronal, sagittal windows
    bool animationRunning = false;
    // The registration panels (null while the frame has none) and their busy flags.
    bool panel2D = false;
    bool panel3D = false;
    bool gatingPanel = false;
    int32_t busy2D = 0;
    int32_t busy3D = 0;
    // Bars shown.
    bool imageControlBar = false;
    bool navigator3DBar = false;
    bool profileBar = false;
    bool multiVoiBar = false;
    bool registration2DBar = false;
    bool registration3DBar = false;
    bool statusBar = false;
    bool toolBar = false;
};

using CommandRule = CommandState (*)(const FrameCommandStates&);

// The menu resources: the main menu and the popup engineering mode inserts as "Advanced".
constexpr int kMainMenu = 128;
constexpr int kAdvancedMenu = 151;

struct FrameCommand {
    int id;                   // 0: a separator
    int menu;                 // kMainMenu, kAdvancedMenu, or 0 for a key without a menu item
    const char* popup;        // the popup path inside the menu, levels joined by '>'
    const char* item;         // the item's text, its key after a tab
    const char* keys;         // the keys (portable key texts) joined by ';', "" for none
    const char* prompt;       // status-bar prompt, then the tooltip after a line feed
    CommandRule rule;         // null: the view's or the document's own update handler answers
    bool stopsAnimation;      // each update first stops the animation (quick)
    bool handled;             // false: the key is bound to a command nothing handles
};

// The table in menu order: "&Actions", "&View", "&Options", then "Advanced", then the keys that
// have no menu item.
std::span<const FrameCommand> FrameCommands();
// The row of `id` (its first one for a separator-free id); null when the table has none.
const FrameCommand* FindFrameCommand(int id);

// Whether the open dataset is a listmode projection scan that image-based sorting can take: a
// ".tif" (any case) in 2D viewing whose name carries a part stamp.
bool SortsImageBased(const FrameCommandStates& s);

// The rotate commands: the view's turn in thousandths of a degree, the step rounded half away
// from zero and multiplied by the command's factor (+1, -1, +10, -10 for left 1x, right 1x,
// left 10x, right 10x).
int32_t RotateThousandths(float stepDegrees, int factor);

// The window a rotate or shift command acts on.
enum class TargetWindow { None, Transaxial, Coronal, Sagittal, TwoD };
// The rotate command's target in a view mode from the highlighted windows, and the code the
// view's rotate handler takes for it (0 transaxial or 2D, 100 coronal, 200 sagittal).
TargetWindow RotateTarget(int32_t viewMode, bool transaxial, bool coronal, bool sagittal);
int32_t RotateCode(TargetWindow target);

// The 3D registration panel's shift buttons, and which one a shift command presses for the
// highlighted window.
enum class ShiftButton { None, XLeft, XRight, YUp, YDown, ZUp, ZDown };
enum class ShiftCommand { Left, Right, Up, Down };
ShiftButton ShiftButtonFor(ShiftCommand command, TargetWindow highlighted);

// Engineering mode's question before it switches the mode (`on`: the mode is on now).
const char* EngineeringModeText(bool on);
