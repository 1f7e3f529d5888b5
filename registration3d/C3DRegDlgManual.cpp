// The transform by hand: the main view's drags, the rotation steps, the typed parameters and
// "Reset". Shift steps are C3DRegDlgShiftSteps.cpp.
#include <QLineEdit>
#include <cmath>

#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_run_rules.h"
#include "registration3d/engine/reg3d_step_rules.h"

namespace {

// The raw counts are above 100 once LoadPreviews has put a channel of that side in memory; a
// dataset that is merely selected stays below.
bool BothSidesLoaded(const C3DRegDlg& panel) {
    return panel.nTargetChannels > 100 && panel.nReferenceChannels > 100;
}

}  // namespace

// Folds a shift and a turn made in one view into the six parameters, then brings the status line,
// the edit fields, the rotation and the pictures in line with them. Views other than 0 to 2 are
// refused, as the view indexes the tables below.
void C3DRegDlg::ApplyManualTransform(int view, float angle, float dx, float dy) {
    if (!BothSidesLoaded(*this) || view < 0 || view > 2) return;
    const PreviewRatios ratios = Ratios();
    // The volume axes behind a view's horizontal and vertical direction, with 0 for X, 1 for Y and
    // 2 for Z. View 2 shows Z across and Y down, so its shifts are scaled with ratios 2 and 1.
    // With a ratio of 2, a dx of 3.5 is reported as 7.000.
    static const int kFirst[3] = {0, 0, 2}, kSecond[3] = {1, 2, 1};
    static const char* const kFormat[3] = {
        "Shift by (%.3f, %.3f) pixel and rotate by %.3f deg in X-Y(TRA) view",
        "Shift by (%.3f, %.3f) pixel and rotate by %.3f deg in X-Z(COR) view",
        "Shift by (%.3f, %.3f) pixel and rotate by %.3f deg in Z-Y(SAG) view"};
    TurnAndShiftInView(pose, view, dx, dy, angle, ratios);
    SetStatus(
        FormatC(kFormat[view], ratios.r[kFirst[view]] * dx, ratios.r[kSecond[view]] * dy, angle));
    for (int k = 0; k < 6; ++k) {
        // A pure shift leaves the angles alone, so their fields need no new text.
        if (k >= 3 && angle == 0) continue;
        // The blocker keeps setText from sending a change signal, so the program's own text is not
        // handled as if it had been typed.
        const QSignalBlocker quiet(paramEdit[k]);
        paramEdit[k]->setText(
            QString::fromStdString(FormatC("%.3f", k < 3 ? pose.shift[k] : pose.angle[k - 3])));
    }
    regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    // Without this mark the pictures of the target would be taken as current. The reference stays
    // where it is and is not marked.
    bTargetViewsStale = 1;
    std::string message;
    RetrieveViews(message, nullptr, nullptr, nullptr, 1);
}

// Expects the pose to hold the new value already. It rebuilds the rotation from the angles before
// the views are fetched.
void C3DRegDlg::OnParameterChanged() {
    if (!BothSidesLoaded(*this) || !bLoaded) return;
    regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    bTargetViewsStale = 1;
    std::string message;
    RetrieveViews(message, nullptr, nullptr, nullptr, 1);
}

void C3DRegDlg::StepRotation(int axis, int direction, const char* statusFormat) {
    if (!BothSidesLoaded(*this)) return;
    TurnPoseAbout(pose, axis, float(direction) * fRotationStep);
    // A turn about one axis can alter all three stored angles, so the three fields are rewritten
    // whichever axis was turned. The shift fields are left as they are.
    for (int k = 3; k < 6; ++k) {
        const QSignalBlocker quiet(paramEdit[k]);
        paramEdit[k]->setText(QString::fromStdString(FormatC("%.3f", pose.angle[k - 3])));
    }
    regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
    bTargetViewsStale = 1;
    std::string message;
    RetrieveViews(message, nullptr, nullptr, nullptr, 1);
    // The number shown is the size of the step without its sign, so statusFormat has to name the
    // direction itself and take one floating-point value.
    SetStatus(FormatC(statusFormat, fRotationStep));
}

// Fields 0 to 2 are the shifts and 3 to 5 the angles. An empty field is ignored, so clearing it
// before typing does not set the value to zero.
void C3DRegDlg::OnParameterEdit(int k) {
    const std::string text = paramEdit[k]->text().toStdString();
    if (text.empty()) return;
    const float v = float(StrToDoubleC(text.c_str()));
    if (k >= 3) {
        const float angle = NormaliseTypedAngle(v, k == 3);
        // The fields show three decimals, so a difference this small can come from rounding alone.
        // An angle of 12.3456 displayed as 12.346 differs by 0.0004 and leaves the exact value in
        // place.
        if (std::fabs(angle - pose.angle[k - 3]) <= 0.001f) return;
        pose.angle[k - 3] = angle;
        OnParameterChanged();
        return;
    }
    const Img3DRecord* reference = pImg3D[8].get();
    // The limit of a shift is worked out from the common and the preview pixel size and the
    // reference's dimension on that axis, so a shift cannot be taken without them. A value outside
    // the limit leaves the pose as it was.
    if (!BothSidesLoaded(*this) || reference == nullptr || !pCommonPixel) return;
    const float common[3] = {pCommonPixel->pixelSizeX, pCommonPixel->pixelSizeY,
                             pCommonPixel->pixelSizeZ};
    const float preview[3] = {reference->pixelSizeX, reference->pixelSizeY, reference->pixelSizeZ};
    const int dimension[3] = {reference->width, reference->height, reference->depth};
    if (!TypedShiftAccepted(v, pose.shift[k], ShiftEditLimit(common[k], preview[k], dimension[k])))
        return;
    pose.shift[k] = v;
    OnParameterChanged();
}

void C3DRegDlg::OnReset() {
    SetStatus("");
    if (!bLoaded || TargetCount() == 0) return;
    // The pose and the rotation derived from it are reset together; with one of them left, the
    // numbers and the pictures would disagree.
    pose = RigidTransParams{};
    regPose.Reset();
    bTargetViewsStale = 1;
    std::string message;
    RetrieveViews(message, nullptr, nullptr, nullptr, 1);
    UpdateControls(4, -1, nullptr);
    SetStatus("Registration parameters are reset.");
}
