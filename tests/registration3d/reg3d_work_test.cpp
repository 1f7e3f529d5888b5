// The loaded pair at work: "Register all" and its VOI checks, the drags of the main view, the
// step buttons, typed parameters, "Reset", "Reload", "Keep", the range buttons, the colour
// scale, the histogram, the blending slider, "Options ..." and "Data info ...".
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "core/window_messages.h"
#include "display/CCurveWin.h"
#include "registration2d/CRegDataInfoDlg.h"
#include "registration2d/CRegOptionDlg.h"
#include "registration3d/engine/co_registration.h"
#include "tests/registration3d/reg3d_fixture.h"
#include "tools/phantom.h"

namespace {

std::string Text(const ScriptedUser::Shown& shown) { return shown.text.toStdString(); }
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

constexpr float kDegree = 3.14159265f / 180.0f;

// The pose's axes from its Euler angles.
RegPose PoseOf(const RigidTransParams& p) {
    RegPose pose;
    pose.SetEulerAngles(p.angle[0], p.angle[1], p.angle[2]);
    return pose;
}

void ExpectAxis(const vec3& axis, float x, float y, float z, const char* what) {
    EXPECT_NEAR(axis.x, x, 1e-4) << what;
    EXPECT_NEAR(axis.y, y, 1e-4) << what;
    EXPECT_NEAR(axis.z, z, 1e-4) << what;
}

class Reg3DWorkTest : public Reg3DPanelTest {
protected:
    // A 32-voxel target of 10 um and reference of 20 um; with a preview budget of 26 the
    // previews take every second common pixel.
    void LoadCoarsePair() {
        doc.iRegPreviewDim = 26;
        LoadByButton(Series("tar_rec", 32, 32, 10.0f, FixtureFormat::Tif16),
                     Series("ref_rec", 32, 32, 20.0f, FixtureFormat::Tif16));
        ASSERT_FLOAT_EQ(panel.PreviewToCommonRatio(0), 2.0f);
    }
    void LoadEqualPair() {
        LoadByButton(Series("tar_rec", 32, 32, 10.0f, FixtureFormat::Tif16),
                     Series("ref_rec", 32, 32, 10.0f, FixtureFormat::Tif16));
    }
    // A 32-slice 32 x 32 16-bit series of 10 um of the phantom moved `dx` voxels along x, with
    // its scan log; the first file's path.
    std::string MovedPhantom(const std::string& prefix, float dx) {
        constexpr int n = 32;
        std::vector<PhantomShape> shapes = DefaultPhantom(n, n, n);
        for (PhantomShape& shape : shapes) shape.x += dx;
        DatasetFixture f;
        f.folder = folder.file("data");
        f.prefix = prefix;
        f.format = FixtureFormat::Tif16;
        std::filesystem::create_directories(f.folder);
        std::vector<uint16_t> picture(size_t(n) * n);
        for (int z = 0; z < n; ++z) {
            RenderCrossSection(shapes, n, n, float(z), picture.data());
            WriteFixtureImage(FixtureImagePath(f, z), f.format, picture.data(), n, n, 10.0f, 0, 0);
        }
        WriteFixtureScanLog(f.folder + "/" + prefix + ".log", 1.0f, 10.0f, n, n, false);
        return FixtureImagePath(f, 0);
    }
};

}  // namespace

TEST_F(Reg3DWorkTest, RegisterAllChecksTheVoiAsTheStrategyNeedsIt) {
    LoadEqualPair();
    const size_t before = user.shown().size();
    // Pseudo-3D refuses a VOI hidden on the sagittal view.
    panel.iStrategy = 0;
    windows[2].roi.iSign = -1;
    user.AnswerMessageBox(IDOK);
    panel.registerAllButton->click();
    ASSERT_EQ(user.shown().size(), before + 1);
    EXPECT_EQ(FirstLine(Text(user.shown().back())), "VOI is not visible on view:   SAG(Z-Y)");
    EXPECT_EQ(doc.bBusy.load(), 0);
    EXPECT_EQ(panel.bBusy.load(), 0);

    // True 3D runs with it (shifts only: the angles are frozen).
    panel.iStrategy = 1;
    panel.fRotationRange3D = 0;
    panel.OnRegisterAll();
    EXPECT_EQ(user.shown().size(), before + 1);
    EXPECT_EQ(panel.status->text().toStdString().rfind("True 3D registration: ", 0), 0u)
        << panel.status->text().toStdString();
    EXPECT_FLOAT_EQ(panel.pose.angle[0] + panel.pose.angle[1] + panel.pose.angle[2], 0);
    EXPECT_EQ(panel.iShownImage, 2);

    // A box past the transaxial right edge is refused by both.
    windows[2].roi.iSign = 1;
    windows[0].roi.rcBound.right = windows[0].roi.szImage.cx + 1;
    for (int strategy : {0, 1}) {
        panel.iStrategy = strategy;
        user.AnswerMessageBox(IDOK);
        panel.OnRegisterAll();
        EXPECT_EQ(Text(user.shown().back()),
                  "One or more edges of the VOI are beyond the display box.\nFor registration, "
                  "please make sure that the VOI stays inside.");
    }
}

