// The document against the hermetic settings store: start values, preferences read at
// construction and written at destruction, and the folder for temporary files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "document/engine/downsample_factors.h"
#include "platform/qt/ScreenSize.h"
#include "tests/support/ScriptedUser.h"
#include "platform/temp_folder.h"
#include "tests/support/temp_dir.h"

namespace {

// A null name removes the whole section, so the next document built starts from an empty store.
void ClearPreferences() { WriteRegString("Tarvel", "Preferences", nullptr, nullptr); }

std::string Stored(const char* name) {
    char buffer[300] = {};
    ReadRegString("Tarvel", "Preferences", name, "<none>", buffer, 254);
    return buffer;
}

// The default is a number no test stores, so getting it back means the name is absent.
int StoredInt(const char* name) { return ReadRegInt("Tarvel", "Preferences", name, -12345); }

TEST(DocumentPreferences, StartValuesThenPreferencesRead) {
    ClearPreferences();
    // Has to be in place before the document, whose constructor derives the layout from the screen
    // size. The results fit four fifths of the width and three fifths of the height, where 300.6
    // is cut to 300.
    ScreenSizeScope screen(SIZE{1000, 501});
    CTarvelDoc doc;
    EXPECT_EQ(doc.szLayout.cx, 800);
    EXPECT_EQ(doc.szLayout.cy, 300);
    EXPECT_EQ(doc.iViewMode, 0);
    EXPECT_EQ(doc.nPaletteEntries, 256);
    EXPECT_EQ(doc.nIndexLength, 4);
    EXPECT_EQ(doc.nBins, 1);
    EXPECT_EQ(doc.iGammaPercent, 50);
    EXPECT_EQ(doc.iSchemeHigh, 255);
    EXPECT_EQ(doc.nZoomStep, 10);
    EXPECT_EQ(doc.bEnable3DRgb, 1);
    EXPECT_EQ(doc.iGatingIntervalLevel, 2);
    EXPECT_EQ(doc.nGatingGates, 4);
    EXPECT_FALSE(doc.strProgramPath.empty());
    EXPECT_EQ(doc.strAnnotationFile, doc.strSystemFolder + "/TQ_Annotation.ini");
    // Read from an empty store: the defaults, with the stored checks applied.
    EXPECT_EQ(doc.strLatestDataType, "bmp");
    EXPECT_EQ(doc.strLatestDirectory, doc.strProgramPath);
    EXPECT_EQ(doc.iAlt3DLayout, 0);
    EXPECT_FLOAT_EQ(doc.fShiftStep, 0.5f);
    // This is the default of the read, not the constructor's 1.0, which survives only when an
    // empty text is stored.
    EXPECT_FLOAT_EQ(doc.fRotationStep, 0.1f);
    EXPECT_FLOAT_EQ(doc.fScalingStep, 0.001f);
    EXPECT_EQ(doc.iCrossHairOption, 1);
    EXPECT_EQ(doc.iImageOptions[1], 0);
    // This is 0x808080, a medium grey with 128 in each channel.
    EXPECT_EQ(doc.crGLBackground, 8421504u);
    EXPECT_EQ(doc.iAnimationSpeed, 15);
    // The private temporary folder is stored, and its product sub-folder is used.
    EXPECT_EQ(Stored("Temporary directory"), TarvelTempFolder());
    EXPECT_EQ(doc.strTempDir, TarvelTempFolder() + "/Tarvel");
    EXPECT_TRUE(std::filesystem::is_directory(doc.strTempDir));
}

// The first document writes its preferences when its scope closes and the second reads them in its
// constructor. Values such as the shift step and the animation speed are set away from the
// defaults seen in the test above, so a name that is not written or not read shows up as its
// default.
TEST(DocumentPreferences, EveryValueRoundTripsExceptKeepInMemory) {
    ClearPreferences();
    {
        CTarvelDoc doc;
        doc.strLatestDataType = "tif";
        doc.strSystemFolder = "/sys/folder";
        doc.strAnnotationFile = "/sys/folder/a.ini";
        doc.bLatestShowCoronal = 0;
        doc.bLatestShowSagittal = 0;
        doc.wRgbToGray = 3;
        doc.bShowShadowImage = 0;
        doc.bNoAutoHandmode = 1;
        doc.bShowGLWindow = 1;
        doc.bStartAnimation = 0;
        doc.bEnable3DShadow = 1;
        doc.bAutoLoad3D = 1;
        doc.bLoadAllFrames = 1;
        doc.bAlwaysDownsample = 0;
        doc.bKeepInMemory = 1;
        doc.iDownsampleLimitZ = 700;
        doc.iRegStrategy3D = 2;
        doc.iRegPreviewDim = 256;
        doc.iMaxPseudo3DIter = 5;
        doc.iBlendMode = 3;
        // Six different numbers, so two entries that change places would be noticed.
        for (int i = 0; i < 6; ++i) doc.iRegSaveOption[i] = i + 1;
        doc.iAlt3DLayout = 1;
        doc.iRegKeepLoadOption = 2;
        doc.fShiftStep = 0.25f;
        doc.fRotationStep = 0.5f;
        doc.fScalingStep = 0.002f;
        doc.iDownsampleMethod = 1;
        doc.bConsistencyCheck = 0;
        doc.strLatestDirectory = "/data/scans";
        const int options[6] = {1, 7, 2, 1, 0, 0};
        std::copy(options, options + 6, doc.iImageOptions);
        doc.iCrossHairOption = 2;
        doc.fRotStep2D3D = 2.5f;
        doc.bShowImageFrame = 0;
        doc.bShowViewLabels = 1;
        // The three bytes differ, so a swap of colour channels would show.
        doc.crGLBackground = 0x102030;
        doc.iAnimationSpeed = 20;
        doc.iAnimationAxis = 2;
        doc.bAnimationCyclic = 0;
    }
    CTarvelDoc doc;
    EXPECT_EQ(doc.strLatestDataType, "tif");
    EXPECT_EQ(doc.strSystemFolder, "/sys/folder");
    EXPECT_EQ(doc.strAnnotationFile, "/sys/folder/TQ_Annotation.ini");  // a.ini does not exist
    EXPECT_EQ(doc.bLatestShowCoronal, 0);
    EXPECT_EQ(doc.bLatestShowSagittal, 0);
    EXPECT_EQ(doc.wRgbToGray, 3);
    // The method in current use starts out as the stored default.
    EXPECT_EQ(doc.wRgbToGrayCur, 3);
    EXPECT_EQ(doc.bShowShadowImage, 0);
    EXPECT_EQ(doc.bNoAutoHandmode, 1);
    EXPECT_EQ(doc.bShowGLWindow, 1);
    EXPECT_EQ(doc.bStartAnimation, 0);
    EXPECT_EQ(doc.bEnable3DShadow, 1);
    EXPECT_EQ(doc.bAutoLoad3D, 1);
    EXPECT_EQ(doc.bLoadAllFrames, 1);
    EXPECT_EQ(doc.bAlwaysDownsample, 0);
    EXPECT_EQ(doc.bKeepInMemory, 0);  // not written at destruction
    // Checked in the store as well, because a 0 in the document could also come from a stored 0.
    EXPECT_EQ(StoredInt("Keep 3D data in memory if possible"), -12345);
    EXPECT_EQ(doc.iDownsampleLimitZ, 700);
    EXPECT_EQ(doc.iRegStrategy3D, 2);
    EXPECT_EQ(doc.iRegPreviewDim, 256);
    EXPECT_EQ(doc.iMaxPseudo3DIter, 5);
    EXPECT_EQ(doc.iBlendMode, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.iRegSaveOption[i], i + 1);
    EXPECT_EQ(doc.iAlt3DLayout, 1);
    EXPECT_EQ(doc.iRegKeepLoadOption, 2);
    EXPECT_FLOAT_EQ(doc.fShiftStep, 0.25f);
    EXPECT_FLOAT_EQ(doc.fRotationStep, 0.5f);
    EXPECT_FLOAT_EQ(doc.fScalingStep, 0.002f);
    EXPECT_EQ(doc.iDownsampleMethod, 1);
    // Never set above: the mode follows the stored method.
    EXPECT_EQ(doc.iDownsampleMode, 1);
    EXPECT_EQ(doc.bConsistencyCheck, 0);
    EXPECT_EQ(doc.strLatestDirectory, "/data/scans");
    // The 2 set in third place comes back as 1, and the other five numbers come back as they were
    // set.
    const int options[6] = {1, 7, 1, 1, 0, 0};  // the stored third number is kept
    for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.iImageOptions[i], options[i]) << i;
    EXPECT_EQ(doc.iCrossHairOption, 2);
    EXPECT_FLOAT_EQ(doc.fRotStep2D3D, 2.5f);
    EXPECT_EQ(doc.bShowImageFrame, 0);
    EXPECT_EQ(doc.bShowViewLabels, 1);
    EXPECT_EQ(doc.crGLBackground, 0x102030u);
    EXPECT_EQ(doc.iAnimationSpeed, 20);
    EXPECT_EQ(doc.iAnimationAxis, 2);
    EXPECT_EQ(doc.bAnimationCyclic, 0);
    // With its flag the writer stores keep-in-memory.
    doc.bKeepInMemory = 1;
    // Called directly, since destruction leaves this entry out. The name was absent until now, so
    // the 1 read next comes from this call.
    doc.SavePreferences(1);
    EXPECT_EQ(StoredInt("Keep 3D data in memory if possible"), 1);
}

