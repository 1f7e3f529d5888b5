#pragma once
// The scale bar of the information band, the annotation pane and the status-bar pane: a bar of
// about a wanted number of screen pixels whose length is a round physical distance, labelled in
// the unit that suits it, from picometres to kilometres.
#include <string>

struct ScaleBarLength {
    int pixels = 0;         // screen pixels of the bar
    float micrometres = 0;  // the distance it stands for
    int decade = 0;         // the power of ten of the distance in micrometres
};

// The round distance nearest to `wantedUm` (one significant digit, 1 to 10) and its bar.
ScaleBarLength RoundScaleBar(float wantedUm, float umPerPixel);

// The label of a bar: "500 um", "1 mm", "300 nm", ...
std::string ScaleBarLabel(const ScaleBarLength& bar);

// Searches for a bar of about `target` pixels that ends more than 5 pixels before `limit` when it
// starts at `start`: each further try asks for 0.8 of the previous length, ten tries at most.
// False (no bar) when none fits or the bar would be shorter than 10 pixels.
bool FitScaleBar(float umPerPixel, int target, int start, int limit, ScaleBarLength* bar);
