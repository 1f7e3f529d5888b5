// The automatic registrations: one search of all six parameters on the previews (true 3D), one
// 2D search on the pictures of a view, the pseudo-3D iterations over the views, and "Register
// all" and "R" that start them. Every search runs on a worker while this thread waits.
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/VolumeBuffer.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/worker_thread.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/PumpPendingMessages.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/engine/cRigidReg.h"
#include "registration2d/engine/grey_picture.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/pseudo3d_run.h"
#include "registration3d/engine/reg3d_run_rules.h"
#include "registration3d/engine/rigid_reg3d.h"

namespace {

// Serves the person while the worker runs: with a progress window its Stop raises the stop
// flag, without one the pending events are handled. Each turn ends after 2 s, or at once when
// the worker ends; after a stop the turns are short. `turn` runs at every turn.
template <typename Turn>
void WaitForWorker(WorkerThread& worker, const std::atomic<int32_t>& running,
                   std::atomic<int32_t>& stop, CSimProgDlg* progress, Turn turn) {
    // Callers must set `running` before they start the worker, or the loop would end at once. A
    // stop does not leave the loop: the flag is raised, and waiting goes on until the worker
    // itself clears `running`, because it still uses the caller's data.
    while (running.load() != 0) {
        if (progress != nullptr) {
            if (progress->PumpMessages()) stop.exchange(2);
        } else {
            PumpPendingMessages();
            std::this_thread::yield();
        }
        turn();
        worker.WaitFor(std::chrono::milliseconds(stop.load() == 0 ? 2000 : 20));
    }
}

// The doc's busy code and the engine go back on every way out.
struct BusyDocument {
    CTarvelDoc* doc;
    explicit BusyDocument(CTarvelDoc* d) : doc(d) {
        if (doc != nullptr) doc->SetBusy(10);
    }
    ~BusyDocument() {
        if (doc != nullptr) doc->SetBusy(0);
    }
};

// Accepts rows without padding only: with one byte per voxel a width of 125 needs a stride of 125,
// and 128 is refused. Kind 1 is wrapped as 8-bit and kind 2 as 16-bit voxels; other kinds fail.
bool WrapPreview(VolumeBuffer& v, Img3DRecord& preview) {
    if (preview.memoryOutput == nullptr || preview.stride != preview.width * preview.outputKind)
        return false;
    if (preview.outputKind == 1)
        return v.Wrap8(preview.memoryOutput, preview.width, preview.height, preview.depth, 1, 1) !=
               0;
    if (preview.outputKind == 2)
        return v.Wrap16(reinterpret_cast<uint16_t*>(preview.memoryOutput), preview.width,
                        preview.height, preview.depth, 1, 1) != 0;
    return false;
}

}  // namespace

PreviewRatios C3DRegDlg::Ratios() const {
    return PreviewRatios{
        {PreviewToCommonRatio(0), PreviewToCommonRatio(1), PreviewToCommonRatio(2)}};
}

// Runs on the worker. Clearing `running` comes after the results are written, as it ends the wait
// in RegisterTrue3D. The exit code is 0 for success, and the engine's text is dropped.
int C3DRegDlg::True3DThreadProc(RigidReg3DRun* run) {
    std::string scratch;
    const int found = RigidReg3D_Run6(run, scratch, run->result, &run->cost, run->stopFlag,
                                      &run->iteration, &run->progress, &run->costTimes1000, 1);
    run->running.exchange(0);
    return found == 1 ? 0 : 1;
}

// The worker's side of RegisterView. The shifts, angle and value in runXYT are written by the
// search, the ranges are read from it, and bBusy is cleared last to end the wait.
int C3DRegDlg::ViewThreadProc(cRigidReg* reg) {
    cRigidReg::RunXYT& r = reg->runXYT;
    std::string scratch;
    const int found = reg->RegXYT(scratch, r.fShiftX, r.fShiftY, r.fAngle, r.iShiftRangeX,
                                  r.iShiftRangeY, r.fAngleRange, &r.fValue, r.pStopFlag);
    r.bBusy.exchange(0);
    return found ? 0 : 1;
}

