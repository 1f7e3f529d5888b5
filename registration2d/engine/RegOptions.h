#pragma once
// The registration option set both registration panels edit, and the check of the typed values
// that the options dialog runs on OK.
#include <cstdint>
#include <string>

class RegistrationPanel3D;

struct RegOptions {
    RegistrationPanel3D* pOwner = nullptr;  // receives view-option changes at once
    int iViewOption = 0;                     // 0 "Normal 3D", 1 "MIP view"
    int iKeepLoadOption = 0;                 // 0 "Transform", 1 "Trans.+VOI", 2 "Flexible"
    int b3DControls = 1;
    int iStrategy = 0;  // 0 "Pseudo-3D", 1 "True 3D"
    int iPreviewDim = 256;
    float fShiftStep = 1.0f;
    float fRotationStep = 0.5f;
    float fScalingStep = 0.1f;  // a fraction; edited in per cent
    float fShiftRange = 50;
    float fRotationRange = 45;
    float fScalingRange = 10;
    float fRotationRange3D = 360;
    int nMaxIteration = 3;
};

// The edits' texts as typed.
struct RegOptionTexts {
    std::string previewDim, maxIteration, shiftStep, rotationStep, scalingStep, shiftRange,
        rotationRange, scalingRange;
};

// Stores every value that passes; returns "" when all pass, else "Empty or invalid for: " and
// the name of each failing value, in the dialog's order. The 3D-only values are checked only
// with b3DControls.
std::string ValidateRegOptions(RegOptions& options, const RegOptionTexts& texts);
