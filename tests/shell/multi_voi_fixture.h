#pragma once
// The real frame, document and view over a written series of cross-sections (kind 20 unless
// asked otherwise; a TIFF series is taken for cross-sections only when its prefix ends "_rec"), with the multi-VOI panel of the frame's bar; the system folder, where the
// default VOI list lies, is the test's own.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "document/CTarvelDoc.h"
#include "document/engine/voi_list_ops.h"
#include "navigation/C3DROIDlg.h"
#include "navigation/engine/multi_voi_rules.h"
#include "shell/CMainFrame.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace tq::test {

inline std::vector<int> VoiBox(const VoiRecord& v) {
    return {v.xStart, v.yStart, v.zStart, v.nWidth, v.nHeight, v.nSlices};
}

struct MultiVoiFixture {
    TempDir dir;
    DatasetFixture dataset;
    std::vector<std::string> paths;
    CTarvelDoc doc;
    std::unique_ptr<CMainFrame> frame;

    explicit MultiVoiFixture(FixtureFormat format = FixtureFormat::Bmp8, bool projections = false,
                             int width = 200, int height = 120, int slices = 24,
                             const char* prefix = "scan") {
        dataset.folder = dir.file("data");
        dataset.prefix = prefix;
        dataset.format = format;
        dataset.width = width;
        dataset.height = height;
        dataset.count = slices;
        dataset.projections = projections;
        dataset.rotationStep = 180.0f / static_cast<float>(slices);  // a complete scan
        dataset.scanLog = true;
        dataset.reconstruction = !projections;
        paths = WriteDataset(dataset);
        doc.strSystemFolder = dir.path().string();
        frame = std::make_unique<CMainFrame>(&doc);
        frame->SetSleep([](int) {});
    }
    ~MultiVoiFixture() {
        frame.reset();
    }

    // Opens the series: 1 in 3D, -1 in 2D.
    void Open(int mode = 1) { ASSERT_EQ(doc.LoadDataset(paths[0], mode, 0, 4, 0, 0), 0); }
    C3DROIDlg& Panel() { return frame->MultiVoiDialog(); }
    std::vector<int> Voi(int i) const { return VoiBox(doc.voiList.pVoi[i]); }
    std::string Label(int i) const { return VoiLabel(doc.voiList.pVoi[i]); }
    // Replaces the document's VOIs by these boxes, labelled VOI1, VOI2, ..., and refreshes.
    void SetVois(const std::vector<std::vector<int>>& boxes) {
        VoiList& list = doc.voiList;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::vector<int>& b = boxes[i];
            list.pVoi[i] = VoiRecord{b[0], b[1], b[2], b[3], b[4], b[5], 0, 0, ""};
            SetVoiLabel(list.pVoi[i], AutoVoiLabel("VOI", static_cast<int>(i) + 1));
        }
        list.nVoi = static_cast<int>(boxes.size());
        Panel().iCurVoi = -1;
        Panel().RefreshList();
        Panel().SelectVoi(0, false);
    }
    int SelectedRow() {
        const QList<QTreeWidgetItem*> rows = Panel().list->selectedItems();
        return rows.isEmpty() ? -1 : Panel().list->indexOfTopLevelItem(rows.first());
    }
};

}  // namespace tq::test
