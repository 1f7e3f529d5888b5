// "Load" over two 16-bit series written with their scan logs: previews, registration mode, the
// default VOI, the title, and what a refused or failed load leaves.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <filesystem>

#include "display/CImageWinEx.h"
#include "tests/registration3d/reg3d_fixture.h"

namespace {

// Runs the panel's load command on small 16-bit series and checks what it leaves in the panel, the
// document, the image windows and the frame's title. Each case first chooses the reference and
// then the target, because loading works on both choices. One case follows a full load down to the
// voxels, and another compares rendered pictures of the main view with the VOI shown and hidden.
// The last two stop the load, by a No to a question and by missing files, and check that the
// controls open again.
std::string Text(const ScriptedUser::Shown& shown) { return shown.text.toStdString(); }

}  // namespace

TEST_F(Reg3DPanelTest, LoadShowsCentredPreviewsOfBothSeriesInRegistrationMode) {
    const std::string target = Series("tar_rec", 32, 32, 10.0f, FixtureFormat::Tif16);
    const std::string reference = Series("ref_rec", 32, 32, 20.0f, FixtureFormat::Tif16);
    Choose(1, reference);
    Choose(0, target);
    EXPECT_TRUE(panel.loadButton->isEnabled());
    // A real click also covers the button's connection to the load command, which a direct call to
    // OnLoad would skip.
    panel.loadButton->click();
    ASSERT_EQ(panel.bLoaded, 1) << panel.status->text().toStdString();
    // A loaded side has 100 added to its channel count, so one channel reads 101; LoadPair in the
    // fixture does the same by hand.
    EXPECT_EQ(panel.nTargetChannels, 101);
    EXPECT_EQ(panel.nReferenceChannels, 101);
    EXPECT_FALSE(panel.loadButton->isEnabled());
    EXPECT_FALSE(panel.flipX->isEnabled());

    // The common matrix is the reference's 20 um; the target's 32 pixels of 10 um cover 16.
    const Img3DRecord& tar = *panel.pImg3D[0];
    // Target records start at slot 0 and reference records at slot 8.
    const Img3DRecord& ref = *panel.pImg3D[8];
    EXPECT_EQ((std::vector<int>{ref.width, ref.height, ref.depth}), (std::vector<int>{32, 32, 32}));
    EXPECT_EQ((std::vector<int>{panel.matrixSize[0], panel.matrixSize[1], panel.matrixSize[2]}),
              (std::vector<int>{32, 32, 32}));
    ASSERT_NE(tar.histogram, nullptr);
    // The target's 32 pixels of 10 um lie in the middle 16 of the preview's 32 in x and y.
    {
        const auto* v = reinterpret_cast<const uint16_t*>(tar.memoryOutput);
        // The limits start outside the picture so that the first non-zero voxel sets them. If
        // every voxel were zero they would stay at 99 and -1, pass the two bounds checks and fail
        // the extent check.
        int lo[2] = {99, 99}, hi[2] = {-1, -1};
        for (size_t k = 0; k < size_t(tar.width) * tar.height * tar.depth; ++k) {
            if (v[k] == 0) continue;
            // Voxels run along x, then y, then z: index 1160 is x 8, y 4 in slice 1. The depth is
            // not looked at here.
            const int c[2] = {int(k % 32), int(k / 32 % 32)};
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], c[a]);
                hi[a] = std::max(hi[a], c[a]);
            }
        }
        // Centring leaves (32 - 16) / 2 = 8 empty pixels on each side, so data may lie only in
        // columns and rows 8 to 23.
        EXPECT_GE(std::min(lo[0], lo[1]), 8);
        EXPECT_LE(std::max(hi[0], hi[1]), 23);
        // The object need not fill its picture, so only an extent of more than 8 pixels is asked
        // for; this catches an empty or badly shrunken preview.
        EXPECT_GT(std::min(hi[0] - lo[0], hi[1] - lo[1]), 8);
    }
    ASSERT_NE(ref.histogram, nullptr);
    EXPECT_EQ(tar.outputKind, 2);
    EXPECT_EQ(tar.dataLow, 0);
    EXPECT_LE(tar.dataHigh, 65535);

    EXPECT_EQ(doc.iViewMode, 5);
    // The document takes its volume size and file path from the target, not the reference.
    EXPECT_EQ(doc.nVolWidth, tar.width);
    EXPECT_EQ(doc.nVolSlicesTotal, tar.depth);
    EXPECT_EQ(doc.strFilePath, target);
    EXPECT_EQ(doc.bShowCoronal + doc.bShowSagittal, 2);
    EXPECT_EQ((std::vector<int>{panel.viewPos[0], panel.viewPos[1], panel.viewPos[2]}),
              (std::vector<int>{tar.width / 2, tar.height / 2, tar.depth / 2}));
    // The default VOI: a tenth (3 pixels of 32) inside every edge, shown and editable.
    for (const ImageWindowModel& w : windows) {
        EXPECT_EQ((std::vector<int>{int(w.roi.rcBound.left), int(w.roi.rcBound.top),
                                    int(w.roi.rcBound.right), int(w.roi.rcBound.bottom)}),
                  (std::vector<int>{3, 3, 29, 29}))
            << w.iViewType;
        EXPECT_EQ(w.roi.iSign, 1);
        EXPECT_EQ(w.roi.bEditable, 1);
    }
    // Images are numbered 0 target, 1 reference, 2 fused, as in the list of kinds further down, so
    // a fresh load shows the fusion.
    EXPECT_EQ(panel.iShownImage, 2);
    EXPECT_EQ(panel.lastShown.shown, 2);
    EXPECT_STREQ(panel.lastShown.szTargetSize, "32x32x32");
    EXPECT_EQ(frame.log.back(), "SetFrameTitle(Tarvel - 3D reg: tar_rec <> ref_rec)");
    const std::string status = panel.status->text().toStdString();
    // Either text is a success; which one appears depends on whether the data range had to be
    // adjusted.
    EXPECT_TRUE(status == "Volumes loaded. Ready for registration." ||
                status ==
                    "Volumes loaded. Attention: data range(intensity) adjusted for registration.")
        << status;
    // Pictures are written only when the variable names a folder; an ordinary run skips the whole
    // block.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.resize(420, 760);
        panel.grab().save(QString(out) + "/reg3d_panel_loaded.png");
        // The three windows' pictures of the target, the reference and the fusion.
        const char* kinds[3] = {"target", "reference", "fused"};
        for (int kind = 0; kind < 3; ++kind) {
            ASSERT_TRUE(panel.UpdateViews(kind, 0, 1, 1, 0));
            for (int w = 0; w < 3; ++w) {
                const CDib& dib = windows[w].dib;
                const SIZE size = dib.GetDimensions(false);
                const bool rgb = dib.GetHeader()->biBitCount == 24;
                // QImage wraps the window's own pixels without copying them, so the DIB must
                // outlive it. The row length is passed because DIB rows are padded to four bytes.
                QImage picture(dib.GetBits(), size.cx, size.cy, int(dib.GetBytesPerLine()),
                               rgb ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
                // DIB rows are stored bottom-up; mirroring turns the picture upright and makes a
                // copy.
                picture.mirrored()
                    .scaled(size.cx * 4, size.cy * 4)
                    .save(QString("%1/reg3d_%2_view%3.png").arg(out, kinds[kind]).arg(w));
            }
        }
    }
}