// Each stored value here is unusual in its own way. The inner scope checks what the constructor
// makes of it, and the lines after the scope check what destruction writes back.
TEST(DocumentPreferences, StoredQuirksAreKept) {
    ClearPreferences();
    // Steps this small are replaced when read, and the scaling step becomes 0.1 rather than the
    // 0.001 an empty store gives. The 0.002 and 0.25 of the round trip pass unchanged.
    WriteRegString("Tarvel", "Preferences", "Scaling step", "0.00005");
    WriteRegString("Tarvel", "Preferences", "Shift step in pixels", "0.05");
    WriteRegString("Tarvel", "Preferences", "Rotation step in degrees", "");
    WriteRegInt("Tarvel", "Preferences", "Default RGB to gray method", 7);
    WriteRegInt("Tarvel", "Preferences", "Down-sample limit X", 2048);
    WriteRegString("Tarvel", "Preferences", "Latest image options", "1 2 5 3 4 5");
    // A stored number other than 0 and 1 is read as 1.
    WriteRegInt("Tarvel", "Preferences", "Animation cyclic style", -3);
    {
        CTarvelDoc doc;
        EXPECT_FLOAT_EQ(doc.fScalingStep, 0.1f);
        EXPECT_FLOAT_EQ(doc.fShiftStep, 0.5f);
        EXPECT_FLOAT_EQ(doc.fRotationStep, 1.0f);  // an empty text keeps the constructor's value
        EXPECT_EQ(doc.wRgbToGray, 7);
        EXPECT_EQ(doc.iDownsampleLimitX, 2048);
        EXPECT_EQ(doc.iImageOptions[2], 5);
        // Nothing is stored for the cross-hair under a name of its own; its 5 equals the third and
        // the last of the image options.
        EXPECT_EQ(doc.iCrossHairOption, 5);
        EXPECT_EQ(doc.bAnimationCyclic, 1);
    }
    EXPECT_EQ(StoredInt("Default RGB to gray method"), 7);  // the stored 7 was left, not rewritten
    // The document held 2048, yet its destruction writes 1024.
    EXPECT_EQ(StoredInt("Down-sample limit X"), 1024);
    // The third number was read as 5 and is written as 1, while the others are unchanged.
    EXPECT_EQ(Stored("Latest image options"), "1 2 1 3 4 5");
}

