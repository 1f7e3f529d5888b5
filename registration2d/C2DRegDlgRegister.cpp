// The automatic registration: the shown pictures compared by cRigidReg on a worker thread.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/worker_thread.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/engine/RegSearchSet.h"
#include "registration2d/engine/grey_picture.h"
#include "registration2d/engine/cRigidReg.h"

namespace {

// Both searches' run records start a run the same way: from no motion, over the panel's ranges,
// marked busy until the worker clears them.
template <typename Run>
void PrepareRun(Run& r, float angleRange, int32_t shiftRange, std::atomic<int32_t>* stop) {
    // The two run records are separate types that share these field names, hence the template; the
    // fScale and fScaleRange of the scaled record are left to the caller. The zeros are both the
    // start values and the places the search writes to, since OnRegister reads its result back
    // from the same fields.
    r.fShiftX = r.fShiftY = r.fAngle = 0;
    r.fAngleRange = angleRange;
    r.iShiftRangeX = r.iShiftRangeY = shiftRange;
    r.fValue = 0;
    // The record keeps only the address, so the flag must outlive the worker. OnRegister passes
    // the dialog's own iStopFlag and joins the thread before it sets the flag back to 0.
    r.pStopFlag = stop;
    // This has to happen before the thread starts. Otherwise the wait loop in OnRegister could
    // read 0 and leave before the search had begun.
    r.bBusy.exchange(1);
}

// The display bitmap as one grey byte a pixel, rows in the bitmap's order (bottom row first).
bool CapturePicture(const CDib& dib, int bits, std::vector<uint8_t>& out, std::string& log) {
    const SIZE size = dib.GetDimensions(false);
    return GreyPicture(dib.GetBits(), size.cx, size.cy, dib.GetBytesPerLine(), bits, out, log);
}

}  // namespace

// OnRegister calls this with 1 before a run and with 0 after it; the value is also stored in
// bBusy. On the way back the controls of a motion are enabled only if that motion is switched on,
// so a disabled axis stays disabled after a run.
void C2DRegDlg::EnableControls(int busy) {
    bBusy.exchange(busy);
    const bool on = !busy;
    for (QWidget* w : std::initializer_list<QWidget*>{
             registerButton, dataInfoButton, optionsButton, saveButton, useTargetResolution,
             roiCombo, inverse, list, schemeCombo, blendSlider})
        w->setEnabled(on);
    for (QWidget* w : {static_cast<QWidget*>(upButton), static_cast<QWidget*>(downButton),
                       static_cast<QWidget*>(shiftYEdit)})
        w->setEnabled(on && bShiftY);
    for (QWidget* w : {static_cast<QWidget*>(leftButton), static_cast<QWidget*>(rightButton),
                       static_cast<QWidget*>(shiftXEdit)})
        w->setEnabled(on && bShiftX);
    for (QWidget* w : {static_cast<QWidget*>(rotateLeftButton),
                       static_cast<QWidget*>(rotateRightButton), static_cast<QWidget*>(angleEdit)})
        w->setEnabled(on && bRotation);
    // Must follow the first loop, which has just enabled useTargetResolution. The choice is
    // withdrawn when both pixel sizes agree within a thousandth of the smaller one: 0.1 and
    // 0.10005 differ by 0.00005, which is below 0.0001, so the box is disabled. A size of zero or
    // less skips the test.
    if (on && bTargetLoaded && bReferenceLoaded && bReady) {
        const float a = target.pixelSizeX, b = reference.pixelSizeX;
        if (a > 0 && b > 0 && std::fabs(a - b) < 0.001f * std::min(a, b))
            useTargetResolution->setEnabled(false);
    }
}

