// Choosing and pre-loading the pair, channels, the list, the controls and page-file buffering.
#include <QCheckBox>
#include <QSlider>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "display/CColorScale.h"
#include "platform/virtual_memory.h"
#include "tests/registration3d/reg3d_fixture.h"
#include "tests/support/run_python.h"

namespace {

// Only top-level rows are read. Column 0 names the row, column 1 gives its grey range, and column
// 3 shows the file name or the prompt.
std::vector<std::string> Rows(const QTreeWidget& list, int column) {
    std::vector<std::string> rows;
    for (int k = 0; k < list.topLevelItemCount(); ++k)
        rows.push_back(list.topLevelItem(k)->text(column).toStdString());
    return rows;
}

std::string Upper(std::string s) {
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // non-ASCII letters.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST_F(Reg3DPanelTest, ChoosingBothSidesPreloadsThemIntoTheList) {
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.resize(420, 760);
        panel.grab().save(QString(out) + "/reg3d_panel_empty.png");
    }
    // With nothing chosen, the list already has its three rows in fixed order: reference, target,
    // fusion.
    EXPECT_EQ(Rows(*panel.list, 3),
              (std::vector<std::string>{"Double-click here to browse for reference image",
                                        "Double-click here to browse for target image",
                                        "(i): Inverted colors to show differences"}));
    const std::string reference = Series("ref_rec");
    const std::string target = Series("tar_rec", 24, 8, 20.0f);
    // Both keys must be in the log before Choose runs, because the pre-load takes the channel's
    // colour and label from there.
    WriteIniString(LogOf("tar_rec").c_str(), "Acquisition", "Color Mark (RGB)", "200 100 50");
    WriteIniString(LogOf("tar_rec").c_str(), "Acquisition", "Scan description", "Mouse femur");
    // Side 1 is the reference and side 0 the target, while the list shows the reference first, in
    // row 0.
    Choose(1, reference);
    EXPECT_EQ(panel.status->text().toStdString(), "Reference volume pre-loaded.");
    Choose(0, target);
    EXPECT_EQ(panel.status->text().toStdString(), "Target volume pre-loaded.");
    EXPECT_EQ(user.pending(), 0u);
    ASSERT_EQ(panel.TargetCount(), 1);
    ASSERT_EQ(panel.ReferenceCount(), 1);
    EXPECT_EQ(Rows(*panel.list, 0), (std::vector<std::string>{"Reference", "Target", "Fusion(i)"}));
    EXPECT_EQ(Rows(*panel.list, 1), (std::vector<std::string>{"0...255", "0...255", "---"}));
    EXPECT_EQ(Rows(*panel.list, 2), (std::vector<std::string>{"100", "100", "---"}));
    EXPECT_EQ(Rows(*panel.list, 3)[1], "tar_rec0000.bmp");
    // The pixel size of 20 given to Series comes back as 0.02: micrometres become millimetres.
    EXPECT_FLOAT_EQ(panel.pTargetDscp->pixelSizeX, 0.02f);
    EXPECT_EQ(panel.pTargetDscp->NrSlice, 8);
    EXPECT_EQ(panel.pTargetDscp->rowBytes, 24);
    // One bit per target channel, from bit 0: one channel gives 1, three give 0b111, eight give
    // 0xFF.
    EXPECT_EQ(panel.channelMask[0], 1);
    // The colour mark's bytes in memory are blue, green, red; a single reference is white.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&panel.pImg3D[0]->colour);
    // "200 100 50" is red, green, blue, so on a little-endian machine the low three bytes of the
    // colour read 0xC86432.
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2]}), (std::vector<int>{50, 100, 200}));
    // Target channels take records 0 to 7, so the first reference record is number 8.
    EXPECT_EQ(panel.pImg3D[8]->colour, 0xFFFFFFu);
    EXPECT_STREQ(panel.pImg3D[0]->label, "Mouse femur");
    ASSERT_NE(panel.pImg3D[16], nullptr);  // the companion record
    EXPECT_TRUE(panel.loadButton->isEnabled());
    EXPECT_EQ(frame.log.back(), "SetFrameTitle(Tarvel - 3D registration)");
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS")) {
        panel.resize(420, 760);
        panel.grab().save(QString(out) + "/reg3d_panel_preloaded.png");
    }

    // The same path in other letters changes nothing: no pre-load, the loaded state stays.
    panel.bLoaded = 1;
    user.AnswerOpenFile(QString::fromStdString(Upper(target)));
    // Row 1 asks for the target again. The stored name must keep its first spelling, not the
    // capitals just answered.
    panel.OnListDblClk(1);
    EXPECT_EQ(panel.bLoaded, 1);
    EXPECT_EQ(panel.strTargetName[0], target);
}

