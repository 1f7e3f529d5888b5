#pragma once
// The 3D registration panel over a real document, three recording image windows and series
// written by the fixture library: choosing both sides through the list, and previews filled by
// the document's registration load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QLabel>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/VoiFileStore.h"
#include "registration3d/C3DRegDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

class Reg3DPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ImageWindowId ids[3] = {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                      ImageWindowId::Sagittal};
        for (int k = 0; k < 3; ++k) {
            windows[k].iViewType = k;
            frame.view.windows[ids[k]] = &windows[k];
        }
        frame.registration3DPanel = &panel;
        doc.SetFrame(&frame);
        doc.SetVoiStore(&store);
        doc.bShowCoronal = doc.bShowSagittal = 1;
        panel.availableMemory = [] { return uint64_t(1) << 34; };
    }
    void TearDown() override { frame.registration3DPanel = nullptr; }

    // A series of `count` 8-bit cross-sections with its scan log; the first file's path.
    std::string Series(const std::string& prefix, int size = 24, int count = 8, float um = 10.0f,
                       FixtureFormat format = FixtureFormat::Bmp8) {
        DatasetFixture f;
        f.folder = folder.file("data");
        f.prefix = prefix;
        f.format = format;
        f.width = f.height = size;
        f.count = count;
        f.pixelSizeUm = um;
        f.scanLog = true;
        return WriteDataset(f).front();
    }
    std::string LogOf(const std::string& prefix) const { return folder.file("data/" + prefix + ".log"); }

    // Chooses a dataset for a side (0 target, 1 reference) through the list; `box` answers a
    // message box that the pre-load shows.
    void Choose(int side, const std::string& path, int box = 0) {
        user.AnswerOpenFile(QString::fromStdString(path));
        if (box != 0) user.AnswerMessageBox(box);
        const int referenceRows = std::max(panel.ReferenceCount(), 1);
        panel.OnListDblClk(side == 1 ? 0 : referenceRows);
    }

    // Both sides chosen, the common matrix set up and every preview filled by the document.
    void LoadPair(const std::string& target, const std::string& reference) {
        Choose(1, reference);
        Choose(0, target);
        ASSERT_EQ(panel.SetupCommonMatrix(1), 1);
        for (int side = 0; side < 2; ++side) {
            const int count = side == 0 ? panel.TargetCount() : panel.ReferenceCount();
            const DatasetInfo& ds = side == 0 ? panel.dsInfoTarget : panel.dsInfoReference;
            for (int k = 0; k < count; ++k) {
                Img3DRecord& r = *panel.pImg3D[side * 8 + k];
                std::string message;
                ASSERT_EQ(CTarvelDoc::LoadFromDisk(&doc, (side == 0 ? panel.strTargetName : panel.strReferenceName)[k],
                                                   ds, r, message, 0, 1, 0, nullptr, 0, 0),
                          1)
                    << message;
                r.dataHigh = 255;
            }
        }
        panel.nTargetChannels += 100;
        panel.nReferenceChannels += 100;
        panel.bLoaded = 1;
        ASSERT_EQ(panel.AllocatePlaneBuffers(1), 1);
    }

    // Both sides chosen and loaded through "Load" as the person does it.
    void LoadByButton(const std::string& target, const std::string& reference) {
        Choose(1, reference);
        Choose(0, target);
        panel.OnLoad();
        ASSERT_EQ(panel.bLoaded, 1) << panel.status->text().toStdString();
    }

    tq::test::TempDir folder;
    ScriptedUser user;
    tq::test::RecordingFrame frame;
    ImageWindowModel windows[3];
    VoiFileStore store;
    CTarvelDoc doc;
    C3DRegDlg panel{&doc, &frame};
};
