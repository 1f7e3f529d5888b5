#pragma once
// The gating panel over a document that opened a small listmode scan in 2D, with the recording
// frame and a real 2D window model; the ROI track laid out centred and attached as the frame's
// command does.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/qt/CSimProgDlg.h"
#include "scantools/CGatingDlg.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace tq::test {

struct GatingPanelFixture {
    ListmodeScan scan;
    RecordingFrame frame;
    ImageWindowModel twoD;
    CTarvelDoc doc;
    std::unique_ptr<CGatingDlg> panel;

    explicit GatingPanelFixture(int steps = 5, int frames = 4) : scan(steps, frames) {
        frame.view.windows[ImageWindowId::TwoD] = &twoD;
        doc.SetFrame(&frame);
        loaded = doc.LoadDataset(scan.Frame(0, 0), -1, 0, 4, 0, 0);
        panel = std::make_unique<CGatingDlg>(&doc);
        frame.gatingPanel = panel.get();
        doc.bGatingActive = doc.bShowVoi = 1;
        doc.fGatingRoiWidthMm = 1.6f;  // 32 x 24 pixels of 50 um
        doc.ConfigureGatingRoi(nullptr, 45, 0, 0, false, nullptr);
        panel->ResetCurves(true, false, true);
        panel->AttachRoiTrack(&doc.gatingRoiTrack);
        panel->SetState(1);
        panel->UpdateStepDisplay(1, true, true);
    }
    ~GatingPanelFixture() {
        frame.gatingPanel = nullptr;
        panel.reset();
        doc.SetFrame(nullptr);
    }
    template <typename T>
    T* Control(int id) const {
        return panel->findChild<T*>(QString::number(id));
    }
    // Presses Stop in the progress window as soon as it shows.
    static void StopProgressSoon() {
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CSimProgDlg*>(w)) window->OnBnClickedCancel();
        });
    }

    int loaded = -1;
};

}  // namespace tq::test