TEST_F(Reg3DPanelTest, AMultiChannelDatasetTakesItsBinsAsChannelsAndExcludesOne) {
    // The digits after "#" are the bin and the number of bins, so "0304" is bin 3 of 4. Bin 2 is
    // left out to provoke the warning.
    for (int bin : {0, 1, 3}) Series("mc~#0" + std::to_string(bin) + "04~", 16, 4);
    Choose(0, folder.file("data/mc~#0004~0000.bmp"), IDOK);
    // Entry 1 is read next, so a shorter list has to stop the test here.
    ASSERT_GE(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].caption.toStdString(), "Attention!");
    EXPECT_EQ(user.shown()[1].text.toStdString().rfind(
                  "This multi-channel dataset maybe inconsistent: 3 channels found instead of 4.", 0),
              0u);
    ASSERT_EQ(panel.TargetCount(), 3);
    // Channels are packed without gaps: bin 3 lands in slot 2, which makes the mask 0b111 and not
    // 0b1011.
    EXPECT_EQ(panel.channelMask[0], 0b111);
    const std::vector<std::string> names = {"mc~#0004~0000.bmp", "mc~#0104~0000.bmp",
                                            "mc~#0304~0000.bmp"};
    for (int k : {0, 1, 2})
        EXPECT_EQ(std::filesystem::path(panel.strTargetName[k]).filename().string(), names[size_t(k)]);
    // Target rows carry a number, counted from 1, when there are several; a single one is just
    // "Target".
    EXPECT_EQ(Rows(*panel.list, 0)[1], "Target (1)");

    // Excluding channel 2 (the second) through the list: the third moves down, record and all.
    Img3DRecord* third = panel.pImg3D[2].get();
    user.AnswerMessageBox(IDNO);
    // Row 0 is the reference, so row 2 is the second target channel, index 1. Answering No to the
    // question means exclude.
    panel.OnListDblClk(2);
    ASSERT_EQ(panel.TargetCount(), 2);
    EXPECT_EQ(panel.pImg3D[1].get(), third);
    EXPECT_EQ(panel.pImg3D[2], nullptr);
    EXPECT_NE(panel.strTargetName[1].find("~#0304~"), std::string::npos);
    EXPECT_TRUE(panel.strTargetName[2].empty());
    // The only channel of a side, or one beyond the count, is never excluded.
    panel.ExcludeChannel(0, 5);
    panel.ExcludeChannel(1, 0);
    EXPECT_EQ(panel.TargetCount(), 2);

    // Nine bins: the first eight become channels.
    for (int bin = 0; bin < 9; ++bin) Series("nine~#0" + std::to_string(bin) + "09~", 8, 2);
    user.AnswerMessageBox(IDYES);  // load a new target rather than exclude
    user.AnswerOpenFile(QString::fromStdString(folder.file("data/nine~#0009~0000.bmp")));
    panel.OnListDblClk(1);
    EXPECT_EQ(panel.TargetCount(), 8);
    EXPECT_EQ(panel.channelMask[0], 0xFF);
}

TEST_F(Reg3DPanelTest, TheFusionRowCyclesItsSchemes) {
    const int fusionRow = 2;
    panel.iFusionScheme = 0;
    std::vector<int> schemes;
    // Without the two-dimensional scale, a double-click toggles between schemes 0 and 1. Three
    // clicks are needed to see it return to 0 and start again.
    for (int k = 0; k < 3; ++k) {
        panel.OnListDblClk(fusionRow);
        schemes.push_back(panel.iFusionScheme);
    }
    EXPECT_EQ(schemes, (std::vector<int>{1, 0, 1}));
    // With the scale on, scheme 2 joins the cycle after 1, where the loop stopped, and the next
    // click wraps to 0. The document's blend mode and the row's label must follow.
    panel.bColorScale2D = 1;
    panel.OnListDblClk(fusionRow);
    EXPECT_EQ(panel.iFusionScheme, 2);
    EXPECT_EQ(doc.iBlendMode, 2);
    EXPECT_EQ(Rows(*panel.list, 0)[2], "Fusion(f)");
    panel.OnListDblClk(fusionRow);
    EXPECT_EQ(panel.iFusionScheme, 0);
}

