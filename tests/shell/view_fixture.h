#pragma once
// A main view over a real document whose frame and panels are recording stand-ins, with a
// volume of 64 x 48 x 16 voxels of 10 micrometres set up as loaded in memory.
#include <algorithm>
#include <string>
#include <vector>

#include "document/CTarvelDoc.h"
#include "document/VoiStore.h"
#include "shell/CTarvelView.h"
#include "tests/support/RecordingDocumentFrame.h"

struct RecordingVoiStore : VoiStore {
    std::vector<std::string>& log;
    // The voxel sizes the view handed over with its last read and its last write.
    std::vector<float> readVoxel, writtenVoxel;
    explicit RecordingVoiStore(std::vector<std::string>& l) : log(l) {}
    int ParseVoiFromLog(const std::string&, VoiDefinition&, std::string&, int) override {
        return 0;
    }
    int ParseVoiFromFile(const std::string&, VoiDefinition& voi, std::string&) override {
        readVoxel.assign(voi.voxelSize, voi.voxelSize + 3);
        return 0;
    }
    int SaveVoiToLog(const std::string&, const VoiDefinition& voi, std::string&, int) override {
        writtenVoxel.assign(voi.voxelSize, voi.voxelSize + 3);
        return 0;
    }
    int SaveVoiToVlf(const std::string&, const VoiDefinition&, std::string&) override { return 0; }
};

struct ViewFixture {
    tq::test::RecordingFrame frame;
    RecordingVoiStore voiStore{frame.log};
    CTarvelDoc doc;
    CTarvelView view;
    std::vector<std::string> navigations;

    ViewFixture() {
        doc.SetFrame(&frame);
        doc.SetVoiStore(&voiStore);
        view.SetDocument(&doc);
        view.navigateTo = [this](int x, int y, int z, int redraw, int bin, int link) {
            frame.log.push_back(tq::test::CallText("NavigateTo", x, y, z, redraw, bin, link));
            return 1;
        };
        view.resize(640, 480);
        view.show();
    }
    // The view goes before the document, whose clearing on destruction must not reach it.
    ~ViewFixture() {
        frame.activeView = &frame.view;
        frame.view.windows.clear();
    }

    void LoadVolume() {
        doc.strFilePath = "/data/scan/scan_rec0000.bmp";
        doc.iViewMode = 2;
        doc.bVolumeLoaded = 1;
        doc.bImg3DInRam = 1;
        doc.bOrthoViews = 1;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.nVolWidth = 64;
        doc.nVolHeight = 48;
        doc.nVolSlices = doc.nVolSlicesTotal = 16;
        doc.fPixelSizeX = doc.fPixelSizeY = doc.fPixelSizeZ = 10;
        doc.bFitToScreen = 1;
        view.RefreshAll();
        frame.log.clear();
    }

    // Turns the three ROIs on around the box x 10..30, y 20..40, z 5..15, about the point
    // (20, 30, 10).
    void SetBox() {
        for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal}) {
            view.Window(w)->roi.nShape = 1;
            view.Window(w)->roi.SetState(1, 1, nullptr, nullptr);
        }
        doc.bShowVoi = 1;
        doc.iCurX = 20;
        doc.iCurY = 30;
        doc.iCurZ = 10;
        view.UpdateRoiWindows(10, 30, 20, 40, 5, 15);
    }

    // The document takes its VOI 0 from this view's box: the multi-VOI panel shown, a list of
    // one VOI over the loaded volume, and the document reading the box through this view.
    void ShowMultiVoiPanel() {
        frame.barsVisible[ControlBar::MultipleVoi] = true;
        doc.InitVoiList(nullptr, 64, 0);
        doc.voiList.nCurWidth = doc.voiList.nGlobalWidth = doc.nVolWidth;
        doc.voiList.nCurHeight = doc.voiList.nGlobalHeight = doc.nVolHeight;
        doc.voiList.nCurSlices = doc.voiList.nGlobalSlices = doc.nVolSlicesTotal;
        doc.voiList.nVoi = 1;
        frame.view.windows[ImageWindowId::Transaxial] = view.Window(kWinTransaxial);
        frame.view.windows[ImageWindowId::Coronal] = view.Window(kWinCoronal);
    }
    // VOI 0 of the document: x, y, z, width, height, slices.
    std::vector<int> Voi0() const {
        const VoiRecord& v = doc.voiList.pVoi[0];
        return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
    }

    // Logged calls whose text starts with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& c : frame.log)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    int IndexOf(const std::string& call) const {
        auto it = std::find(frame.log.begin(), frame.log.end(), call);
        return it == frame.log.end() ? -1 : static_cast<int>(it - frame.log.begin());
    }
};
