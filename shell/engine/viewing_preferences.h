#pragma once
// The image-view preferences dialog's values without its widgets: what the Viewing command fills
// them with from the document, the cross-hair list, and what it writes back after OK.
#include <cstdint>
#include <string>
#include <vector>

struct DocumentState;

// The dialog's exchange values.
struct ViewingPreferences {
    int altLayout = 0;
    int crossHair = 1;
    int showFrame = 0;
    int viewLabels = 0;
    int profileAveraging = 0;
    int profileMaximum = 500;
    int linear = 0;
    int filter = 0;  // 0 BoxCar, 1 Median, 2 Gaussian(3x3), 3 Gaussian(5x5)
    int passes = 1;
    int kernel = 1;
    unsigned framesPerSecond = 2;
    int axis = 0;                       // 0 TRA, 1 COR, 2 SAG, 3 4-th axis
    int axisEnabled[4] = {1, 1, 1, 1};  // the four axis buttons
    int bidirectional = 0;
    int shadow3D = 0;
    int showGLWindow = 0;
    int showShadowImage = 0;
    int noAutoHandmode = 0;
    float rotationStep = 1.0f;
};

// The values the Viewing command starts the dialog with.
ViewingPreferences FillViewingPreferences(const DocumentState& doc);

// The cross-hair list: "No cross-hair", "Full cross-hair", "Mini cross-hair", "Hollow cross(1)"
// to "Hollow cross(10)", "Hollow cross(max)".
std::vector<std::string> CrossHairEntries();
// The list index of a code (0..2 as they are, 10..20 minus 7); any other code shows as 1.
int CrossHairListIndex(int code);
// The code of a list index; an index outside the list leaves `current`.
int CrossHairCode(int index, int current);
// The animation axis the dialog shows: a stored COR, SAG or 4-th axis whose button is off is TRA.
int ShownAnimationAxis(const ViewingPreferences& values);

// A rotation-step text as the OK button reads it; 0 when it is not a number of at least 1e-6.
float ParseRotationStep(const std::string& text);

// What is left to the frame after the write-back.
struct ViewingFollowUp {
    bool showSprImage = false;  // ShowSprImage, clearing only with `sprClearOnly`
    bool sprClearOnly = false;
    bool displayRefresh = false;    // the display group changed with something shown
    bool refresh = false;           // the views are redrawn through the current position
    bool showNavigation3D = false;  // the "3D navigation" bar comes up at once
    bool relayout = false;          // the alternative layout changed
    bool rotationStep = false;      // the windows take the new rotation step
};

// Steps 1 to 8 of the write-back after OK: the document's fields take the dialog's values, and
// the rest is returned for the frame. `start` holds the values the dialog was given, `chosen`
// what it ended with; `bothSideViews` whether the coronal and sagittal views are shown.
ViewingFollowUp WriteBackViewingPreferences(const ViewingPreferences& start,
                                            const ViewingPreferences& chosen, DocumentState& doc,
                                            bool bothSideViews);
