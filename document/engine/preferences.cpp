/*
 * Moves the preferences between the document's fields and the settings store, one named entry per
 * value, and settles the folder for temporary files. Reading deals with unusable entries: a text
 * that is too short, a limit out of range or a step that is too small gives way to a fallback.
 * Some reads use the result of earlier ones, so their order matters, and the program path must be
 * in the document before they start. Writing leaves some entries as they were when the value is
 * out of range. The temporary folder is settled without the document, straight from the store.
 */
#include "document/engine/preferences.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "core/settings.h"
#include "document/engine/DocumentState.h"
#include "platform/c_locale.h"

namespace {

constexpr char kProduct[] = "Tarvel";

int ReadInt(const char* name, int32_t defaultValue) {
    return ReadRegInt(kAppName, kPreferencesSection, name, defaultValue);
}

// A stored limit outside 1..most is taken as none stored.
int ReadLimit(const char* name, int32_t defaultValue, int32_t most) {
    const int value = ReadInt(name, defaultValue);
    // For example, a stored X limit of 70000 gives 1024, not the maximum of 65535.
    return value >= 1 && value <= most ? value : defaultValue;
}

void WriteInt(const char* name, int32_t value) {
    WriteRegInt(kAppName, kPreferencesSection, name, value);
}

std::string ReadText(const char* name, const char* defaultText) {
    char buffer[256] = {};
    ReadRegString(kAppName, kPreferencesSection, name, defaultText, buffer, 254);
    return buffer;
}

void WriteText(const char* name, const std::string& text) {
    WriteRegString(kAppName, kPreferencesSection, name, text.c_str());
}

// A "%f" step: an empty text keeps the field, a value below `least` becomes `fallback`.
void ReadStep(const char* name, const char* defaultText, float least, float fallback,
              float& field) {
    const std::string text = ReadText(name, defaultText);
    if (text.empty()) return;
    const float value = static_cast<float>(StrToDoubleC(text.c_str()));
    // A shift step stored as 0.05 lies below 0.1 and becomes 0.5; exactly 0.1 is kept.
    field = value < least ? fallback : value;
}

void WriteStep(const char* name, float value, float least) {
    // A step below `least` is not written, so the entry keeps its earlier value.
    if (value >= least) WriteRegFloat(kAppName, kPreferencesSection, name, value, 6);
}

bool IsFolder(const std::string& path) {
    // The error code form does not throw; a path that cannot be examined counts as no folder.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Creates the folder (mode 0700) when it is missing; true when it exists afterwards.
bool MakeFolder(const std::string& path) {
    if (IsFolder(path)) return true;
    // mkdir makes only the last level, so a missing parent folder makes this fail.
    return !path.empty() && mkdir(path.c_str(), 0700) == 0;
}

}  // namespace

void ReadPreferenceValues(DocumentState& s) {
    s.strLatestDataType = ReadText("Latest image data type", "");
    if (s.strLatestDataType.size() < 3) s.strLatestDataType = "bmp";
    // A text of four characters or fewer leaves the folder already in the document, as the
    // annotation file below does with its own field.
    if (const std::string folder = ReadText("System folder", ""); folder.size() > 4)
        s.strSystemFolder = folder;
    if (const std::string file = ReadText("Annotation setting file", ""); file.size() > 4)
        s.strAnnotationFile = file;
    std::error_code ec;
    // The fallback is built from the system folder, so that folder must have been read by now.
    if (!std::filesystem::exists(s.strAnnotationFile, ec))
        s.strAnnotationFile = s.strSystemFolder + "/TQ_Annotation.ini";
    s.bLatestShowCoronal = ReadInt("Latest show coronal flag", 1);
    s.bLatestShowSagittal = ReadInt("Latest show sagittal flag", 1);
    // The cast wraps a negative entry to a large number: -1 becomes 65535, which
    // WritePreferenceValues then does not write back.
    s.wRgbToGray = static_cast<uint16_t>(ReadInt("Default RGB to gray method", 0));
    s.wRgbToGrayCur = s.wRgbToGray;
    s.bShowShadowImage = ReadInt("Show reference shadow image if available", 1);
    s.bNoAutoHandmode = ReadInt("Disable automatic handmode", 0);
    s.bShowGLWindow = ReadInt("Show GL window automatically", 0);
    s.bStartAnimation = ReadInt("Start animation automatically", 1);
    s.bEnable3DShadow = ReadInt("Enable 3D viewing for shadow images", 0);
    s.bAutoLoad3D = ReadInt("Load 3D data automatically", 0);
    s.bLoadAllFrames = ReadInt("Always load all time frames if applicable", 0);
    s.bAlwaysDownsample = ReadInt("Always down-sample if necessary", 1);
    s.bKeepInMemory = ReadInt("Keep 3D data in memory if possible", 0);
    s.iDownsampleLimitX = ReadLimit("Down-sample limit X", 1024, 65535);
    s.iDownsampleLimitY = ReadLimit("Down-sample limit Y", 1024, 65535);
    s.iDownsampleLimitZ = ReadLimit("Down-sample limit Z", 512, 50000);
    s.iRegStrategy3D = ReadInt("Registration strategy in 3D", 0);
    s.iRegPreviewDim = ReadInt("Preview dimension in 3D reg", 512);
    s.iMaxPseudo3DIter = ReadInt("Maximum iteration number in pseudo3D registration", 3);
    s.iBlendMode = ReadInt("Preferred image blending mode", 1);
    s.iRegSaveOption[0] = ReadInt("Last-used 3D-registration save option - full volume or VOI", 0);
    s.iRegSaveOption[1] = ReadInt("Last-used 3D-registration save option - from memory or disk", 0);
    s.iRegSaveOption[2] =
        ReadInt("Last-used 3D-registration save option - as displayed or original", 0);
    s.iRegSaveOption[3] = ReadInt("Last-used 3D-registration save option - file format", 0);
    s.iRegSaveOption[4] = ReadInt("Last-used 3D-registration save option - save diff", 0);
    s.iRegSaveOption[5] = ReadInt("Last-used 3D-registration save option - save ref", 0);
    s.iAlt3DLayout = ReadInt("Alternative 3D layout", 0);
    // The field's present value is the default, so a missing entry changes nothing.
    s.iRegKeepLoadOption = ReadInt("3D-registration Keep Load Option", s.iRegKeepLoadOption);
    ReadStep("Shift step in pixels", "0.5", 0.1f, 0.5f, s.fShiftStep);
    ReadStep("Rotation step in degrees", "0.1", 0.01f, 0.1f, s.fRotationStep);
    // The fallback of the scaling step is 0.1, not its default 0.001: stored files rely on it.
    ReadStep("Scaling step", "0.001", 0.0001f, 0.1f, s.fScalingStep);
    s.iDownsampleMethod = ReadInt("Down-sample method", 0);
    // The mode in use starts out equal to the stored method.
    s.iDownsampleMode = s.iDownsampleMethod;
    s.bConsistencyCheck = ReadInt("Apply consistency check before loading in 3D", 1);
    s.bFitToScreen = 0;
    s.strLatestDirectory = ReadText("Latest image directory", "");
    // Needs `strProgramPath` to be set beforehand, as it replaces a directory text shorter than
    // three characters.
    if (s.strLatestDirectory.size() < 3) s.strLatestDirectory = s.strProgramPath;

    // These are set before the stored text is parsed, because sscanf fills only the numbers it can
    // read: "1 0" changes the first two options and leaves the other four. Option 1 gets no preset
    // here and keeps the document's value when the text does not supply it.
    s.iImageOptions[0] = 0;
    s.iImageOptions[2] = 1;
    s.iImageOptions[3] = 0;
    s.iImageOptions[4] = 1;
    s.iImageOptions[5] = 1;
    s.bShowImageFrame = 1;
    s.bShowVoi = 0;
    if (const std::string options = ReadText("Latest image options", ""); !options.empty()) {
        int32_t* o = s.iImageOptions;
        std::sscanf(options.c_str(), "%d %d %d %d %d %d", &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
    }
    // Falls back on the third image option, so it must come after that text has been parsed.
    s.iCrossHairOption = ReadInt("Extended Cross Hair Option", s.iImageOptions[2]);
    s.fRotStep2D3D =
        ReadRegFloat(kAppName, kPreferencesSection, "Rotation step in 2D 3D viewing mode", 1.0f);
    s.bShowImageFrame = ReadInt("Option show image frame", 1);
    s.bShowViewLabels = ReadInt("Option show view labels", 0);
    // 8421504 is 0x808080, the same middle level in all three colour bytes.
    s.crGLBackground = static_cast<uint32_t>(ReadInt("GL background color", 8421504));
    s.iAnimationSpeed = ReadInt("Animation speed", 15);
    s.iAnimationAxis = ReadInt("Animation axis", 0);
    s.bAnimationCyclic = ReadInt("Animation cyclic style", 1) != 0 ? 1 : 0;
}

void WritePreferenceValues(DocumentState& s, int keepInMemory) {
    if (!s.strLatestDataType.empty()) WriteText("Latest image data type", s.strLatestDataType);
    // Very short paths are stored as empty texts, which ReadPreferenceValues skips, keeping the
    // field it already has.
    WriteText("System folder", s.strSystemFolder.size() < 2 ? "" : s.strSystemFolder);
    WriteText("Annotation setting file", s.strAnnotationFile.size() < 5 ? "" : s.strAnnotationFile);
    WriteInt("Latest show coronal flag", s.bLatestShowCoronal);
    WriteInt("Latest show sagittal flag", s.bLatestShowSagittal);
    // Only the methods 0 to 5 are stored; with a larger number the previous entry stays.
    if (s.wRgbToGray <= 5) WriteInt("Default RGB to gray method", s.wRgbToGray);
    WriteInt("Show reference shadow image if available", s.bShowShadowImage);
    WriteInt("Disable automatic handmode", s.bNoAutoHandmode);
    WriteInt("Show GL window automatically", s.bShowGLWindow);
    WriteInt("Start animation automatically", s.bStartAnimation);
    WriteInt("Enable 3D viewing for shadow images", s.bEnable3DShadow);
    WriteInt("Enable 3D viewing for RGB images", s.bEnable3DRgb);
    WriteInt("Load 3D data automatically", s.bAutoLoad3D);
    WriteInt("Always load all time frames if applicable", s.bLoadAllFrames);
    WriteInt("Always down-sample if necessary", s.bAlwaysDownsample);
    // Without `keepInMemory` the entry in the store is left as it is, even if the document's field
    // has changed.
    if (keepInMemory) WriteInt("Keep 3D data in memory if possible", s.bKeepInMemory);
    // Both in-plane limits go back to 1024 in the document as well as in the store, so a limit of
    // 2048 that was read does not outlast the next write. Only the Z limit carries the document's
    // own value.
    s.iDownsampleLimitX = 1024;
    s.iDownsampleLimitY = 1024;
    WriteInt("Down-sample limit X", s.iDownsampleLimitX);
    WriteInt("Down-sample limit Y", s.iDownsampleLimitY);
    WriteInt("Down-sample limit Z", s.iDownsampleLimitZ);
    WriteInt("Registration strategy in 3D", s.iRegStrategy3D);
    WriteInt("Preview dimension in 3D reg", s.iRegPreviewDim);
    WriteInt("Maximum iteration number in pseudo3D registration", s.iMaxPseudo3DIter);
    WriteInt("Preferred image blending mode", s.iBlendMode);
    WriteInt("Last-used 3D-registration save option - full volume or VOI", s.iRegSaveOption[0]);
    WriteInt("Last-used 3D-registration save option - from memory or disk", s.iRegSaveOption[1]);
    WriteInt("Last-used 3D-registration save option - as displayed or original",
             s.iRegSaveOption[2]);
    WriteInt("Last-used 3D-registration save option - file format", s.iRegSaveOption[3]);
    WriteInt("Last-used 3D-registration save option - save diff", s.iRegSaveOption[4]);
    WriteInt("Last-used 3D-registration save option - save ref", s.iRegSaveOption[5]);
    WriteInt("Alternative 3D layout", s.iAlt3DLayout);
    WriteInt("3D-registration Keep Load Option", s.iRegKeepLoadOption);
    WriteStep("Shift step in pixels", s.fShiftStep, 0.1f);
    WriteStep("Rotation step in degrees", s.fRotationStep, 0.01f);
    WriteStep("Scaling step", s.fScalingStep, 0.0001f);
    WriteInt("Down-sample method", s.iDownsampleMethod);
    WriteInt("Apply consistency check before loading in 3D", s.bConsistencyCheck ? 1 : 0);
    WriteInt("Latest fit-to-screen flag", s.bFitToScreen);
    if (!s.strLatestDirectory.empty()) WriteText("Latest image directory", s.strLatestDirectory);

    // The cross-hair option kept in third place is the stored one when it is valid.
    int stored[6] = {};
    int third = 1;
    // The old text must be read before the same entry is overwritten below. Its third number
    // counts only if all six parse and it lies in 0 to 2; otherwise 1 is written. A stored "0 1 2
    // 0 1 1" keeps its 2, whatever `iImageOptions[2]` holds.
    const std::string before = ReadText("Latest image options", "");
    if (std::sscanf(before.c_str(), "%d %d %d %d %d %d", &stored[0], &stored[1], &stored[2],
                    &stored[3], &stored[4], &stored[5]) == 6 &&
        stored[2] >= 0 && stored[2] <= 2)
        third = stored[2];
    const int32_t* o = s.iImageOptions;
    WriteText("Latest image options",
              FormatC("%d %d %d %d %d %d", o[0], o[1], third, o[3], o[4], o[5]));
    // The cross-hair choice now in use goes into this entry of its own, which is the one
    // ReadPreferenceValues prefers over the third image option.
    WriteInt("Extended Cross Hair Option", s.iCrossHairOption);
    // A zero or negative rotation step is stored as 1.0, while the document's field stays
    // unchanged.
    WriteRegFloat(kAppName, kPreferencesSection, "Rotation step in 2D 3D viewing mode",
                  s.fRotStep2D3D <= 0 ? 1.0f : s.fRotStep2D3D, 6);
    WriteInt("Option show image frame", s.bShowImageFrame);
    WriteInt("Option show view labels", s.bShowViewLabels);
    WriteInt("GL background color", static_cast<int32_t>(s.crGLBackground));
    WriteInt("Animation speed", s.iAnimationSpeed);
    WriteInt("Animation axis", s.iAnimationAxis);
    WriteInt("Animation cyclic style", s.bAnimationCyclic ? 1 : 0);
}

// Tries the stored folder, then the default, then a person, and stops at the first that serves, so
// `choose` is not called unless the default folder cannot be made.
std::string SettleTempFolder(const std::string& defaultFolder, const TempFolderChooser& choose) {
    const std::string stored = ReadText("Temporary directory", "");
    // A bare "C:" is refused even if a folder of that name exists. A stored folder that has since
    // gone is treated like none and its entry is replaced below.
    if (!stored.empty() && stored != "C:" && IsFolder(stored)) return stored;
    if (MakeFolder(defaultFolder)) {
        WriteText("Temporary directory", defaultFolder);
        return defaultFolder;
    }
    // An empty chooser counts as a cancelled one; calling it would throw.
    const std::string picked = choose ? choose() : std::string();
    // The folder returned here could not be created, so the caller must not take its existence for
    // granted.
    if (picked.empty()) return defaultFolder;
    // The picked folder is stored without a check of its own; the next call tests it like other
    // stored folders.
    WriteText("Temporary directory", picked);
    return picked;
}

std::string WithProductFolder(const std::string& folder) {
    // sizeof counts the closing zero too, so one is taken off, which leaves 6.
    const size_t n = sizeof kProduct - 1;
    // At least one character must stand before the name, so "Tarvel" alone still gets a
    // sub-folder. Only the ending is compared, not a whole path part: "/data/tarvel" and
    // "/data/MyTarvel" are both returned as they are.
    if (folder.size() >= n + 1 && strcasecmp(folder.c_str() + folder.size() - n, kProduct) == 0)
        return folder;
    const std::string sub = folder + "/" + kProduct;
    // A failure falls back to the folder itself, so the result is usable whenever `folder` was.
    return MakeFolder(sub) ? sub : folder;
}