// Stored down-sample limits outside 1..50000 (Z) or 1..65535 (X, Y) are taken as none stored; the
// factor the open dialog proposes for a 2048^3 series follows the limit read.
TEST(DocumentPreferences, DownsampleLimitsOutsideTheirRangeGiveTheDefault) {
    // The default limit is 512 * 1024 * 1024 = 2^29 voxels and the series has 2^33, 16 times as
    // many. A factor of 2 reduces only 8 times and 3 reduces 27 times, hence 3. A limit of 1 voxel
    // needs the cube root of 2^33, 2048, and the largest limits hold the series whole, giving 1.
    const struct {
        int32_t storedZ, storedX;
        int32_t z, x;
        int factor;
    } cases[] = {
        {0, 0, 512, 1024, 3},
        {-1, -1, 512, 1024, 3},
        {1, 1, 1, 1, 2048},
        {512, 1024, 512, 1024, 3},
        {2147483647, 65536, 512, 1024, 3},
        {50000, 65535, 50000, 65535, 1},
    };
    // The suffix makes the product 64-bit; 2^33 does not fit in 32 bits.
    const uint64_t total = 2048ull * 2048 * 2048;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedZ);
        // The document of the previous round wrote its own preferences when it was destroyed, so
        // each round starts by clearing them.
        ClearPreferences();
        WriteRegInt("Tarvel", "Preferences", "Down-sample limit Z", c.storedZ);
        WriteRegInt("Tarvel", "Preferences", "Down-sample limit X", c.storedX);
        WriteRegInt("Tarvel", "Preferences", "Down-sample limit Y", c.storedX);
        CTarvelDoc doc;
        EXPECT_EQ(doc.iDownsampleLimitZ, c.z);
        EXPECT_EQ(doc.iDownsampleLimitX, c.x);
        EXPECT_EQ(doc.iDownsampleLimitY, c.x);
        // Each limit is widened before multiplying, since 50000 * 65535 already exceeds a signed
        // 32-bit integer.
        const uint64_t limit = uint64_t(doc.iDownsampleLimitX) * uint64_t(doc.iDownsampleLimitY) *
                               uint64_t(doc.iDownsampleLimitZ);
        EXPECT_EQ(ComputeDownsampleFactor(total, limit, 1, 1, 1), c.factor);
    }
}