// Returns 0 when the pose was replaced, 1 for a failure or a stop during the search, 2 for a stop
// before it began and 10 for an exception. The pose changes on success alone.
int C3DRegDlg::RegisterTrue3D(CSimProgDlg* progress) {
    if (!bLoaded || TargetCount() == 0 || ReferenceCount() == 0 || View() == nullptr) return 1;
    RigidReg3DRun run;
    RigidReg3D_ClearStatic(nullptr);
    BusyDocument busy(doc_);
    VolumeBuffer target, reference;
    // The previews' voxels stay; the records and the engine go on every way out.
    struct Release {
        // Declared after the buffers and the run it refers to, so it is destroyed before them. The
        // worker is declared later still and is gone by then.
        VolumeBuffer &t, &r;
        RigidReg3DRun& run;
        ~Release() {
            t.Release();
            r.Release();
            RigidReg3D_Reset(&run);
        }
    } release{target, reference, run};
    try {
        if (!WrapPreview(target, *pImg3D[0]) || !WrapPreview(reference, *pImg3D[8])) return 1;
        const bool wideTarget = pImg3D[0]->outputKind == 2,
                   wideReference = pImg3D[8]->outputKind == 2;
        // Each volume goes in through the 8-bit or the 16-bit argument, and the other one is null.
        // The two sides may differ in depth.
        if (!RigidReg3D_Init(&run, wideTarget ? nullptr : &target, wideTarget ? &target : nullptr,
                             wideReference ? nullptr : &reference,
                             wideReference ? &reference : nullptr, 80, 80, 80))
            return 1;
        const PreviewRatios ratios = Ratios();
        const ImageWindowModel* tra = View()->ImageWindow(ImageWindowId::Transaxial);
        const ImageWindowModel* cor = View()->ImageWindow(ImageWindowId::Coronal);
        if (tra != nullptr && cor != nullptr) {
            const True3DVoi voi = True3DVoiFromBoxes(tra->roi.rcBound, tra->roi.szImage.cy,
                                                     cor->roi.rcBound, cor->roi.szImage.cy);
            // A box the engine refuses leaves its central VOI.
            RigidReg3D_SetVOI(&run, voi.width, voi.height, voi.depth, voi.x0, voi.y0, voi.z0, 0);
        }
        // The search starts from the current pose, so a rough alignment by hand carries over. The
        // ratios convert between common-matrix pixels and previews here and back again in
        // PoseFromTrue3D, so both calls need the same ones.
        const True3DSearch search = MakeTrue3DSearch(pose, ratios, fShiftRange, fRotationRange3D);
        RigidReg3D_SetParameters(&run, 1, search.start, search.frozen, search.bounds);
        // The last chance to stop before a thread exists; returning here needs no join.
        if (progress != nullptr && progress->PumpMessages()) {
            iStopFlag.exchange(2);
            return 2;
        }
        run.stopFlag = &iStopFlag;
        // Set before the start, since the worker may finish before this thread gets to the wait.
        run.running.exchange(1);
        run.iteration.exchange(0);
        run.progress.exchange(0);
        run.costTimes1000.exchange(0);
        WorkerThread worker;
        if (!worker.Start([&run] { return True3DThreadProc(&run); })) return 1;
        // The callback runs on this thread and may therefore touch the window. While the worker is
        // busy it reads the atomic counters; the plain result and cost are left until after Join.
        WaitForWorker(worker, run.running, iStopFlag, progress, [&] {
            if (progress == nullptr || progress->textEdit == nullptr) return;
            const std::string cost =
                CostText(run.costTimes1000.load(), run.iteration.load(), run.progress.load());
            progress->textEdit->setText(QString::fromStdString(
                FormatC("3D registration: busy at iter. %d (max 200), diff.: %s.",
                        int(run.iteration.load()), cost.c_str())));
            progress->SetPos(run.progress.load());
        });
        const int exitCode = worker.Join();
        // A stop discards the result even if the search came to its end, so a cancel leaves the
        // pose unchanged.
        if (exitCode != 0 || iStopFlag.load() != 0) {
            // Without a stop the person learns of the failure on the status line.
            if (iStopFlag.load() == 0) SetStatus("True 3D registration: failed. ");
            return 1;
        }
        pose = PoseFromTrue3D(run.result, ratios);
        regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
        const std::string text = FormatC(
            "True 3D registration: %.3f, %.3f, %.3f in pixel, %.3f, %.3f, %.3f in deg. Done in %d "
            "iterations, diff: %.6f. ",
            pose.shift[0], pose.shift[1], pose.shift[2], pose.angle[0], pose.angle[1],
            pose.angle[2], int(run.iteration.load()), run.cost);
        iShownImage = 2;
        iShownChannel = 0;
        bTargetViewsStale = 1;
        std::string message;
        RetrieveViews(message, nullptr, nullptr, nullptr, 1);
        UpdateControls(4, -1, text.c_str());
        return 0;
    } catch (const std::exception&) {
        return 10;
    }
}