TEST_F(Reg3DWorkTest, PseudoThreeDBringsAShiftedTargetBack) {
    LoadEqualPair();
    panel.pose.shift[0] = 2;
    panel.pose.shift[2] = -1.5f;
    panel.OnParameterChanged();
    panel.iStrategy = 0;
    panel.OnRegisterAll();
    EXPECT_EQ(panel.status->text().toStdString(), "Pseudo-3D registration: done ");
    EXPECT_NEAR(panel.pose.shift[0], 0, 0.3);
    EXPECT_NEAR(panel.pose.shift[2], 0, 0.3);
    EXPECT_EQ(doc.bBusy.load(), 0);
    EXPECT_EQ(panel.bBusy.load(), 0);
}

TEST_F(Reg3DWorkTest, StoppedAndFailedTrueThreeDRunsShowNoBox) {
    LoadEqualPair();
    panel.iStrategy = 1;
    // The person has pressed Stop before the search starts.
    panel.iStopFlag.exchange(2);
    RigidTransParams before = panel.pose;
    const size_t asked = user.shown().size();
    EXPECT_EQ(panel.RegisterTrue3D(nullptr), 1);
    EXPECT_EQ(user.shown().size(), asked);
    EXPECT_FLOAT_EQ(panel.pose.shift[0], before.shift[0]);
    EXPECT_EQ(doc.bBusy.load(), 0);

    // Nothing to search (every parameter frozen): the run fails, said on the status line only.
    panel.iStopFlag.exchange(0);
    panel.SetStatus("True 3D registration: an earlier success. ");
    panel.fShiftRange = 0.05f;
    panel.fRotationRange3D = 0;
    EXPECT_EQ(panel.RegisterTrue3D(nullptr), 1);
    EXPECT_EQ(user.shown().size(), asked);
    EXPECT_EQ(panel.status->text().toStdString(), "True 3D registration: failed. ");
}

TEST_F(Reg3DWorkTest, OneViewRunRegistersTheViewsPicturesAndMovesThePoseInItsPlane) {
    LoadEqualPair();
    // Identical sides: the 2D search finds nothing to move.
    panel.OnRegisterTra();
    EXPECT_EQ(panel.status->text().toStdString(), "X-Y view(TRA) registration: no change. ");
    EXPECT_EQ(panel.bBusy.load(), 0);
    EXPECT_EQ(doc.bBusy.load(), 0);

    // The target moved two pixels right: the transaxial run brings it back in x only.
    panel.pose.shift[0] = 2;
    panel.OnParameterChanged();
    float cost = -1;
    EXPECT_EQ(panel.RegisterView(0, &cost, nullptr), 0);
    EXPECT_NEAR(panel.pose.shift[0], 0, 0.3);
    EXPECT_NEAR(panel.pose.shift[2], 0, 1e-6);
    EXPECT_GE(cost, 0);
    EXPECT_EQ(panel.status->text().toStdString().rfind("X-Y view(TRA) registration: ", 0), 0u);

    // A view whose VOI box is hidden fails with the box titled "Attention!".
    windows[1].roi.iSign = -1;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(panel.RegisterView(1, nullptr, nullptr), 1);
    EXPECT_EQ(Text(user.shown().back()), "The registration has failed. ");
    EXPECT_EQ(user.shown().back().caption.toStdString(), "Attention!");
}

TEST_F(Reg3DWorkTest, AFourChannelTargetIsRegisteredByItsFourthChannel) {
    // Channels 1 to 3 show the phantom 6 voxels further right than the reference does; channel
    // 4 shows it where the reference does.
    for (int bin = 0; bin < 4; ++bin)
        MovedPhantom("tar~#0" + std::to_string(bin) + "04~", bin < 3 ? 6.0f : 0.0f);
    LoadByButton(folder.file("data/tar~#0004~0000.tif"), MovedPhantom("ref_rec", 0));
    ASSERT_EQ(panel.TargetCount(), 4);
    panel.pose.shift[0] = 2;
    panel.OnParameterChanged();
    EXPECT_EQ(panel.RegisterView(0, nullptr, nullptr), 0);
    EXPECT_NEAR(panel.pose.shift[0], 0, 0.3);
    EXPECT_NEAR(panel.pose.shift[1], 0, 0.3);
}