TEST_F(Reg3DPanelTest, ASeriesWithoutPixelDensityGetsOneMicronAndStaysUnchanged) {
    const std::string folderPath = folder.file("plain");
    std::filesystem::create_directories(folderPath);
    // The image data is 240 * 2 = 480 bytes, which is 24 * 20 pixels. No resolution is passed to
    // save, which is why the panel reports 0 pixels per meter.
    tq::test::RunPython("import sys\nfrom PIL import Image\n"
                        "for k in range(3):\n"
                        "    Image.frombytes('L', (24, 20), bytes(range(240)) * 2).save("
                        "'%s/nod%04d.tif' % (sys.argv[1], k))\n",
                        {folderPath});
    const std::string first = folderPath + "/nod0000.tif";
    // The bytes are taken before Choose, so the last comparison shows that the default size is
    // kept in memory and not written into the user's image.
    const std::string before = tq::test::ReadFileBytes(first);
    // IDNO declines to enter a size, which leaves the default of one micron.
    Choose(1, first, IDNO);
    ASSERT_EQ(panel.ReferenceCount(), 1);
    EXPECT_EQ(user.shown()[1].text.toStdString(),
              "Reference dataset (nod0000.tif) has invalid pixel size: 0, 0 pixels per meter. By "
              "default, 1-micron isotropical pixel size will be assigned. Do you want give a more "
              "meaningful pixel size?");
    // One micron is 0.001 in millimetres and 1000000 pixels per metre; the descriptor and the
    // bitmap header must agree.
    EXPECT_FLOAT_EQ(panel.pReferenceDscp->pixelSizeX, 0.001f);
    EXPECT_EQ(panel.hdrReference.biXPelsPerMeter, 1000000);
    EXPECT_EQ(tq::test::ReadFileBytes(first), before);
}

TEST_F(Reg3DPanelTest, StepButtonsShowThePicturesOfTheirCaptions) {
    // Every group shows the same six 32 x 32 pictures, one for each caption, and another one
    // while a button is held down. The dialog has no disabled pictures: a disabled button keeps
    // its picture at rest.
    std::vector<QImage> firstGroup;
    // Three groups of six buttons: k % 6 picks the caption, so button 13 must match button 1.
    for (int k = 0; k < 18; ++k) {
        QToolButton* b = panel.stepButton[k];
        EXPECT_EQ(b->objectName(), QString::number(1129 + k));
        EXPECT_EQ(b->iconSize(), QSize(32, 32)) << k;
        const QImage rest = b->icon().pixmap(32, 32).toImage();
        // Two null images compare equal, so without this stop the comparisons below would pass
        // with no pictures at all.
        ASSERT_FALSE(rest.isNull()) << k;
        if (k < 6)
            firstGroup.push_back(rest);
        else
            EXPECT_EQ(rest, firstGroup[size_t(k % 6)]) << k;
        // Qt normally derives a greyed picture for the disabled state, so equality here depends on
        // the icon supplying one of its own.
        EXPECT_EQ(b->icon().pixmap(32, 32, QIcon::Disabled).toImage(), rest) << k;
        // Emitting the signals runs the slots tied to them without a real mouse press. The picture
        // has to change on pressed and return on released.
        emit b->pressed();
        EXPECT_NE(b->icon().pixmap(32, 32).toImage(), rest) << k;
        emit b->released();
        EXPECT_EQ(b->icon().pixmap(32, 32).toImage(), rest) << k;
    }
    // Compares all 15 pairs, so two captions cannot share a picture.
    for (size_t a = 0; a < 6; ++a)
        for (size_t b = a + 1; b < 6; ++b) EXPECT_NE(firstGroup[a], firstGroup[b]) << a << b;
}

TEST_F(Reg3DPanelTest, ControlsFollowTheShownImageAndTheResolutions) {
    LoadPair(Series("tar_rec"), Series("ref_rec"));
    panel.iShownImage = 1;
    panel.iShownChannel = 0;
    // Image 5 and channel 9 do not exist: the current choice has to stay, while the status text is
    // still taken over.
    panel.UpdateControls(5, 9, "shown");
    EXPECT_EQ(panel.iShownImage, 1);
    EXPECT_EQ(panel.iShownChannel, 0);
    EXPECT_EQ(panel.status->text().toStdString(), "shown");
    EXPECT_FALSE(panel.colorScale->isHidden());
    EXPECT_TRUE(panel.blendSlider->isHidden());
    EXPECT_FALSE(panel.keepButton->isHidden());
    EXPECT_FALSE(panel.resetRangeButton->isEnabled());  // every window is at full scale
    // Narrowing the first reference record's window to 200 leaves full scale, so there is
    // something to reset. The field is set directly, and the button follows at the next
    // UpdateControls.
    panel.pImg3D[8]->displayHigh = 200;
    // Image 2 is the fusion, the view for which the blend slider appears.
    panel.UpdateControls(2, 0, nullptr);
    EXPECT_TRUE(panel.resetRangeButton->isEnabled());
    EXPECT_FALSE(panel.blendSlider->isHidden());

    struct Case {
        float target, reference;
        bool enabled;
    };
    // The first pair differs by 0.05 percent and counts as the same resolution, so there is
    // nothing to choose. The second differs by a factor of two.
    for (const Case& c : {Case{0.010000f, 0.010005f, false}, Case{0.010f, 0.020f, true}}) {
        panel.pTargetDscp->pixelSizeX = c.target;
        panel.pReferenceDscp->pixelSizeX = c.reference;
        // An argument of 1 switches the box off whatever the sizes are; with 0 the sizes decide.
        panel.EnableControls(1);
        EXPECT_FALSE(panel.useTargetResolution->isEnabled());
        panel.EnableControls(0);
        EXPECT_EQ(panel.useTargetResolution->isEnabled(), c.enabled) << c.reference;
    }
    std::string title;
    int digits = 0;
    // With 1 as the last argument the title names the pair, target first. With 0 it is a file path
    // for the shown image, built in the target's folder from the target's prefix.
    EXPECT_EQ(panel.GetTitle(title, digits, 1), 1);
    EXPECT_EQ(title, "3D reg: tar_rec <> ref_rec");
    panel.iShownImage = 2;
    EXPECT_EQ(panel.GetTitle(title, digits, 0), 1);
    EXPECT_EQ(title, folder.file("data/tar_rec_Fusion_0000.bmp"));
}