// Draws the target and then the reference into the window of the view, takes a grey picture of
// each and searches for the shift and angle between them. It returns 0 when the search finished,
// also without a change, 1 or 2 for failures and stops and 10 for an exception. `cost` may be null
// and is written only after a finished search.
int C3DRegDlg::RegisterView(int view, float* cost, CSimProgDlg* progress) {
    if (!bLoaded || TargetCount() == 0 || ReferenceCount() == 0) return 1;
    DocumentView* main = View();
    if (main == nullptr) return 1;
    BusyDocument busy(doc_);
    const int window = view == 0 ? 0 : view == 1 ? 1 : 2;
    const ImageWindowId ids[3] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                  ImageWindowId::Sagittal};
    ImageWindowModel* win = main->ImageWindow(ids[window]);
    std::string log;
    bool stopped = false;
    int result = 1;
    try {
        auto search = [&]() -> int {
            // A view with a hidden VOI is not searched. Nothing is logged here, so the general
            // failure text is shown at the end.
            if (win == nullptr || win->roi.iSign < 1) return 1;
            // With more than three channels the target is represented by index 3, otherwise by its
            // first channel: 4 channels give 3, and 3 channels give 0. The reference uses its
            // first.
            const int targetChannel = TargetCount() > 3 ? 3 : 0;
            SIZE size = win->dib.GetDimensions(false);
            const ViewRegion region = ViewRegionFromBox(win->roi.rcBound, size.cx, size.cy);
            std::vector<uint8_t> pictures[2];
            for (int side = 0; side < 2; ++side) {
                // Both sides share one window, so a picture has to be copied out before the next
                // side is drawn over it.
                if (!UpdateViews(side, side == 0 ? targetChannel : 0, 0, 1, 1)) {
                    log += FormatC("\nFailed displaying %s image.\n",
                                   side == 0 ? "target" : "reference");
                    return 1;
                }
                if (side == 0)
                    SetStatus(FormatC("Register view %s: searching ... ", ViewName(view)));
                if (progress != nullptr && progress->PumpMessages()) {
                    log += "\nUser interruption. ";
                    iStopFlag.exchange(2);
                    stopped = true;
                    return 2;
                }
                size = win->dib.GetDimensions(false);
                // A bitmap without a header gives 0 bits instead of a null access.
                const int bits = win->dib.GetHeader() ? win->dib.GetHeader()->biBitCount : 0;
                if (!GreyPicture(win->dib.GetBits(), size.cx, size.cy, win->dib.GetBytesPerLine(),
                                 bits, pictures[side], log))
                    return 1;
            }
            if (progress != nullptr && progress->PumpMessages()) {
                iStopFlag.exchange(2);
                stopped = true;
                return 2;
            }
            // One width and height, read after the reference was drawn, describe both pictures to
            // the engine.
            const int W = size.cx, H = size.cy;
            auto reg = std::make_unique<cRigidReg>();
            if (!reg->Initialize(pictures[0].data(), pictures[1].data(), 1, W, H, 1, W, H, 1, 0,
                                 0)) {
                log += "\nFailed to Initialize in cRigidReg! ";
                return 1;
            }
            // Swapping with an empty vector gives the memory back, which clear() would not. This
            // relies on the engine holding no pointer into the pictures after Initialize.
            std::vector<uint8_t>().swap(pictures[0]);
            std::vector<uint8_t>().swap(pictures[1]);
            if (!reg->SetActiveRegion(region.width, region.height, region.x0, region.y0, 1, 0)) {
                log += "\nFailed to SetActiveRegion in cRigidReg! ";
                return 1;
            }
            // Both pictures get their own centre as the reference point and a scale of 1, leaving
            // two shifts and an angle to be found.
            if (!reg->Set4XYT(SearchCentre(W), SearchCentre(H), SearchCentre(W), SearchCentre(H),
                              1.0f, 1.0f)) {
                log += "\nFailed to Set4XYT() in cRigidReg! ";
                return 1;
            }
            const ViewSearch searched = MakeViewSearch(fShiftRange, fRotationRange);
            if (!reg->InitSearch(searched.start, searched.frozen, searched.ranges)) {
                log += "\nFailed in InitSearch()! ";
                return 1;
            }
            if (progress != nullptr && progress->PumpMessages()) {
                iStopFlag.exchange(2);
                stopped = true;
                return 2;
            }
            cRigidReg::RunXYT& r = reg->runXYT;
            r.fShiftX = r.fShiftY = r.fAngle = 0;
            // The conversion cuts off the fraction, so a range of 12.7 becomes 12 pixels.
            r.iShiftRangeX = r.iShiftRangeY = int32_t(fShiftRange);
            r.fAngleRange = fRotationRange;
            r.fValue = 0;
            r.pStopFlag = &iStopFlag;
            r.bBusy.exchange(1);
            WorkerThread worker;
            cRigidReg* engine = reg.get();
            if (!worker.Start([engine] { return ViewThreadProc(engine); })) {
                log += "Failed in RegXYT(): exception caught";
                return 1;
            }
            WaitForWorker(worker, r.bBusy, iStopFlag, progress, [] {});
            const int exitCode = worker.Join();
            // Tested before the exit code, so that a search ended by a stop is recorded as a
            // cancel and not as a failure.
            if (iStopFlag.load() != 0) {
                stopped = true;
                log += "User cancel. ";
                return 1;
            }
            if (exitCode != 0) {
                log += "The registration has failed. ";
                return 1;
            }
            const float dx = r.fShiftX, dy = r.fShiftY, angle = r.fAngle, value = r.fValue;
            if (cost != nullptr) *cost = value;
            iShownImage = 2;
            iShownChannel = 0;
            // A result too small to count leaves the pose untouched, so repeated runs do not pile
            // up tiny changes.
            if (ViewResultMoves(dx, dy, angle)) {
                TurnAndShiftInView(pose, view, dx, dy, angle, Ratios());
                regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
                bTargetViewsStale = 1;
                std::string message;
                RetrieveViews(message, nullptr, nullptr, nullptr, 1);
                const std::string text = ViewResultText(view, dx, dy, angle, value);
                UpdateControls(4, -1, text.c_str());
            } else {
                // The loop above left the reference alone in the window, so the display has to be
                // restored even though nothing moved.
                UpdateViews(4, -1, 0, 1, 1);
                SetStatus(ViewNoChangeText(view));
            }
            return 0;
        };
        result = search();
    } catch (const std::exception&) {
        log += "Exception caught. ";
        result = 10;
    }
    // Stops are not reported in a box, since the person asked for them. Failures that logged
    // nothing get the general text.
    if (result != 0 && !stopped && iStopFlag.load() == 0) {
        if (log.size() < 3) log += "The registration has failed. ";
        MessageBox(this, QString::fromStdString(log), QStringLiteral("Attention!"), MB_OK);
    }
    return result;
}