// Draws each picture in the 2D window, captures it as grey bytes, gives both to the engine and
// pumps messages while a worker searches. The early exits sit inside the run lambda, so the
// closing steps after it are reached whether the run succeeds, fails or is stopped.
void C2DRegDlg::OnRegister() {
    if (!bReady || !bTargetLoaded || !bReferenceLoaded) return;
    RegSearchInput input;
    input.shiftX = bShiftX;
    input.shiftY = bShiftY;
    input.rotation = bRotation;
    input.zoom = bZoom;
    input.shiftRange = fShiftRange;
    input.rotationRange = fRotationRange;
    input.scalingRange = fScalingRange;
    // The search knows one scale for both axes, so the vertical scale is brought into line with
    // the horizontal one before the pose is read.
    if (bZoom) fScaleY = fScaleX;
    // The current pose is read here, before run() sets the members to zero for drawing the target.
    input.poseShiftX = fShiftX;
    input.poseShiftY = fShiftY;
    input.poseAngle = fAngle;
    input.poseScale = fScaleX;
    const RegSearchSet search = MakeRegSearchSet(input);
    if (!search.AnySearched()) {
        MessageBox(this, QStringLiteral("All options are disabled. No matching can be performed."),
                   QStringLiteral("Attention!"), MB_OK);
        return;
    }

    CSimProgDlg progress;
    auto engine = std::make_unique<cRigidReg>();
    doc_->SetBusy(11);
    EnableControls(1);
    // Clears a stop request left from before; a nonzero value would make the coming run count as
    // cancelled.
    iStopFlag.exchange(0);
    QWidget* owner = frame_ ? frame_->OwnerWindow() : nullptr;
    progress.Create(CSimProgDlg::IDD, owner);
    if (frame_) progress.AttachTaskbar(frame_->Taskbar(), true);
    progress.PlaceWindow(0);
    progress.show();
    progress.textEdit->setText(QStringLiteral("2D registration in progress. Please wait ...   "));

    std::string log;
    bool ok = false;
    bool stopped = false;
    const bool withScale = search.searchZoom;
    auto run = [&]() -> bool {
        DocumentView* view = View();
        ImageWindowModel* window = view ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
        if (!window) {
            log += "\nNot ready: null pointer.\n";
            return false;
        }
        // The target is drawn without any motion, because the engine must compare untransformed
        // pictures and gets the motion through search.start instead. DisplayImage works from the
        // members, so the pose is parked here for the length of one call.
        const float pose[5] = {fShiftX, fShiftY, fAngle, fScaleX, fScaleY};
        fShiftX = fShiftY = fAngle = 0;
        fScaleX = fScaleY = 1.0f;
        std::string step;
        const int shown = DisplayImage(step, 0, 0, 0);
        // Restored before the result is tested, so that a failed drawing does not cost the user
        // the pose.
        fShiftX = pose[0];
        fShiftY = pose[1];
        fAngle = pose[2];
        fScaleX = pose[3];
        fScaleY = pose[4];
        if (!shown) {
            log += "\nFailed displaying target image.\n";
            return false;
        }
        const SIZE size = window->dib.GetDimensions(false);
        // Size and depth are read once, from the target's bitmap, and used for the reference as
        // well. Both drawings therefore have to yield a bitmap of the same layout.
        const int bits = window->dib.GetHeader()->biBitCount;
        std::vector<uint8_t> targetPicture, referencePicture;
        if (!CapturePicture(window->dib, bits, targetPicture, log)) return false;
        // Both pictures pass through the same window bitmap, so the target has to be captured
        // before this call draws over it.
        if (!DisplayImage(step, 1, 0, 0)) {
            log += "\nFailed displaying reference image.\n";
            return false;
        }
        // A chance to cancel before the search starts. The stopped flag keeps the closing message
        // box away.
        if (progress.PumpMessages()) {
            log += "\nUser interruption. ";
            iStopFlag.exchange(2);
            stopped = true;
            return false;
        }
        if (!CapturePicture(window->dib, bits, referencePicture, log)) return false;
        const int W = size.cx, H = size.cy;
        if (!engine->Initialize(targetPicture.data(), referencePicture.data(), 1, W, H, 1, W, H, 1,
                                0, 0)) {
            log += "\nFailed to Initialize in cRigidReg! ";
            return false;
        }
        RegRegion region = CentralRegion(W, H);
        // A region drawn by the user replaces the central one. If it does not fit, the log is
        // overwritten rather than extended, so the message box shows just this reason.
        if (window->roi.iSign == 1) {
            const RECT r = window->roi.rcBound;
            if (!RegionFromRoi(region, r.left, r.top, r.right, r.bottom, window->roi.szImage.cx,
                               window->roi.szImage.cy)) {
                log = "ROI goes beyond the display box.\nPlease re-positioning the ROI.";
                return false;
            }
        }
        if (!engine->SetActiveRegion(region.width, region.height, region.x0, region.y0, 1, 0)) {
            log += "\nFailed to SetActiveRegion in cRigidReg! ";
            return false;
        }
        if (!engine->Set4XYT(SearchCentre(W), SearchCentre(H), SearchCentre(W), SearchCentre(H),
                             1.0f, 1.0f)) {
            log += "\nFailed to Set4XYT() in cRigidReg! ";
            return false;
        }
        if (!engine->InitSearch(search.start, search.frozen, search.ranges)) {
            log += "\nFailed in InitSearch()! ";
            return false;
        }
        std::atomic<int32_t>* busy = nullptr;
        WorkerThread worker;
        // The worker captures this plain pointer while the unique_ptr keeps ownership, so the
        // engine may be released only after Join.
        cRigidReg* reg = engine.get();
        if (withScale) {
            cRigidReg::RunXYTS& r = reg->runXYTS;
            r.fScale = 1.0f;
            r.fScaleRange = fScalingRange;
            PrepareRun(r, fRotationRange, int32_t(fShiftRange), &iStopFlag);
            busy = &r.bBusy;
            worker.Start([reg] {
                cRigidReg::RunXYTS& r = reg->runXYTS;
                // The worker writes its text to a string of its own, because log belongs to the
                // waiting thread.
                std::string ignored;
                const int found = reg->RegXYTS(ignored, r.fShiftX, r.fShiftY, r.fAngle, r.fScale,
                                               r.iShiftRangeX, r.iShiftRangeY, r.fAngleRange,
                                               r.fScaleRange, &r.fValue, r.pStopFlag);
                // Cleared only after the search has returned, so the waiting loop does not end
                // while results are still being written.
                r.bBusy.exchange(0);
                return found ? 0 : 1;
            });
        } else {
            cRigidReg::RunXYT& r = reg->runXYT;
            PrepareRun(r, fRotationRange, int32_t(fShiftRange), &iStopFlag);
            busy = &r.bBusy;
            worker.Start([reg] {
                cRigidReg::RunXYT& r = reg->runXYT;
                std::string ignored;
                const int found = reg->RegXYT(ignored, r.fShiftX, r.fShiftY, r.fAngle,
                                              r.iShiftRangeX, r.iShiftRangeY, r.fAngleRange,
                                              &r.fValue, r.pStopFlag);
                r.bBusy.exchange(0);
                return found ? 0 : 1;
            });
        }
        // The wait turn ends early when the worker ends, so a quick search is not held up.
        while (busy->load()) {
            // A cancel only sets the flag that the search was given; the loop goes on until the
            // worker itself clears the busy mark.
            if (progress.PumpMessages()) iStopFlag.exchange(2);
            // A turn lasts up to 2000 ms in normal running and up to 20 ms once a stop has been
            // requested.
            worker.WaitFor(std::chrono::milliseconds(iStopFlag.load() == 0 ? 2000 : 20));
        }
        const int exitCode = worker.Join();
        // The stop flag counts even if the search returned a result: a cancelled run never changes
        // the pose.
        if (exitCode != 0 || iStopFlag.load() != 0) {
            stopped = iStopFlag.load() != 0;
            log += stopped ? "User cancel. " : "The registration has failed. ";
            return false;
        }
        // The members are written here and nowhere earlier, so a failed run leaves the old pose in
        // place. Without a zoom search both scales keep their values.
        if (withScale) {
            fShiftX = reg->runXYTS.fShiftX;
            fShiftY = reg->runXYTS.fShiftY;
            fAngle = reg->runXYTS.fAngle;
            fScaleX = fScaleY = reg->runXYTS.fScale;
        } else {
            fShiftX = reg->runXYT.fShiftX;
            fShiftY = reg->runXYT.fShiftY;
            fAngle = reg->runXYT.fAngle;
        }
        return true;
    };
    ok = run();
    if (ok) {
        std::string ignored;
        DisplayImage(ignored, 2, 0, 0);
    }
    // The worker has been joined inside run() by now, or was never started, so nothing uses the
    // engine any more.
    engine.reset();
    progress.close();
    doc_->SetBusy(0);
    EnableControls(0);
    // A cancel is the user's own wish and brings no message; other failures show the collected
    // log.
    if (!ok && !stopped)
        MessageBox(this, QString::fromStdString(log), QStringLiteral("Attention!"), MB_OK);
    iStopFlag.exchange(0);
}