TEST_F(Reg3DWorkTest, DragsAndStepsMoveThePoseInCommonPixelsAboutEachViewsNormal) {
    LoadCoarsePair();
    // A transaxial drag of one preview pixel is two common pixels.
    panel.ApplyManualTransform(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(panel.pose.shift[0], 2);
    EXPECT_EQ(panel.status->text().toStdString(),
              "Shift by (2.000, 0.000) pixel and rotate by 0.000 deg in X-Y(TRA) view");
    EXPECT_EQ(panel.paramEdit[0]->text().toStdString(), "2.000");
    EXPECT_EQ(panel.bTargetViewsStale, 0);  // retrieved again

    // 10 degrees in the transaxial view turn -10 about z; in the coronal view +10 about y.
    panel.OnReset();
    panel.ApplyManualTransform(0, 10, 0, 0);
    ExpectAxis(PoseOf(panel.pose).axis0, std::cos(10 * kDegree), -std::sin(10 * kDegree), 0, "TRA");
    panel.OnReset();
    panel.ApplyManualTransform(1, 10, 0, 0);
    ExpectAxis(PoseOf(panel.pose).axis2, std::sin(10 * kDegree), 0, std::cos(10 * kDegree), "COR");

    // Steps: 0.5 preview pixels are one common pixel; SAG "V" moves y with the TRA text and
    // SAG "<" moves z.
    panel.OnReset();
    panel.fShiftStep = 0.5f;
    panel.stepButton[10]->click();  // TRA ">"
    EXPECT_FLOAT_EQ(panel.pose.shift[0], 1.0f);
    panel.stepButton[15]->click();  // SAG "V"
    EXPECT_FLOAT_EQ(panel.pose.shift[1], -1.0f);
    EXPECT_EQ(panel.status->text().toStdString(), "Shift down by 0.500 pixel in X-Y(TRA) view");
    panel.stepButton[17]->click();  // SAG "<"
    EXPECT_FLOAT_EQ(panel.pose.shift[2], -1.0f);

    // Turning left subtracts about z in TRA and adds about y (COR) and x (SAG).
    panel.fRotationStep = 10;
    struct Turn {
        int button;
        int axis;  // the pose axis that shows the turn
        vec3 expected;
        const char* what;
    };
    const float c = std::cos(10 * kDegree), s = std::sin(10 * kDegree);
    const Turn turns[] = {{8, 0, vec3(c, -s, 0), "TRA R2L"},
                          {2, 2, vec3(s, 0, c), "COR R2L"},
                          {14, 2, vec3(0, -s, c), "SAG R2L"},
                          {13, 2, vec3(0, s, c), "SAG R2R"}};
    for (const Turn& t : turns) {
        panel.OnReset();
        panel.stepButton[t.button]->click();
        const RegPose p = PoseOf(panel.pose);
        const vec3 axes[3] = {p.axis0, p.axis1, p.axis2};
        ExpectAxis(axes[t.axis], t.expected.x, t.expected.y, t.expected.z, t.what);
    }
    EXPECT_EQ(panel.status->text().toStdString(),
              "Rotate to the right by 10.000deg in Z-Y(sag) view");
}

TEST_F(Reg3DWorkTest, TypedParametersAndResetKeepTheFlips) {
    LoadEqualPair();  // shifts below 32 common pixels are taken
    struct Typed {
        int box;
        const char* text;
        float stored;
    };
    const Typed typed[] = {{3, "-90", 270}, {3, "360", 0}, {4, "720", 0},      {5, "45.5", 45.5f},
                           {0, "10", 10},   {0, "64", 10}, {2, "-3.5", -3.5f}, {1, "", 0}};
    for (const Typed& t : typed) {
        panel.paramEdit[t.box]->setText(QString::fromLatin1(t.text));
        const float stored = t.box < 3 ? panel.pose.shift[t.box] : panel.pose.angle[t.box - 3];
        EXPECT_FLOAT_EQ(stored, t.stored) << t.box << " " << t.text;
    }
    panel.bFlipX = 1;
    panel.resetButton->click();
    EXPECT_EQ(panel.status->text().toStdString(), "Registration parameters are reset.");
    EXPECT_FLOAT_EQ(panel.pose.shift[0], 0);
    EXPECT_FLOAT_EQ(panel.pose.angle[0], 0);
    EXPECT_EQ(panel.bFlipX, 1);
}

TEST_F(Reg3DWorkTest, ReloadWarnsAboutOtherFlipsAndKeepsThePanels) {
    LoadEqualPair();
    panel.reloadButton->click();
    EXPECT_EQ(panel.status->text().toStdString(),
              "No registration parameters found in the  log file.");
    RigidTransParams kept;
    kept.shift[0] = 30;  // micrometres: 3 common pixels of 10 um
    kept.angle[2] = 12;
    ASSERT_TRUE(WriteCoRegistration(LogOf("tar_rec"), panel.strReferenceName[0], kept, 1, 0));
    user.AnswerMessageBox(IDNO);
    panel.OnReload();
    EXPECT_EQ(Text(user.shown().back()),
              "Flip option in the log file does not match current setting!\n  Target image was "
              "previously flipped in X. \nDo you still want to load the parameters?");
    EXPECT_FLOAT_EQ(panel.pose.shift[0], 0);
    user.AnswerMessageBox(IDYES);
    panel.OnReload();
    EXPECT_NEAR(panel.pose.shift[0], 3, 1e-4);
    EXPECT_FLOAT_EQ(panel.pose.angle[2], 12);
    EXPECT_EQ(panel.bFlipX, 0);
    EXPECT_EQ(panel.status->text().toStdString(),
              "Registration parameters loaded from the log file.");
}

TEST_F(Reg3DWorkTest, KeepAsksWithTheFlexibleOptionOnly) {
    LoadEqualPair();
    panel.pose.shift[0] = 2;
    panel.iKeepLoadOption = 2;
    user.AnswerMessageBox(IDCANCEL);
    panel.keepButton->click();
    EXPECT_EQ(FirstLine(Text(user.shown().back())),
              "By default, transform parammeters (target log) and VOI (reference log) will be "
              "recorded in corresponding log files.");
    RigidTransParams read;
    int fx = 0, fy = 0;
    EXPECT_FALSE(ReadCoRegistration(read, fx, fy, LogOf("tar_rec"), nullptr, nullptr, 4));
    user.AnswerMessageBox(IDYES);
    panel.keepButton->click();
    ASSERT_TRUE(ReadCoRegistration(read, fx, fy, LogOf("tar_rec"), nullptr, nullptr, 4));
    EXPECT_NEAR(read.shift[0], 20, 1e-3);  // micrometres
    const size_t asked = user.shown().size();
    panel.iKeepLoadOption = 0;  // transform only, no question
    panel.pose.shift[0] = 1;
    panel.keepButton->click();
    EXPECT_EQ(user.shown().size(), asked);
    ASSERT_TRUE(ReadCoRegistration(read, fx, fy, LogOf("tar_rec"), nullptr, nullptr, 4));
    EXPECT_NEAR(read.shift[0], 10, 1e-3);
}

TEST_F(Reg3DWorkTest, RangesColourScaleHistogramAndBlending) {
    LoadEqualPair();
    Img3DRecord& tar = *panel.pImg3D[0];
    Img3DRecord& ref = *panel.pImg3D[8];
    tar.dataHigh = 40000;
    ref.dataHigh = 30000;
    // "Auto range" with the fused image asks OK/Cancel and adjusts every channel.
    panel.iShownImage = 2;
    user.AnswerMessageBox(IDOK);
    panel.OnAutoRange();
    EXPECT_EQ(user.shown().back().type & 0xF, uint32_t(MB_OKCANCEL));
    EXPECT_EQ(tar.displayHigh, 40000);
    EXPECT_EQ(ref.displayHigh, 30000);
    EXPECT_EQ(panel.status->text().toStdString(),
              "Data ranges of all images are automatically adjusted.");
    // With one side shown the question has three answers; No is that channel only.
    panel.UpdateControls(0, 0, nullptr);
    user.AnswerMessageBox(IDNO);
    panel.OnResetRange();
    EXPECT_EQ(user.shown().back().type & 0xF, uint32_t(MB_YESNOCANCEL));
    EXPECT_EQ(tar.displayHigh, 65535);
    EXPECT_EQ(ref.displayHigh, 30000);

    // Upper 256 keeps the range but takes scheme and gamma.
    tar.scaleLower = 10;
    tar.scaleUpper = 200;
    panel.OnUpdateColorScale(WPARAM((5 + 2) * 1000 + 20), LPARAM(70 * 65536 + 256));
    EXPECT_EQ(tar.scheme, 5);
    EXPECT_EQ(tar.gamma, 70);
    EXPECT_EQ(tar.scaleLower, 10);
    EXPECT_EQ(tar.scaleUpper, 200);

    // A histogram selection on 16 bits gives multiples of 256.
    panel.UpdateControls(0, 0, nullptr);
    panel.OnHistogramRange(WPARAM(12345678), LPARAM(87654321));
    EXPECT_EQ(tar.displayLow % 256, 0);
    EXPECT_EQ(tar.displayHigh % 256, 0);
    EXPECT_GT(tar.displayHigh, tar.displayLow);

    // The contrast prompt asks again for low = high and for high = 256.
    ScriptedUser::PromptAnswer same, above, good;
    same.values[0] = same.values[1] = QStringLiteral("10");
    above.values[0] = QStringLiteral("0");
    above.values[1] = QStringLiteral("256");
    good.values[0] = QStringLiteral("20");
    good.values[1] = QStringLiteral("180");
    user.AnswerPrompt(same).AnswerPrompt(above).AnswerPrompt(good);
    panel.OnChangeColorScale(1, 0);
    EXPECT_EQ(tar.scaleLower, 20);
    EXPECT_EQ(tar.scaleUpper, 180);

    // The slider with the target shown changes the share only.
    const QString label = panel.targetShare->text();
    panel.blendSlider->setValue(30);
    EXPECT_EQ(panel.iBlendPercent, 30);
    EXPECT_EQ(panel.targetShare->text(), label);
    ASSERT_TRUE(panel.UpdateViews(2, 0, 0, 1, 0));
    panel.blendSlider->setValue(70);
    EXPECT_EQ(panel.targetShare->text().toStdString(), "  T \n70%");
}

TEST_F(Reg3DWorkTest, CancellingTheResolutionQuestionPutsTheBoxBack) {
    LoadByButton(Series("tar_rec", 16, 8, 10.0f, FixtureFormat::Tif16),
                 Series("ref_rec", 16, 8, 20.0f, FixtureFormat::Tif16));
    ASSERT_TRUE(panel.useTargetResolution->isEnabled());
    user.AnswerMessageBox(IDCANCEL);
    panel.useTargetResolution->click();
    EXPECT_EQ(FirstLine(Text(user.shown().back())),
              "Use target resolution as the common pixel size (10.000um) instead of 20.000um in "
              "reference image. ");
    EXPECT_FALSE(panel.useTargetResolution->isChecked());
    EXPECT_EQ(panel.bUseTargetResolution, 0);
    EXPECT_EQ(panel.bLoaded, 1);

    // OK loads again on the target's grid.
    user.AnswerMessageBox(IDOK);
    panel.useTargetResolution->click();
    EXPECT_EQ(panel.bLoaded, 1);
    EXPECT_NEAR(panel.pCommonPixel->pixelSizeX, 0.01f, 1e-6);
}

TEST_F(Reg3DWorkTest, OptionsReachTheDocumentAndDataInfoReloadsWithANewPixelSize) {
    LoadEqualPair();
    user.AnswerDialog([](QDialog& d) {
        auto& dialog = static_cast<CRegOptionDlg&>(d);
        dialog.strategyCombo->setCurrentIndex(1);
        dialog.shiftStepEdit->setText(QStringLiteral("2"));
        dialog.rotationStepEdit->setText(QStringLiteral("3"));
        dialog.accept();
        return int(dialog.result());
    });
    panel.optionsButton->click();
    EXPECT_EQ(doc.iRegStrategy3D, 1);
    EXPECT_EQ(panel.iStrategy, 1);
    EXPECT_FLOAT_EQ(doc.fShiftStep, 2);
    EXPECT_FLOAT_EQ(doc.fRotationStep, 3);
    EXPECT_FLOAT_EQ(windows[0].fMaxRotationStep, 3);

    // "Modify..." gives the reference 20 um: both sides load again with it.
    ScriptedUser::PromptAnswer sizes;
    sizes.values[0] = QStringLiteral("20");
    sizes.values[1] = QStringLiteral("10");
    user.AnswerDialog([](QDialog& d) {
            static_cast<CRegDataInfoDlg&>(d).OnModify();
            return int(d.result());
        })
        .AnswerPrompt(sizes)
        .AnswerMessageBox(IDOK);
    panel.dataInfoButton->click();
    EXPECT_EQ(panel.bLoaded, 1) << panel.status->text().toStdString();
    EXPECT_NEAR(panel.pReferenceDscp->pixelSizeX, 0.02f, 1e-6);
    EXPECT_NEAR(panel.pImg3D[8]->pixelSizeX, 0.02f, 1e-6);
    EXPECT_EQ(user.pending(), 0u);
}
