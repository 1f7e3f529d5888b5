#pragma once
// The first rules of the 2D-or-3D decision of an opened dataset: the ones that need no question
// and no look at the bins on disk.
#include <cstdint>

#include "formats/dataset_recognition.h"

enum class ViewChoice {
    TwoD,
    ThreeD,             // a dataset without bins
    PhaseStepRefused,   // 2D, with the phase-step notice when interactive
    ListmodeRefused,    // 2D, with the raw listmode notice when interactive
    AskProjectionBins,  // sorted or gated projections: 2D unless the person wants 3D
    BinsFor3D,          // a binned reconstruction: the bins decide
};

struct ViewChoiceInput {
    int32_t filesInBlock;  // iTotalSeq
    int openMode;          // -1 2D, 1 3D wanted, 0 by the preferences
    int32_t autoLoad3D;
    int32_t enable3DShadow;
    uint16_t imageBins;
    bool partStamp;  // the working path carries a part stamp
    DatasetKind kind;
};

ViewChoice ChooseViewMode(const ViewChoiceInput& in);