// Points $TMPDIR at a file for its lifetime, so that the private folder cannot be created.
class UncreatableTempFolder {
public:
    // The member folder is made before the body runs, so it still lands in the usual temporary
    // place. A path below a regular file cannot be created whatever the user's permissions, which
    // a write-protected folder would not ensure when run as root.
    UncreatableTempFolder() : old_(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
        tq::test::WriteFileBytes(dir_.file("not-a-folder"), "x");
        setenv("TMPDIR", dir_.file("not-a-folder").c_str(), 1);
    }
    // This body runs before the member folder is destroyed, so the variable is restored while the
    // file it names still exists.
    ~UncreatableTempFolder() { setenv("TMPDIR", old_.c_str(), 1); }

private:
    tq::test::TempDir dir_;
    std::string old_;
};

// Documents are built as temporaries: each is destroyed at the end of its statement, so the store
// is looked at after both construction and destruction have had their say.
TEST(DocumentPreferences, TemporaryFolder) {
    tq::test::TempDir dir;
    // A stored folder that ends in the product name in any case is used unchanged.
    std::filesystem::create_directory(dir.path() / "myTARVEL");
    ClearPreferences();
    WriteRegString("Tarvel", "Preferences", "Temporary directory", dir.file("myTARVEL").c_str());
    EXPECT_EQ(CTarvelDoc().strTempDir, dir.file("myTARVEL"));

    // A stored folder that does not exist, "C:" and nothing at all give the private folder.
    for (const char* stored : {"/no/such/folder", "C:", ""}) {
        ClearPreferences();
        WriteRegString("Tarvel", "Preferences", "Temporary directory", stored);
        EXPECT_EQ(CTarvelDoc().strTempDir, TarvelTempFolder() + "/Tarvel") << stored;
        EXPECT_EQ(Stored("Temporary directory"), TarvelTempFolder());
    }

    // The private folder cannot be made: a person picks one, which is stored.
    std::filesystem::create_directory(dir.path() / "picked");
    {
        UncreatableTempFolder uncreatable;
        ClearPreferences();
        ScriptedUser user;
        // The answer is queued beforehand because the folder dialog opens inside the constructor.
        user.AnswerFolder(QString::fromStdString(dir.file("picked")));
        EXPECT_EQ(CTarvelDoc().strTempDir, dir.file("picked") + "/Tarvel");
        // The folder is stored as picked; the product sub-folder is added only to the path in use.
        EXPECT_EQ(Stored("Temporary directory"), dir.file("picked"));
        ASSERT_EQ(user.shown().size(), 1u);
        EXPECT_EQ(user.shown()[0].caption, "Please select a directory for holding temp files");
    }
    // Cancel: the default stays and nothing is stored.
    {
        UncreatableTempFolder uncreatable;
        ClearPreferences();
        ScriptedUser user;
        // An empty answer stands for Cancel.
        user.AnswerFolder("");
        // Both sides are worked out while TMPDIR is still redirected. No product sub-folder is
        // added here, unlike in the cases above.
        EXPECT_EQ(CTarvelDoc().strTempDir, TarvelTempFolder());
        EXPECT_EQ(Stored("Temporary directory"), "<none>");
    }
}

}  // namespace
