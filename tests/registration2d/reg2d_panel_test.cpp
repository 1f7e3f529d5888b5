// The 2D registration panel over a real document and files written by the fixture library:
// choosing, loading, the title, the pixel-size question, failures, the search and saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/CRegDataInfoDlg.h"
#include "registration2d/CRegOptionDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// A smooth picture of value ramps and a bright block, 16-bit, bottom-up rows.
std::vector<uint16_t> Picture(int w, int h) {
    // The pattern stays within 16 bits: the ramp is below 50000 and the block adds 12000, so no
    // value exceeds 61999. At the sizes used here the ramp does not wrap either; at 40 by 30 its
    // last pixel is 39 * 900 + 29 * 500 = 49600.
    std::vector<uint16_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = uint16_t((x * 900 + y * 500) % 50000 +
                                            (x > w / 3 && x < w / 2 && y > h / 4 ? 12000 : 0));
    return p;
}

// Wires a panel to a document, a recording frame and one image window, with a scripted user
// standing in for the person at the dialogs. Answers are queued before the call that opens the
// dialog, because that call does not return until the dialog is done. A test that checks pending()
// for zero proves that each queued answer was really asked for.
class Reg2DPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame and the document hold plain pointers to sibling members, so this wiring has to
        // be in place before a test loads anything.
        frame.view.windows[ImageWindowId::TwoD] = &window;
        frame.registration2DPanel = &panel;
        doc.SetFrame(&frame);
    }
    // Members are destroyed in reverse order, so the panel goes before the frame. Clearing the
    // pointer here keeps the frame from holding the address of a dead panel.
    void TearDown() override { frame.registration2DPanel = nullptr; }

    // Writes the standard picture into the temporary folder and returns the full path, which tests
    // later compare with the path the panel keeps. The pixel size is in micrometres, while the
    // panel's images hold it in millimetres: 20 here is read back as 0.020.
    std::string Write(const std::string& name, FixtureFormat format, int w, int h, float um) {
        const std::string path = folder.file(name);
        const std::vector<uint16_t> p = Picture(w, h);
        WriteFixtureImage(path, format, p.data(), w, h, um, 0, 0);
        return path;
    }

    // Both rows chosen through the file chooser, then "Load".
    void Choose(const std::string& targetPath, const std::string& referencePath) {
        // Row 0 of the list is the reference and row 1 the target, the reverse of the parameter
        // order. Each answer is queued just before its own double click, so the two paths cannot
        // be swapped.
        user.AnswerOpenFile(QString::fromStdString(referencePath));
        panel.OnListDoubleClick(0);
        user.AnswerOpenFile(QString::fromStdString(targetPath));
        panel.OnListDoubleClick(1);
    }
    // For pairs that load without a question. A test that expects a message or a prompt calls
    // Choose, queues the answers and then calls OnLoad itself.
    void ChooseAndLoad(const std::string& targetPath, const std::string& referencePath) {
        Choose(targetPath, referencePath);
        panel.OnLoad();
    }

    // A TIFF without a resolution, written by PIL.
    std::string WritePlainPng(const std::string& name) {
        const std::string path = folder.file(name);
        // PIL picks the file format from the extension of the name, so passing "a.tif" gives a
        // TIFF. The pixel data is 240 * 2 = 480 bytes, exactly one byte for each of the 24 * 20
        // pixels.
        tq::test::RunPython(
            "import sys\nfrom PIL import Image\n"
            "Image.frombytes('L', (24, 20), bytes(range(240)) * 2).save(sys.argv[1])\n",
            {path});
        return path;
    }

    // Searches the frame's log from the newest entry back, since a title may be set more than
    // once. The rfind call with position 0 is a prefix test. The result is empty if no title was
    // ever set.
    std::string LastTitle() const {
        for (auto it = frame.log.rbegin(); it != frame.log.rend(); ++it)
            if (it->rfind("SetFrameTitle", 0) == 0) return *it;
        return {};
    }

    // The order of these members matters: the panel is built last because it takes the addresses
    // of the document and the frame, and it is destroyed first. The folder outlives everything
    // that may still use its files.
    tq::test::TempDir folder;
    ScriptedUser user;
    tq::test::RecordingFrame frame;
    ImageWindowModel window;
    CTarvelDoc doc;
    C2DRegDlg panel{&doc, &frame};
};