// Opens the progress window and lends RunPseudo3D three callbacks: one to show progress, one to
// search a view and one to refresh the display. Each view's search changes the pose, and the next
// view starts from there.
int C3DRegDlg::RegisterPseudo3D() {
    if (!bLoaded || TargetCount() == 0 || ReferenceCount() == 0) return 0;
    SetStatus("Start pseudo-3D registration, please wait ...");
    CSimProgDlg progress;
    QWidget* owner = frame_ != nullptr ? frame_->OwnerWindow() : nullptr;
    progress.Create(CSimProgDlg::IDD, owner);
    if (frame_ != nullptr) progress.AttachTaskbar(frame_->Taskbar(), true);
    progress.PlaceWindow(0);
    progress.show();
    progress.textEdit->setText(QStringLiteral("Pseudo-3D registration: "));
    progress.SetPos(0);
    const int N = nMaxIteration;
    int result = 0;
    try {
        Pseudo3DSteps steps;
        steps.progress = [&](int view, int k, int i) {
            progress.textEdit->setText(
                QString::fromStdString(FormatC("Pseudo-3D registration: %s view, iteration %d/%d.",
                                               ViewProgressName(view), i + 1, N)));
            // k is the position within an iteration of three views and i the iteration. With N =
            // 5, i = 1 and k = 2 this gives 5 * 100 / 15 = 33. The test avoids a division by zero.
            progress.SetPos(N > 0 ? (k + 3 * i) * 100 / (3 * N) : 0);
        };
        steps.runView = [&](int view, float& cost) { return RegisterView(view, &cost, &progress); };
        // RunPseudo3D works on the pose directly, so the rotation, the pictures and the fields
        // have to be brought back in line with it here.
        steps.restored = [&] {
            regPose.SetEulerAngles(pose.angle[0], pose.angle[1], pose.angle[2]);
            bTargetViewsStale = 1;
            std::string message;
            RetrieveViews(message, nullptr, nullptr, nullptr, 1);
            UpdateControls(4, -1, nullptr);
        };
        result = RunPseudo3D(pose, N, iViewOrder, iStopFlag, steps);
    } catch (const std::exception&) {
        result = 10;
    }
    // The stop flag goes first because a cancelled run may also return a failure code.
    SetStatus(iStopFlag.load() != 0 ? "Pseudo-3D registration: cancelled. "
              : result != 0         ? "Pseudo-3D registration: failed "
                                    : "Pseudo-3D registration: done ");
    return result;
}