TEST_F(Reg3DPanelTest, BufferingMovesVoxelsToAPrivatePageFileAndBack) {
    // A folder of its own, so that finding it empty later says something about the page file
    // alone.
    tq::test::TempDir pages;
    panel.strTempFolder = pages.path().string();
    for (int bytes : {1, 2}) {
        Img3DRecord r;
        r.width = 7;
        r.height = 5;
        r.depth = 4;
        // outputKind doubles as bytes per voxel here, so the volume takes 140 bytes in the first
        // round and 280 in the second.
        r.outputKind = bytes;
        const size_t n = size_t(7 * 5 * 4 * bytes);
        r.memoryOutput = static_cast<uint8_t*>(VirtualAllocBlock(n));
        // The pattern wraps at 256 but starts each slice at another value: 35 bytes on it is 35 *
        // 37 mod 256 = 15 higher. Swapped or shifted slices would therefore show in the final
        // comparison.
        for (size_t k = 0; k < n; ++k) r.memoryOutput[k] = uint8_t(k * 37 + bytes);
        const std::vector<uint8_t> voxels(r.memoryOutput, r.memoryOutput + n);
        // Direction 0 moves the voxels to disk and 1 brings them back. After a successful move
        // only one of the two pointers is set.
        ASSERT_EQ(panel.BufferVolume(r, 0), 1);
        EXPECT_EQ(r.memoryOutput, nullptr);
        ASSERT_NE(r.diskOutput, nullptr);
        EXPECT_TRUE(std::filesystem::is_empty(pages.path()));  // unlinked at once
        EXPECT_EQ(panel.BufferVolume(r, 0), 1);                // already there
        // The voxels can be read back although the folder is empty, because an unlinked file lives
        // on while it is held open.
        ASSERT_EQ(panel.BufferVolume(r, 1), 1);
        EXPECT_EQ(r.diskOutput, nullptr);
        ASSERT_NE(r.memoryOutput, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(r.memoryOutput, r.memoryOutput + n), voxels) << bytes;

        // Without a private folder nothing moves; a store whose pages cannot be read leaves
        // the record as it was.
        panel.strTempFolder.clear();
        uint8_t* kept = r.memoryOutput;
        EXPECT_EQ(panel.BufferVolume(r, 0), 0);
        EXPECT_EQ(r.memoryOutput, kept);
        EXPECT_EQ(r.diskOutput, nullptr);
        panel.strTempFolder = pages.path().string();
        // The block came from VirtualAllocBlock and has to go back through VirtualFreeBlock.
        // Clearing the pointer makes the record one whose voxels are only on disk, the starting
        // point for the failing read.
        VirtualFreeBlock(r.memoryOutput);
        r.memoryOutput = nullptr;
        auto* broken = new MemManager;  // its file gone: every page fails
        broken->granularity = broken->pageSize = 65536;
        // One page per slice, four in all.
        broken->pageCount = r.depth;
        broken->width = r.width;
        broken->height = r.height;
        r.diskOutput = broken;
        EXPECT_EQ(panel.BufferVolume(r, 1), 0);
        EXPECT_EQ(r.diskOutput, broken);
        // A failed read must not leave a half-filled block behind, and the store stays with the
        // record.
        EXPECT_EQ(r.memoryOutput, nullptr);
        delete broken;
    }
    // A record with voxels neither in memory nor on disk gets 0, unlike one whose voxels are
    // already in the wanted place, which gets 1.
    Img3DRecord empty;
    EXPECT_EQ(panel.BufferVolume(empty, 1), 0);
}