TEST_F(Reg3DPanelTest, TheMainViewDrawsTheDefaultVoiAsAHollowRectangle) {
    CImageWinEx transaxial;
    transaxial.resize(240, 240);
    frame.view.windows[ImageWindowId::Transaxial] = &transaxial;
    // The document clears its windows once more when the test ends, after this one is gone.
    struct GiveBack {
        tq::test::RecordingFrame& frame;
        ImageWindowModel* window;
        // The guard is declared after the widget and so destroyed before it. The frame therefore
        // gets its old window back while the widget still exists, also when an ASSERT leaves the
        // test early.
        ~GiveBack() { frame.view.windows[ImageWindowId::Transaxial] = window; }
    } giveBack{frame, &windows[0]};
    LoadByButton(Series("tar_rec", 20, 20, 10.0f, FixtureFormat::Tif16),
                 Series("ref_rec", 20, 20, 10.0f, FixtureFormat::Tif16));
    EXPECT_EQ(transaxial.roi.nShape, 1);
    ASSERT_EQ(transaxial.roi.iSign, 1);
    const QImage shown = transaxial.grab().toImage();
    // Hiding the VOI is the only change between the two grabs, so every differing pixel belongs to
    // the box.
    panel.voiCombo->setCurrentIndex(1);  // "Hide VOI"
    ASSERT_EQ(transaxial.roi.iSign, -1);
    const QImage hidden = transaxial.grab().toImage();

    // What the box adds lies on its outline: 2 of 20 pixels inside every edge of the picture.
    RECT image;
    ASSERT_TRUE(transaxial.GetImageRect(&image));
    // Screen pixels per image pixel. If the picture filled all 240 pixels the scale would be 12
    // and the box would run from 24 to 216.
    const double scale = double(image.right - image.left) / 20;
    const QRect box(QPoint(image.left + int(2 * scale), image.top + int(2 * scale)),
                    QPoint(image.left + int(18 * scale), image.top + int(18 * scale)));
    QRect changed;
    // Uniting single pixels gives the smallest rectangle around everything that differs.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != hidden.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    constexpr int handle = 4;  // the corner handles reach a little beyond the outline
    for (auto [got, want] : {std::pair{changed.left(), box.left()},
                             {changed.top(), box.top()},
                             {changed.right(), box.right()},
                             {changed.bottom(), box.bottom()}})
        EXPECT_NEAR(got, want, handle);
    // The outline itself, between the handles, and nothing inside.
    const auto differs = [&](QPoint p) { return shown.pixel(p) != hidden.pixel(p); };
    const int quarter = box.top() + box.height() / 4;
    // Scaling truncates to whole pixels, so the line may fall on the computed column or on its
    // inner neighbour.
    EXPECT_TRUE(differs({box.left(), quarter}) || differs({box.left() + 1, quarter}));
    EXPECT_TRUE(differs({box.right(), quarter}) || differs({box.right() - 1, quarter}));
    EXPECT_FALSE(differs(box.center() + QPoint(box.width() / 4, box.height() / 4)));
}

