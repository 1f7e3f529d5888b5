// The frame's "Image-based Sorting On a Listmode Scan" command: it shows or hides the sorting
// panel, resuming a session that has a curve state or preparing a new one over the open scan.
#include <QFileInfo>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/curve_files.h"
#include "scantools/engine/gating_frames.h"
#include "scantools/engine/gating_layout.h"
#include "shell/CMainFrame.h"

bool CMainFrame::SortsImageBased() const { return ::SortsImageBased(CommandStates()); }

bool CMainFrame::TakeRoiDescription(CGatingDlg& panel, float spacing) {
    CTarvelDoc& doc = *document_;
    GatingRoiTrack& track = doc.gatingRoiTrack;
    ListmodeNames names;
    if (!ListmodeNamesOf(doc.strFilePath, doc.nIndexLength, names)) return false;
    std::string path;
    for (int32_t type : {1, 0, 2}) {
        path = RoiDescFileName(names.scanPrefix, type);
        if (!std::filesystem::exists(path)) continue;
        if (type == 1) panel.SetRoiType(1, false, true);
        break;
    }
    RoiDescHeader header;
    if (!ReadRoiDescHeader(path, header) || header.imageWidth != track.nProjWidth ||
        header.imageHeight != track.nProjHeight)
        return false;
    if (header.overPi || header.spacingDeg != spacing)
        doc.ConfigureGatingRoi(nullptr, header.spacingDeg, 0, 0, false, nullptr);
    if (header.shape < 0 || header.shape > 1) header.shape = doc.iGatingRoiShape;
    std::vector<int32_t> x, y, step;
    if (header.rows == track.nBenchmarks && ReadRoiDescColumns(path, header.rows, x, y, step)) {
        track.nRoiWidth = header.roiWidth;
        track.nRoiHeight = header.roiHeight;
        track.iRoiShape = header.shape;
        std::copy(x.begin(), x.end(), track.pRoiX);
        std::copy(y.begin(), y.end(), track.pRoiY);
        std::copy(step.begin(), step.end(), track.pBenchmarkStep);
    }
    if (header.gates >= 2 && header.gates <= 16 &&
        (header.divisions.empty() ||
         !panel.SetGateDivisions(header.gates, header.divisions.data())))
        panel.SetGateDivisions(header.gates, nullptr);
    return true;
}

void CMainFrame::OnImageBasedSorting() {
    if (document_ == nullptr || view_ == nullptr) return;
    CTarvelDoc& doc = *document_;
    const bool qualifies = SortsImageBased();
    doc.bGatingActive = 0;
    if (!qualifies) {
        doc.bShowVoi = 0;
        view_->ApplyDisplayOptions();
        gatingBar_.hide();
        return;
    }
    const bool visible = !gatingBar_.isHidden();
    doc.bShowVoi = visible ? 0 : 1;
    view_->ApplyDisplayOptions();
    gatingBar_.setVisible(!visible);
    if (visible) return;

    const std::string folder = QFileInfo(QString::fromStdString(doc.strFilePath))
                                   .absolutePath()
                                   .toStdString();
    std::error_code error;
    std::filesystem::create_directories(folder + "/sorted", error);

    CGatingDlg& panel = gatingBar_.Panel();
    GatingRoiTrack& track = doc.gatingRoiTrack;
    // The ROI is shown only while the sorting task runs, also when a session resumes.
    doc.bGatingActive = 1;
    if (panel.CurveState() > 0 && track.nBenchmarks >= 1) {
        if (doc.iCurImage != 0) doc.UpdateImageAndTitle(1, 0, 1, 0, -1, 1);
        panel.SetCurrentProjection(doc.iCurImage);
        panel.UpdateControls();
        doc.ShowGatingRoi(true);
        return;
    }
    const int32_t level = std::clamp(doc.iGatingIntervalLevel, 0, 4);
    const float spacing = static_cast<float>(kGatingSpacingDeg[level]);
    doc.ConfigureGatingRoi(nullptr, spacing, 0, 0, false, nullptr);
    panel.ResetCurves(true, false, true);
    panel.AttachRoiTrack(&track);
    panel.SetState(track.nBenchmarks > 0 ? 1 : 0);
    const auto gates = [&] {
        if (!panel.SetGateDivisions(doc.nGatingGates, doc.fGatingGateDivision))
            panel.SetGateDivisions(doc.nGatingGates, nullptr);
    };
    gates();
    track.iRoiShape = doc.iGatingRoiShape;
    panel.SetRoiType(0, false, true);
    panel.SetDisplayChecks(doc.bGatingShowRotationStep, doc.bGatingLockRange,
                           doc.bGatingShowGateStatistics);
    doc.ShowGatingRoi(true);
    if (TakeRoiDescription(panel, spacing)) {
        panel.UpdateStepDisplay(1, true, true);
        return;
    }

    const float width = doc.fGatingRoiWidthMm > 1 ? doc.fGatingRoiWidthMm : 20;
    const float height = doc.fGatingRoiHeightMm > 1 ? doc.fGatingRoiHeightMm : width;
    int32_t interrupted = 0;
    // The search handles the window's events under its progress window: the panel's commands
    // wait for the track it places (a curve taken meanwhile would come from a half-placed
    // track, and the search's end would send the panel back to the ROI step).
    const int32_t wasBusy = panel.bBusy.exchange(1);
    doc.ConfigureGatingRoi(nullptr, spacing, width, height, true, &interrupted);
    panel.bBusy.store(wasBusy);
    gates();
    track.iRoiShape = doc.iGatingRoiShape;
    panel.UpdateStepDisplay(1, true, true);
}