TEST_F(Reg2DPanelTest, ChosenPairLoadsOntoTheGridAndNamesTheTitle) {
    std::string title;
    // Before anything is loaded, GetTitle returns 0 and leaves the string empty; after the load
    // the same call returns 1.
    EXPECT_EQ(panel.GetTitle(title, 1), 0);
    EXPECT_TRUE(title.empty());
    const std::string a = Write("a.tif", FixtureFormat::Tif16, 40, 30, 20.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 40, 30, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    EXPECT_EQ(user.pending(), 0u);
    // Larger target pixels: the grid keeps the reference's pixel and grows to hold the target.
    EXPECT_EQ(panel.grid.width, 80);
    EXPECT_EQ(panel.grid.height, 60);
    EXPECT_NEAR(panel.grid.pixelSizeX, 0.010f, 1e-6f);
    EXPECT_EQ(panel.target.bytesPerPixel, 2);
    EXPECT_EQ(panel.target.windowHigh, 65535);
    EXPECT_EQ(doc.iViewMode, kViewRegistration2D);
    EXPECT_EQ(doc.bFitToScreen, 1);
    // The display bitmap has the size of the grid, not that of either source image.
    EXPECT_EQ(window.dib.GetDimensions(false).cx, 80);
    EXPECT_EQ(window.roi.iSign, 1);
    const RECT roi = window.roi.rcBound;
    // The region of interest is inset from the grid's edges: its left side is at a tenth of the
    // width, 80 / 10 = 8, and its bottom at nine tenths of the height, 60 * 9 / 10 = 54.
    EXPECT_EQ(roi.left, 8);
    EXPECT_EQ(roi.bottom, 54);
    EXPECT_EQ(panel.GetTitle(title, 1), 1);
    EXPECT_EQ(title, "2D reg: a.tif <> b.bmp");
    EXPECT_EQ(LastTitle(), "SetFrameTitle(Tarvel - 2D reg: a.tif <> b.bmp)");
    // With the chosen pair loaded there is nothing left to load, so the button is off until the
    // choice changes.
    EXPECT_FALSE(panel.loadButton->isEnabled());
    // The list names each loaded image's window as soon as the load is done.
    EXPECT_EQ(panel.list->topLevelItem(1)->text(1).toStdString(), "[0, 65535]");
    EXPECT_EQ(panel.list->topLevelItem(0)->text(1).toStdString(), "[0, 255]");
    EXPECT_EQ(panel.list->topLevelItem(0)->text(2).toStdString(), "b.bmp");

    // The same file in another case changes nothing.
    user.AnswerOpenFile(QString::fromStdString(folder.file("B.BMP")));
    panel.OnListDoubleClick(0);
    EXPECT_EQ(panel.bReady, 1);
    EXPECT_EQ(panel.strReferencePath, b);
}

TEST_F(Reg2DPanelTest, ColourTargetHasNoPaletteAndAFirstByteHistogram) {
    const std::string a = Write("a.bmp", FixtureFormat::Bmp24, 24, 20, 10.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    EXPECT_EQ(panel.target.bytesPerPixel, 3);
    EXPECT_TRUE(panel.target.palette.empty());
    std::vector<float> expected(256, 0.0f);
    // Samples are packed three bytes to a pixel, so a step of 3 visits the first byte of each
    // pixel. The counts are small whole numbers, which floats hold exactly, so the vectors can be
    // compared for equality.
    for (size_t k = 0; k < panel.target.samples.size(); k += 3) expected[panel.target.samples[k]]++;
    EXPECT_EQ(panel.target.histogram, expected);
    EXPECT_EQ(panel.reference.palette.size(), 256u);
}

TEST_F(Reg2DPanelTest, NoDensityAsksAndNoKeepsOneMicron) {
    const std::string a = WritePlainPng("a.tif");
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 24, 20, 1.0f);
    std::ifstream in(a, std::ios::binary);
    // The bytes are kept so that the end of the test can show that answering No leaves the file
    // itself untouched, with no resolution written into it.
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    Choose(a, b);
    // Queued between choosing and loading, because the question about the pixel size comes up
    // during the load.
    user.AnswerMessageBox(IDNO);
    panel.OnLoad();
    ASSERT_EQ(panel.bReady, 1);
    ASSERT_FALSE(user.shown().empty());
    bool asked = false;
    // Looks through everything shown rather than at the last entry, since the file choosers are
    // recorded too and the test does not depend on where the question falls among them.
    for (const auto& s : user.shown())
        if (s.kind == ScriptedUser::Kind::MessageBox &&
            s.text.startsWith("Target image (a.tif) has invalid pixel size."))
            asked = true;
    EXPECT_TRUE(asked);
    // One micrometre is 0.001 in the millimetres the image stores.
    EXPECT_FLOAT_EQ(panel.target.pixelSizeX, 0.001f);
    std::ifstream again(a, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(Reg2DPanelTest, CancelledPixelSizePromptAbandonsTheLoadSilently) {
    const std::string a = WritePlainPng("a.tif");
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 24, 20, 1.0f);
    Choose(a, b);
    // Yes to the question leads to the prompt for a size, and cancelling that prompt ends the
    // load. The zero pending count below proves that both were reached.
    user.AnswerMessageBox(IDYES);
    user.AnswerPrompt({IDCANCEL, {}, {}});
    panel.OnLoad();
    EXPECT_EQ(panel.bReady, 0);
    EXPECT_EQ(user.pending(), 0u);
    // A cancel is the person's own choice, so the general failure message must not follow it. The
    // pair simply stays not ready.
    for (const auto& s : user.shown())
        EXPECT_FALSE(s.text.startsWith("Failed load images")) << s.text.toStdString();
}

TEST_F(Reg2DPanelTest, TruncatedTiffFailsWithTheReadersText) {
    const std::string a = Write("a.tif", FixtureFormat::Tif16, 40, 30, 10.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 40, 30, 10.0f);
    // Cutting the finished file in half leaves a file that exists and can be chosen but does not
    // hold a whole image, so the failure comes from reading it and not from a missing path.
    std::filesystem::resize_file(a, std::filesystem::file_size(a) / 2);
    Choose(a, b);
    user.AnswerMessageBox(IDOK);
    panel.OnLoad();
    EXPECT_EQ(panel.bReady, 0);
    ASSERT_FALSE(user.shown().empty());
    const auto& box = user.shown().back();
    EXPECT_TRUE(box.text.startsWith("Failed load images to main display: \n"))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Target image is not yet loaded.")) << box.text.toStdString();
    // The reader's own words come first.
    EXPECT_TRUE(box.text.contains("Possible reason: invalid or corrupted file"))
        << box.text.toStdString();
    EXPECT_EQ(box.caption.toStdString(), "Attention!");
}

TEST_F(Reg2DPanelTest, AllSwitchesOffRefusesTheRun) {
    const std::string a = Write("a.bmp", FixtureFormat::Bmp8, 24, 20, 10.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    // With shift, rotation and zoom all fixed the search has no free parameter, so OnRegister has
    // to refuse with a message before it starts.
    panel.bShiftX = panel.bShiftY = panel.bRotation = panel.bZoom = 0;
    user.AnswerMessageBox(IDOK);
    panel.OnRegister();
    ASSERT_FALSE(user.shown().empty());
    EXPECT_EQ(user.shown().back().text.toStdString(),
              "All options are disabled. No matching can be performed.");
}

TEST_F(Reg2DPanelTest, ContrastControlsFollowTheShownImage) {
    const std::string a = Write("a.tif", FixtureFormat::Tif16, 40, 30, 10.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp24, 40, 30, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    std::string ignored;
    // The colour reference has no contrast controls; the 16-bit target has, with its histogram
    // of high bytes on an x axis of sample values.
    panel.DisplayImage(ignored, 1, 0, 0);
    EXPECT_FALSE(panel.colorScale->isVisibleTo(&panel));
    panel.DisplayImage(ignored, 0, 0, 0);
    EXPECT_TRUE(panel.histogram->isVisibleTo(&panel));
    EXPECT_EQ(panel.ColorScale(), panel.colorScale);
    ASSERT_EQ(panel.histogram->curveSet.curves.size(), 1u);
    // Each of the 256 histogram bins covers 256 sample values on a 16-bit image, so the last bin
    // sits at 255 * 256 = 65280.
    EXPECT_EQ(panel.histogram->curveSet.curves[0].x[255], 255.0f * 256);
    EXPECT_EQ(panel.histogram->curveSet.curves[0].y[7], panel.target.histogram[7]);
    // A histogram selection from 10 % to 60 % of the plot's x range snaps to multiples of 256 on
    // a 16-bit image.
    float x0 = 0, x1 = 0;
    ASSERT_EQ(panel.histogram->curveSet.GetRange(&x0, &x1, nullptr, nullptr), 0);
    // The expected ends are worked out from the plot's own range. If that range were 0 to 65280,
    // 10 % would be 6528, or 25.5 steps, which lround takes up to 26 * 256 = 6656, and 60 % would
    // be 39168, exactly 153 steps.
    const int low = int(std::lround((x0 + 0.1 * (x1 - x0)) / 256)) * 256;
    const int high = int(std::lround((x0 + 0.6 * (x1 - x0)) / 256)) * 256;
    // The message carries each end as a fraction of the x range scaled by 100000000, so 10000000
    // is 10 % and 60000000 is 60 %.
    SendRegisteredMessage(&panel, msgCwUpdateMinmax, 10000000, 60000000);
    EXPECT_EQ(panel.target.windowLow, low);
    EXPECT_EQ(panel.target.windowHigh, high);
    EXPECT_EQ(low % 256 + high % 256, 0);
    EXPECT_EQ(panel.list->topLevelItem(1)->text(1).toStdString(),
              "[" + std::to_string(low) + ", " + std::to_string(high) + "]");
    // A selection too narrow to span 256 gives an empty window, which showing the image resets
    // to the whole range; the list follows.
    SendRegisteredMessage(&panel, msgCwUpdateMinmax, 10000000, 10000001);
    EXPECT_EQ(panel.target.windowLow, panel.target.windowHigh);
    panel.DisplayImage(ignored, 0, 0, 0);
    EXPECT_EQ(panel.target.windowHigh, 65535);
    EXPECT_EQ(panel.list->topLevelItem(1)->text(1).toStdString(), "[0, 65535]");
    // Puts a proper window back after the reset, so the colour scale messages below act on an
    // image in an ordinary state.
    SendRegisteredMessage(&panel, msgCwUpdateMinmax, 10000000, 60000000);
    // The colour scale's notice: scheme 3, markers 20..200, gamma 40.
    SendRegisteredMessage(&panel, msgUpdateColorscale, (3 + 2) * 1000 + 20, (40 << 16) | 200);
    EXPECT_EQ(panel.target.colorScheme, 3);
    EXPECT_EQ(panel.target.lowerMarker, 20);
    EXPECT_EQ(panel.target.upperMarker, 200);
    EXPECT_EQ(panel.colorScale->iLower, 20);
    // A manual contrast asks again until low < high within 0..255.
    user.AnswerPrompt({IDOK, {"30", "300"}, {}});
    user.AnswerPrompt({IDOK, {"30", "90"}, {}});
    SendRegisteredMessage(&panel, msgChangeColorscale, 1, 0);
    EXPECT_EQ(user.shown()[user.shown().size() - 1].caption,
              "Adjust manually the display contrast");
    EXPECT_EQ(panel.target.upperMarker, 90);
    // Pictures of the panel in its three display modes are written only when the environment
    // variable names a folder. Nothing here is asserted, so an ordinary run skips the block
    // without losing any check.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.resize(520, 900);
        for (int mode : {0, 1, 2}) {
            panel.DisplayImage(ignored, mode, 0, 0);
            panel.grab().save(QString("%1/reg2d_panel_mode%2.png").arg(out).arg(mode));
        }
    }
}

TEST_F(Reg2DPanelTest, StepButtonsShowTheirPictures) {
    // Each step button carries a picture for rest, one while held down and a grey one while
    // disabled, all compiled into the program, and takes the picture's size.
    for (QToolButton* b : {panel.upButton, panel.downButton, panel.leftButton, panel.rightButton,
                           panel.rotateLeftButton, panel.rotateRightButton, panel.zoomInButton,
                           panel.zoomOutButton}) {
        const QString name = b->text();
        const QImage rest = b->icon().pixmap(32, 32, QIcon::Normal).toImage();
        const QImage off = b->icon().pixmap(32, 32, QIcon::Disabled).toImage();
        ASSERT_FALSE(rest.isNull()) << name.toStdString();
        EXPECT_EQ(b->iconSize(), QSize(32, 32)) << name.toStdString();
        EXPECT_NE(rest, off) << name.toStdString();
        // The signals are emitted directly, without mouse events, so only the swap of pictures is
        // exercised. The held picture replaces the normal one in the icon, which is why the same
        // Normal pixmap is read before, during and after the press.
        emit b->pressed();
        EXPECT_NE(b->icon().pixmap(32, 32, QIcon::Normal).toImage(), rest) << name.toStdString();
        emit b->released();
        EXPECT_EQ(b->icon().pixmap(32, 32, QIcon::Normal).toImage(), rest) << name.toStdString();
    }
    EXPECT_EQ(panel.rotateRightButton->objectName(), "1169");
    EXPECT_EQ(panel.zoomOutButton->objectName(), "1187");
}

TEST_F(Reg2DPanelTest, OptionsComeFromThePreferencesAndReturnToPanelAndDocument) {
    // The panel already exists when these are set, so the dialog can only show them if the steps
    // are taken from the document when the options are opened.
    doc.fShiftStep = 2.0f;
    doc.fRotationStep = 0.3f;
    doc.fScalingStep = 0.004f;
    // The callback plays the person inside the open dialog: it checks the fields, edits them,
    // closes the dialog and hands back its result code. It runs during the click below, not here.
    user.AnswerDialog([](QDialog& d) {
        auto& o = static_cast<CRegOptionDlg&>(d);
        EXPECT_FALSE(o.strategyCombo->isEnabled());
        EXPECT_EQ(o.shiftStepEdit->text(), "2.0");
        EXPECT_EQ(o.rotationStepEdit->text(), "0.3");
        // The scaling step is a fraction in the document and a percentage in the dialog: 0.004 is
        // shown as 0.4, and the 0.5 typed below comes back as 0.005.
        EXPECT_EQ(o.scalingStepEdit->text(), "0.4");
        EXPECT_EQ(o.rotationRangeEdit->text(), "45");
        o.shiftStepEdit->setText("1.5");
        o.scalingStepEdit->setText("0.5");
        // Zero is accepted as a range and returned as it is, not replaced by a default.
        o.shiftRangeEdit->setText("0");
        o.scalingRangeEdit->setText("20");
        o.accept();
        return o.result();
    });
    panel.optionsButton->click();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_FLOAT_EQ(panel.fShiftStep, 1.5f);
    EXPECT_FLOAT_EQ(panel.fRotationStep, 0.3f);
    EXPECT_FLOAT_EQ(panel.fScalingStep, 0.005f);
    EXPECT_EQ(panel.fShiftRange, 0.0f);
    EXPECT_EQ(panel.fScalingRange, 20.0f);
    // The steps go back to the document as well as to the panel, so the preferences keep what was
    // typed.
    EXPECT_FLOAT_EQ(doc.fShiftStep, 1.5f);
    EXPECT_FLOAT_EQ(doc.fScalingStep, 0.005f);
    // Cancel returns nothing.
    user.AnswerDialog([](QDialog& d) {
        // The field is changed before the reject, so the unchanged 1.5 below shows that the edit
        // was dropped and not merely that nothing was typed.
        static_cast<CRegOptionDlg&>(d).shiftStepEdit->setText("9");
        d.reject();
        return d.result();
    });
    panel.OnOptions();
    EXPECT_FLOAT_EQ(panel.fShiftStep, 1.5f);
}

TEST_F(Reg2DPanelTest, DataInfoShowsThePairAndANewPixelSizeLoadsAgainWithoutTouchingFiles) {
    const std::string a = Write("a.tif", FixtureFormat::Tif16, 40, 30, 20.0f);
    const std::string b = Write("b.bmp", FixtureFormat::Bmp8, 40, 30, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    // The write time is taken after the load, so that any later change to the reference file by
    // the new pixel size would show.
    const auto before = std::filesystem::last_write_time(b);
    user.AnswerDialog([&](QDialog& d) {
        auto& info = static_cast<CRegDataInfoDlg&>(d);
        auto text = [&](int row, int column) {
            return info.list->topLevelItem(row)->text(column).toStdString();
        };
        EXPECT_EQ(text(0, 2), "a.tif");
        EXPECT_EQ(text(1, 1), "80 x 60");
        EXPECT_EQ(text(2, 2), "20.000 x 20.000");
        EXPECT_EQ(text(2, 3), "10.000 x 10.000");
        // The button leads on to the prompt for a new pixel size, whose answer is queued below.
        // That works because this callback runs only when the data info button is clicked.
        info.modifyButton->click();
        return info.result();
    });
    // The reference's pixels become 20 µm: the pair no longer needs a larger grid.
    user.AnswerPrompt({IDOK, {"20"}, {}});
    panel.dataInfoButton->click();
    EXPECT_EQ(user.pending(), 0u);
    ASSERT_EQ(panel.bReady, 1);
    // The panel keeps the entered size in micrometres, while the loaded image holds the same size
    // in millimetres.
    EXPECT_FLOAT_EQ(panel.fReferencePixelSize, 20.0f);
    EXPECT_FLOAT_EQ(panel.reference.pixelSizeX, 0.020f);
    // Both images are now 40 pixels wide at 20 micrometres, so the grid shrinks from 80 to 40.
    // This shows that the pair was really loaded again and not just relabelled.
    EXPECT_EQ(panel.grid.width, 40);
    EXPECT_EQ(std::filesystem::last_write_time(b), before);
}

// The rows of a written picture top-down as PIL reads them, printed as hex lines, with its mode
// and density.
constexpr const char* kReadBack = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.mode, im.size[0], im.size[1], round(im.info.get('dpi', (0, 0))[0], 1))
for y in range(im.size[1]):
    print(bytes(im.crop((0, y, im.size[0], y + 1)).tobytes()).hex())
)";

// The window's display bitmap as packed rows, bottom row first, `samples` bytes a pixel.
std::vector<uint8_t> ShownRows(const CDib& dib, int width, int height, int samples) {
    std::vector<uint8_t> rows;
    // Rows in the bitmap may be padded, so each one starts at a multiple of the line length but
    // only width * samples bytes are copied. Without that, padding bytes would end up in the
    // comparison.
    const size_t stride = dib.GetBytesPerLine();
    for (int r = 0; r < height; ++r)
        rows.insert(rows.end(), dib.GetBits() + r * stride,
                    dib.GetBits() + r * stride + size_t(width) * samples);
    return rows;
}

// The file read back by PIL in `mode` shows `expected` (bottom-up packed rows as the bitmap
// holds them; colour in the bitmap's blue-green-red order): the file's top row is the last.
void ExpectFileShows(const std::string& path, const char* mode,
                     const std::vector<uint8_t>& expected, int width, int height) {
    // Mode "RGB" means three bytes a pixel, and any other mode is taken as one. The fatal checks
    // below leave only this helper, so the calling test goes on to its next file.
    const int samples = std::string(mode) == "RGB" ? 3 : 1;
    const std::string out = tq::test::RunPython(kReadBack, {path});
    std::istringstream lines(out);
    std::string shownMode;
    int w = 0, h = 0;
    lines >> shownMode >> w >> h;
    ASSERT_EQ(shownMode, mode) << path;
    ASSERT_EQ(w, width) << path;
    ASSERT_EQ(h, height) << path;
    std::string hex;
    // The three reads above stop before the density on the first line. This call drops the rest of
    // that line, otherwise it would be taken for the first row of pixels.
    std::getline(lines, hex);
    for (int y = 0; y < height; ++y) {
        ASSERT_TRUE(std::getline(lines, hex)) << path;
        // File row 0 is the top and the buffer starts at the bottom, so with 20 rows file row 0 is
        // compared with buffer row 19.
        const uint8_t* row = expected.data() + size_t(height - 1 - y) * width * samples;
        std::string want;
        for (int x = 0; x < width; ++x)
            for (int k = samples - 1; k >= 0; --k)  // red first in the file
                want += QString::asprintf("%02x", row[x * samples + k]).toStdString();
        EXPECT_EQ(hex, want) << path << " row " << y;
    }
}

TEST_F(Reg2DPanelTest, SavedFilesShowTheWindowsPictures) {
    const std::string a = Write("scan.png", FixtureFormat::Png8, 24, 20, 10.0f);
    const std::string b = Write("ref.bmp", FixtureFormat::Bmp8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    // Moving the target off its starting pose makes sure that the saved file shows the aligned
    // picture and not just a copy of the source.
    panel.OnShiftRight();
    panel.OnShiftRight();
    panel.OnRotateLeft();
    std::string ignored;
    panel.DisplayImage(ignored, 0, 1, 0);
    // The window holds one picture at a time, so the target's rows are copied out before the
    // reference is displayed over them.
    const std::vector<uint8_t> t = ShownRows(window.dib, 24, 20, 1);
    panel.DisplayImage(ignored, 1, 1, 0);
    const std::vector<uint8_t> r = ShownRows(window.dib, 24, 20, 1);
    // The two ticks ask for the reference and the difference besides the target.
    user.AnswerPrompt({IDOK, {}, {true, true}});
    panel.OnSave();
    EXPECT_EQ(user.pending(), 0u);
    ExpectFileShows(folder.file("scan_tar.png"), "L", t, 24, 20);
    ExpectFileShows(folder.file("ref_ref.png"), "L", r, 24, 20);
    std::vector<uint8_t> d(t.size());
    // The difference is centred on 128, so equal pixels give mid grey. The bytes are widened to
    // int before the subtraction: 200 - 40 + 128 = 288 is clamped to 255, and 10 - 180 + 128 = -42
    // to 0.
    for (size_t k = 0; k < d.size(); ++k) d[k] = uint8_t(std::clamp(t[k] - r[k] + 128, 0, 255));
    ExpectFileShows(folder.file("ref_diff.png"), "L", d, 24, 20);
}

TEST_F(Reg2DPanelTest, AColourTargetIsSavedAsColourBmpsWithoutFormatOrDifference) {
    const std::string a = Write("scan.bmp", FixtureFormat::Bmp24, 24, 20, 10.0f);
    const std::string b = Write("ref.png", FixtureFormat::Png8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    ASSERT_EQ(panel.target.bytesPerPixel, 3);
    panel.OnShiftUp();
    std::string ignored;
    panel.DisplayImage(ignored, 0, 1, 0);
    const std::vector<uint8_t> t = ShownRows(window.dib, 24, 20, 3);
    panel.DisplayImage(ignored, 1, 1, 0);
    // The two pictures differ in depth: the colour target takes three bytes a pixel and the grey
    // reference one, so each is copied with its own sample count.
    const std::vector<uint8_t> r = ShownRows(window.dib, 24, 20, 1);
    user.AnswerPrompt({IDOK, {}, {true}});
    panel.OnSave();
    EXPECT_EQ(user.pending(), 0u);
    ASSERT_FALSE(user.shown().empty());
    EXPECT_TRUE(user.shown().back().details.isEmpty());  // no format to type
    // The reference takes the extension first offered, which for a colour target is "bmp".
    ExpectFileShows(folder.file("scan_tar.bmp"), "RGB", t, 24, 20);
    ExpectFileShows(folder.file("ref_ref.bmp"), "L", r, 24, 20);
    EXPECT_FALSE(std::filesystem::exists(folder.file("ref_diff.bmp")));
}

TEST_F(Reg2DPanelTest, AnOverlongOutputPathAsksForAFolderAndSavesThere) {
    // The target's folder and base name together reach 252 characters; its parent folder does
    // not.
    const std::string deep = folder.file(std::string(30, 'd'));
    std::filesystem::create_directory(deep);
    // Folder, separator and base name come to 257 characters, so with "_tar.png" the output path
    // would have 265. In the parent folder, 31 characters shorter, the same file name gives 234,
    // which is why saving there succeeds. Working from the folder's real length keeps this true
    // wherever the temporary folder lies.
    const size_t base = 257 - (deep.size() + 1);
    const std::string a = deep + "/" + std::string(base, 't') + ".png";
    const std::vector<uint16_t> p = Picture(24, 20);
    WriteFixtureImage(a, FixtureFormat::Png8, p.data(), 24, 20, 10.0f, 0, 0);
    const std::string b = Write("ref.png", FixtureFormat::Png8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    user.AnswerPrompt({IDOK, {}, {}});
    // The warning comes first and the folder chooser after it, so they are the last two entries in
    // the record of what was shown.
    user.AnswerMessageBox(IDOK);
    user.AnswerFolder(QString::fromStdString(folder.path().string()));
    panel.OnSave();
    EXPECT_EQ(user.pending(), 0u);
    const auto& shown = user.shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2].caption, "Attention!");
    EXPECT_TRUE(shown[shown.size() - 2].text.startsWith("The output file path would be too long"));
    // The folder chooser starts in the target's folder.
    EXPECT_EQ(shown.back().kind, ScriptedUser::Kind::Folder);
    EXPECT_EQ(shown.back().caption, "Select a folder with shorter path to save results");
    EXPECT_EQ(shown.back().text.toStdString(), deep);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(std::string(base, 't') + "_tar.png")));
    // The file must be only in the chosen folder, not in the long one as well.
    EXPECT_FALSE(std::filesystem::exists(deep + "/" + std::string(base, 't') + "_tar.png"));
}

TEST_F(Reg2DPanelTest, AFileThatCannotBeWrittenIsNamedWhileTheOthersAreWritten) {
    const std::string a = Write("scan.png", FixtureFormat::Png8, 24, 20, 10.0f);
    const std::string b = Write("ref.bmp", FixtureFormat::Bmp8, 24, 20, 10.0f);
    ChooseAndLoad(a, b);
    ASSERT_EQ(panel.bReady, 1);
    // A directory that already has the output's name blocks the writing of that one file, without
    // relying on permissions.
    std::filesystem::create_directory(folder.file("scan_tar.png"));
    user.AnswerPrompt({IDOK, {}, {true, true}});
    user.AnswerMessageBox(IDOK);
    panel.OnSave();
    ASSERT_FALSE(user.shown().empty());
    const auto& box = user.shown().back();
    EXPECT_EQ(box.caption.toStdString(), "Attention!");
    EXPECT_TRUE(box.text.contains("scan_tar.png")) << box.text.toStdString();
    // Only the file that failed may be named, and the checks below show that one failure does not
    // stop the remaining files.
    EXPECT_FALSE(box.text.contains("ref_ref.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("ref_ref.png")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file("ref_diff.png")));
}

// A smooth reference and the target made from it by scipy: turned 4 degrees about the centre and
// shifted (5, -3) pixels, both written by PIL.
constexpr const char* kTurnedPair = R"(
import sys, numpy as np
from scipy import ndimage
from PIL import Image
n = 96
y, x = np.mgrid[0:n, 0:n].astype(np.float64)
img = np.full((n, n), 30.0)
for cx, cy, a, b, v in [(48, 48, 30, 22, 120), (38, 52, 9, 13, 230), (60, 38, 7, 5, 190),
                        (52, 62, 6, 6, 250), (42, 36, 11, 4, 170)]:
    img[((x - cx) / a) ** 2 + ((y - cy) / b) ** 2 <= 1] = v
ref = ndimage.gaussian_filter(img, 1.5)
tar = ndimage.shift(ndimage.rotate(ref, 4, reshape=False, order=1, mode='nearest'), (-3, 5),
                    order=1, mode='nearest')
Image.fromarray(np.clip(np.rint(ref), 0, 255).astype(np.uint8)).save(sys.argv[1])
Image.fromarray(np.clip(np.rint(tar), 0, 255).astype(np.uint8)).save(sys.argv[2])
)";

TEST_F(Reg2DPanelTest, RegisterFindsAKnownTurnAndShift) {
    const std::string r = folder.file("ref.png"), t = folder.file("tar.png");
    tq::test::RunPython(kTurnedPair, {r, t});
    ChooseAndLoad(t, r);
    ASSERT_EQ(panel.bReady, 1);
    // The ranges comfortably hold the known motion, a shift of at most 5 pixels on an axis and a
    // turn of 4 degrees.
    panel.fShiftRange = 20;
    panel.fRotationRange = 10;
    panel.OnRegister();
    // OnRegister returns only when the run is over, so both flags can be checked at once. They
    // must be back at zero, or a later run would look busy or already stopped.
    EXPECT_EQ(panel.bBusy.load(), 0);
    EXPECT_EQ(panel.iStopFlag.load(), 0);
    // The found pose undoes the motion, whatever its sign convention: a 4 degree turn and a
    // shift of the length of (5, -3) about the common centre.
    EXPECT_NEAR(std::fabs(panel.fAngle), 4.0, 0.2);
    // Only the length is compared, because undoing the turn rotates the shift and mixes its two
    // parts but keeps its length, here the root of 34, about 5.83 pixels.
    EXPECT_NEAR(std::hypot(panel.fShiftX, panel.fShiftY), std::hypot(5.0, 3.0), 0.2);
    // The fusion is shown, and the aligned target matches the reference in the centre.
    EXPECT_EQ(panel.iShownImage, 2);
    std::string ignored;
    // Takes the middle 48 by 48 pixels of the 96 by 96 picture, away from the borders, where the
    // turn and shift had to fill in pixels from the nearest edge.
    auto centre = [&](int mode) {
        panel.DisplayImage(ignored, mode, 1, 0);
        std::vector<int> v;
        const size_t stride = window.dib.GetBytesPerLine();
        for (int row = 24; row < 72; ++row)
            for (int col = 24; col < 72; ++col)
                v.push_back(window.dib.GetBits()[row * stride + col]);
        return v;
    };
    const std::vector<int> a = centre(0), b = centre(1);
    double diff = 0;
    for (size_t k = 0; k < a.size(); ++k) diff += std::abs(a[k] - b[k]);
    // The mean difference must stay below 3 grey levels of 255. It cannot be zero, since the
    // target was interpolated and rounded when it was made.
    EXPECT_LT(diff / double(a.size()), 3.0);
}

TEST_F(Reg2DPanelTest, StopInTheProgressWindowShowsNoBoxAndKeepsThePose) {
    const std::string r = folder.file("ref.png"), t = folder.file("tar.png");
    tq::test::RunPython(kTurnedPair, {r, t});
    ChooseAndLoad(t, r);
    ASSERT_EQ(panel.bReady, 1);
    // A pose other than zero is set first, so that the checks at the end can tell a kept pose from
    // one that was reset.
    panel.fShiftX = 1.5f;
    panel.fAngle = -0.5f;
    // The person presses Stop as soon as the progress window takes events.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<CSimProgDlg*>(w); progress && progress->isVisible())
                progress->stopButton->click();
    });
    panel.OnRegister();
    EXPECT_EQ(user.pending(), 0u);
    for (const auto& shown : user.shown())
        EXPECT_NE(shown.kind, ScriptedUser::Kind::MessageBox) << shown.text.toStdString();
    EXPECT_EQ(panel.fShiftX, 1.5f);
    EXPECT_EQ(panel.fAngle, -0.5f);
    // A stopped run has to clean up like a finished one: the flags are cleared and the button is
    // enabled, so that another search can be started.
    EXPECT_EQ(panel.bBusy.load(), 0);
    EXPECT_EQ(panel.iStopFlag.load(), 0);
    EXPECT_TRUE(panel.registerButton->isEnabled());
}

}  // namespace