// Checks the windows and the VOI, then runs the method chosen by iStrategy: 1 is the search of all
// six parameters, other values the pseudo-3D iterations. If one of the three windows is missing,
// nothing is started and no message appears.
void C3DRegDlg::OnRegisterAll() {
    BusyDocument busy(doc_);
    SetStatus("");
    EnableControls(1);
    iStopFlag.exchange(0);
    try {
        DocumentView* view = View();
        ImageWindowModel* w[3] = {};
        if (view != nullptr) {
            w[0] = view->ImageWindow(ImageWindowId::Transaxial);
            w[1] = view->ImageWindow(ImageWindowId::Coronal);
            w[2] = view->ImageWindow(ImageWindowId::Sagittal);
        }
        const bool ready = w[0] != nullptr && w[1] != nullptr && w[2] != nullptr;
        std::string refusal;
        // A hidden VOI is refused for strategy 0 alone, where RegisterView would turn such a view
        // down.
        if (ready && iStrategy == 0) {
            const int32_t signs[3] = {w[0]->roi.iSign, w[1]->roi.iSign, w[2]->roi.iSign};
            refusal = HiddenVoiText(signs);
        }
        // Two boxes are enough to cover the three axes: the transaxial one spans X and Y, the
        // coronal one adds Z.
        if (ready && refusal.empty() &&
            !VoiInsidePictures(w[0]->roi.rcBound, w[0]->roi.szImage.cx, w[0]->roi.szImage.cy,
                               w[1]->roi.rcBound, w[1]->roi.szImage.cy))
            refusal =
                "One or more edges of the VOI are beyond the display box."
                "\nFor registration, please make sure that the VOI stays inside.";
        if (!refusal.empty()) {
            MessageBox(this, QString::fromStdString(refusal), QStringLiteral("Attention!"), MB_OK);
        } else if (ready && iStrategy == 1) {
            CSimProgDlg progress;
            progress.Create(CSimProgDlg::IDD, frame_ != nullptr ? frame_->OwnerWindow() : nullptr);
            if (frame_ != nullptr) progress.AttachTaskbar(frame_->Taskbar(), true);
            progress.show();
            progress.textEdit->setText(QStringLiteral("3D registration is busy. Please wait ... "));
            progress.SetPos(0);
            RegisterTrue3D(&progress);
        } else if (ready) {
            RegisterPseudo3D();
        }
    } catch (const std::exception&) {}
    // The empty handler above lets an exception end here too, so the controls come back and an old
    // stop does not reach the next run.
    EnableControls(0);
    iStopFlag.exchange(0);
}

// Searches a single view with a progress window whose bar is hidden, as this search reports no
// steps. The cost is not needed, so null is passed, and RegisterView itself shows the result or
// the failure.
void C3DRegDlg::RegisterOneView(int view, const char* text) {
    BusyDocument busy(doc_);
    CSimProgDlg progress;
    // Set before Create, so that the window is built with the setting in place.
    progress.hideBar = 1;
    try {
        SetStatus("");
        EnableControls(1);
        iStopFlag.exchange(0);
        progress.Create(CSimProgDlg::IDD, frame_ != nullptr ? frame_->OwnerWindow() : nullptr);
        if (frame_ != nullptr) progress.AttachTaskbar(frame_->Taskbar(), true);
        progress.PlaceWindow(0);
        progress.show();
        progress.textEdit->setText(QString::fromLatin1(text));
        progress.SetPos(0);
        RegisterView(view, nullptr, &progress);
    } catch (const std::exception&) {}
    EnableControls(0);
    iStopFlag.exchange(0);
}
