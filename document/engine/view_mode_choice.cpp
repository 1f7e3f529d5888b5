#include "document/engine/view_mode_choice.h"

namespace {

bool IsProjections(DatasetKind kind) { return static_cast<int32_t>(kind) < 20; }

}  // namespace

ViewChoice ChooseViewMode(const ViewChoiceInput& in) {
    // A single colour file stays 2D too; several colour files may go on to a colour volume.
    if (in.filesInBlock < 2 || in.openMode == -1) return ViewChoice::TwoD;
    if (in.openMode == 0 && (!in.autoLoad3D || (!in.enable3DShadow && IsProjections(in.kind))))
        return ViewChoice::TwoD;
    if (in.imageBins <= 1) return ViewChoice::ThreeD;
    if (in.kind == DatasetKind::ShadowImagesPhaseStep) return ViewChoice::PhaseStepRefused;
    if (in.partStamp) return ViewChoice::ListmodeRefused;
    if (IsProjections(in.kind)) return ViewChoice::AskProjectionBins;
    return ViewChoice::BinsFor3D;
}
