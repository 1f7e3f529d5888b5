// The panel's shift steps, pressed by its buttons and by the frame's shift keys: one step of
// `fShiftStep` preview pixels, kept in pixels of the common matrix.
#include <QLineEdit>

#include "platform/c_locale.h"
#include "registration3d/C3DRegDlg.h"

namespace {

// Both sides are loaded once their channel counts carry the loaded mark (above 100).
bool BothSidesLoaded(const C3DRegDlg& panel) {
    return panel.nTargetChannels > 100 && panel.nReferenceChannels > 100;
}

}  // namespace

float C3DRegDlg::PreviewToCommonRatio(int axis) const {
    const Img3DRecord* reference = pImg3D[8].get();
    if (reference == nullptr || !pCommonPixel) return 1.0f;
    const float preview[3] = {reference->pixelSizeX, reference->pixelSizeY, reference->pixelSizeZ};
    const float common[3] = {pCommonPixel->pixelSizeX, pCommonPixel->pixelSizeY,
                             pCommonPixel->pixelSizeZ};
    return common[axis] > 0 ? preview[axis] / common[axis] : 1.0f;
}

void C3DRegDlg::StepShift(int axis, int direction, const char* statusFormat) {
    if (!BothSidesLoaded(*this)) return;
    pose.shift[axis] += float(direction) * PreviewToCommonRatio(axis) * fShiftStep;
    paramEdit[axis]->setText(QString::asprintf("%.3f", pose.shift[axis]));
    bTargetViewsStale = 1;
    std::string message;
    RetrieveViews(message, nullptr, nullptr, nullptr, 1);
    SetStatus(FormatC(statusFormat, fShiftStep));
}

void C3DRegDlg::OnShiftXLeft() {
    StepShift(0, -1, "Shift to the left by %.3f pixel in X-Y(TRA)/X-Z(COR) view");
}
void C3DRegDlg::OnShiftXRight() {
    StepShift(0, 1, "Shift to the right by %.3f pixel in X-Y(TRA)/X-Z(COR) view");
}
void C3DRegDlg::OnShiftYDown() { StepShift(1, -1, "Shift down by %.3f pixel in X-Y(TRA) view"); }
void C3DRegDlg::OnShiftYUp() {
    StepShift(1, 1, "Shift up by %.3f pixel in X-Y(TRA)/Z-Y(SAG) view");
}
void C3DRegDlg::OnShiftZDown() {
    StepShift(2, -1,
              "Shift down by %.3f pixel in Z (down in X-Z(COR) view, left in Z-Y(SAG) view)");
}
void C3DRegDlg::OnShiftZUp() {
    StepShift(2, 1, "Shift up by %.3f pixel in Z (up in X-Z(COR) view, right in Z-Y(SAG) view)");
}