TEST_F(Reg3DPanelTest, TheIdentityQuestionComesOnlyWithEqualDigitCounts) {
    const std::string series = Series("same_rec", 16, 8, 10.0f, FixtureFormat::Tif16);
    Choose(1, series);
    Choose(0, series);
    user.AnswerMessageBox(IDNO);
    const size_t before = user.shown().size();
    panel.OnLoad();
    // Counting the boxes proves that exactly one came up; the text alone would not show a second.
    ASSERT_EQ(user.shown().size(), before + 1);
    EXPECT_EQ(Text(user.shown().back()),
              "Target dataset and reference dataset seem to be identical. \nContinue anyway? ");
    // A No leaves nothing loaded, keeps Load and the flips usable and puts the plain title back.
    EXPECT_EQ(panel.bLoaded, 0);
    EXPECT_TRUE(panel.loadButton->isEnabled());
    EXPECT_TRUE(panel.flipX->isEnabled());
    EXPECT_EQ(frame.log.back(), "SetFrameTitle(Tarvel - 3D registration)");

    // The same folder and prefix with eight digits is another dataset: no question.
    DatasetFixture eight;
    eight.folder = folder.file("data");
    eight.prefix = "same_rec";
    eight.format = FixtureFormat::Tif16;
    eight.width = eight.height = 16;
    eight.indexLength = 8;
    eight.scanLog = true;
    const std::string longer = WriteDataset(eight).front();
    // Only the reference is replaced; the target is still the series with the shorter index.
    Choose(1, longer);
    const size_t asked = user.shown().size();
    panel.OnLoad();
    EXPECT_EQ(user.shown().size(), asked);
    EXPECT_EQ(panel.bLoaded, 1) << panel.status->text().toStdString();
}

TEST_F(Reg3DPanelTest, AFailedSetUpOpensLoadAndBothFlipsAgain) {
    const std::string target = Series("tar_rec", 16, 8, 10.0f, FixtureFormat::Tif16);
    const std::string reference = Series("ref_rec", 16, 8, 10.0f, FixtureFormat::Tif16);
    Choose(1, reference);
    Choose(0, target);
    // The reference's files go before "Load" reads them.
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("data")))
        if (entry.path().filename().string().rfind("ref_rec", 0) == 0 &&
            entry.path().extension() == ".tif")
            std::filesystem::remove(entry.path());
    user.AnswerMessageBox(IDOK);
    const size_t before = user.shown().size();
    panel.OnLoad();
    // The failure is gathered into a single box: a general heading first, then the cause found
    // further down. Only these two parts are compared, as other details may stand between them.
    ASSERT_EQ(user.shown().size(), before + 1);
    EXPECT_EQ(Text(user.shown().back()).rfind("Failed load images to main display: \n", 0), 0u)
        << Text(user.shown().back());
    EXPECT_NE(Text(user.shown().back()).find("Failed to load for preview.\n"), std::string::npos);
    EXPECT_EQ(panel.status->text().toStdString(), "! Failed loading.");
    EXPECT_EQ(panel.bLoaded, 0);
    EXPECT_TRUE(panel.loadButton->isEnabled());
    EXPECT_TRUE(panel.flipX->isEnabled());
    EXPECT_TRUE(panel.flipY->isEnabled());
    // The failing path must also clear the busy mark, just as a finished load does.
    EXPECT_EQ(doc.bBusy.load(), 0);
}
