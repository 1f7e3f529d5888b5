// Actions > Save ... > the coronal, sagittal and transaxial images "As a Dataset": a name is
// proposed and asked for, and one writer does the work (the orthogonal series, the turned
// volume in memory, the processed 2D series or the overlaid series).
#include "core/VolumeBuffer.h"
#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "export/engine/save_command_names.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/save_command_inputs.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The chosen name less its dot and three-letter extension.
std::string ChosenStem(const std::string& chosen) {
    // "a.bmp" gives "a". A name of four characters or fewer has nothing before the extension and
    // gives an empty stem.
    return chosen.size() > 4 ? chosen.substr(0, chosen.size() - 4) : std::string();
}

}  // namespace

// The orientation codes used throughout the save commands: 0 transaxial, 1 coronal, 2 sagittal.
void CMainFrame::OnSaveCoronalDataset() { SaveOrthogonalDataset(1); }
void CMainFrame::OnSaveSagittalDataset() { SaveOrthogonalDataset(2); }
void CMainFrame::OnSaveTransaxialDataset() { SaveOrthogonalDataset(0); }

void CMainFrame::SaveOrthogonalDataset(int orientation) {
    CTarvelDoc* doc = document_;
    if (doc == nullptr) return;
    SettleAnimation();
    const PlaneSaveTexts& texts = PlaneTexts(orientation);
    // Overlaid images can be saved for the transaxial plane alone. The other two are turned away
    // here, before the smoothing question, so the overlay branch further down only meets
    // orientation 0.
    if (doc->bOverlayMode && orientation != 0) {
        MessageBox(this, QString::fromUtf8(texts.notProvided), QStringLiteral("Attention!"), MB_OK);
        return;
    }
    SmoothingArguments smoothing;
    if (!ConfirmSmoothing(*doc, smoothing)) return;
    if (doc->bOverlayMode) {
        SaveOverlaidDataset();
        return;
    }
    // This string changes its meaning on the way: first the proposed name, then, after
    // AskSaveImageFiles, the chosen name with its extension, and at last the bare stem for the
    // writers.
    std::string stem = DefaultSaveStem(*doc);
    int dataKind = DocumentDataKind(*doc);
    const int sourceType = doc->GetFileTypeIndex(doc->strFilePath);

    if (orientation == 0 && doc->iViewMode == kView2D) {
        if (!doc->AskSaveImageFiles("Save images(smoothed) as a new dataset", stem, sourceType,
                                    dataKind, 1, 1, 0, 1))
            return;
        // In this branch stem keeps its extension: the writer gets a shortened copy, and the file
        // type is read from the full name in the same call.
        std::string report;
        // The writer shows its own failures in an "Error" box.
        doc->SaveProcessedImages(report, ChosenStem(stem).c_str(), doc->GetFileTypeIndex(stem), 0,
                                 unsigned(smoothing.filter), unsigned(smoothing.size),
                                 smoothing.passes);
        return;
    }

    const SaveNaming naming = DatasetSaveNaming(
        orientation, doc->iViewMode, orientation == 1 ? doc->iResizeX : doc->iResizeY,
        doc->voiOrigin);
    stem += naming.suffix;
    // Decides between the two writers: an unturned volume goes to SaveOrthogonalImages, a turned
    // one to SaveRotatedDataset, which needs the whole volume in memory.
    const bool rotated = SaveNeedsRotation(orientation, doc->poseView);
    // A failed move into memory leaves an empty volume behind: only a filled one counts.
    const bool inMemory = doc->pImg3D != nullptr && doc->bImg3DInRam;
    if (rotated) {
        dataKind = 1;
        const bool warn = orientation == 0 ? inMemory : !inMemory;
        if (warn && MessageBox(this, Text(RotationWarning(orientation)),
                               QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
            return;
    }
    if (!doc->AskSaveImageFiles(naming.title.c_str(), stem, sourceType, dataKind, 1, !rotated, 0,
                                0))
        return;
    // The file type comes from the extension, so it has to be read before the next line cuts that
    // off.
    const int format = doc->GetFileTypeIndex(stem);
    stem = ChosenStem(stem);

    if (!rotated) {
        if (!doc->SaveOrthogonalImages(orientation, stem.c_str(), format, 0, smoothing.filter,
                                       smoothing.size, smoothing.passes, 0))
            MessageBox(this, QString::fromUtf8(texts.saveFailure), QStringLiteral("Error!"),
                       MB_OK | MB_ICONERROR);
        return;
    }
    if (!inMemory) {
        std::string message;
        // Both the result and the pointer are tested because SaveRotatedDataset dereferences
        // pImg3D without a check of its own.
        if (!doc->MoveVolumeToMemory(message, 1) || doc->pImg3D == nullptr) {
            const QString text = Text(message + texts.loadFailure);
            // A transaxial save ends with the message. For the other two planes OK leads on to
            // SaveVOI with the same plane and stem, where a smaller part can be saved.
            if (orientation == 0) {
                MessageBox(this, text, QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
            } else if (MessageBox(this, text, QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK) {
                SaveVOI(orientation, stem);
            }
            return;
        }
    }
    SaveRotatedDataset(orientation, stem, format);
}

// The caller must have the volume in memory and pass the stem without its extension. Images are
// written first and the log second, so a failed save leaves before SaveLogCS is called.
void CMainFrame::SaveRotatedDataset(int orientation, const std::string& stem, int format) {
    CTarvelDoc* doc = document_;
    VolumeBuffer& volume = *doc->pImg3D;
    // The writer counts voxels: a colour volume is as wide as a grey one.
    const vec3 size{float(volume.width), float(volume.height), float(volume.slices)};
    std::string message;
    int lastIndex = 0, firstIndex = 0;
    if (!doc->SaveDataset(message, doc->poseView, size, vec3{0, 0, 0}, stem, format, &volume,
                          nullptr, uint8_t(orientation), 0, nullptr, nullptr, nullptr, &lastIndex,
                          &firstIndex, nullptr, nullptr, uint8_t(doc->iSchemeLow),
                          uint8_t(doc->iSchemeHigh))) {
        MessageBox(this, Text(message + "\nFailed saving data."), QStringLiteral("Attention!"),
                   MB_OK);
        return;
    }
    const std::string history = SavedDatasetHistory(orientation, doc->iResizeX, doc->iResizeY,
                                                    doc->iResizeZ, doc->poseView);
    float low = doc->fWindowMin, high = doc->fWindowMax, slope = 1.0f, intercept = 0.0f;
    float scale = 0, offset = 0;
    bool range = false, hounsfield = false;
    const int bits = doc->imgHeader.biBitCount;
    // GetAttenuationScale stands first because it fills scale and offset. The range is logged only
    // if the window's lower end is above 0 or, for 16 and 32 bits, its upper end is below 65535;
    // otherwise the log call gets null pointers.
    if (doc->GetAttenuationScale(&scale, &offset) &&
        (doc->fWindowMin > 0 || ((bits == 16 || bits == 32) && doc->fWindowMax < 65535))) {
        range = true;
        // The two ends are the values of grey 0 and grey 255. A scale of 0.5 with an offset of 10
        // gives 10 and 10 + 127.5 = 137.5.
        low = offset;
        high = offset + 255.0f * scale;
        hounsfield = doc->GetHounsfieldScale(&slope, &intercept) != 0;
    }
    // Built from the document's own default stem, not from the chosen one, so it does not depend
    // on the name typed in.
    const std::string sourceLog = DefaultSaveStem(*doc) + ".log";
    std::string report;
    doc->SaveLogCS(stem.c_str(), history.c_str(), report, range ? &low : nullptr,
                   range ? &high : nullptr, hounsfield ? &slope : nullptr,
                   hounsfield ? &intercept : nullptr, sourceLog.c_str());
    std::string text = message;
    if (!report.empty()) text += "\n" + report;
    text += FormatC("\nSaved in %s", stem.c_str());
    MessageBox(this, Text(text), QStringLiteral("Attention!"), MB_OK);
}

void CMainFrame::SaveOverlaidDataset() {
    CTarvelDoc* doc = document_;
    if (doc->pOverlaySetup == nullptr) return;
    // The proposal lies in the folder of the source and keeps its prefix.
    std::string chosen = GetFolder(doc->strFilePath, true) +
                         GetDatasetPrefix(doc->strFilePath, int8_t(doc->nIndexLength)) +
                         "_Overlay_";
    if (!doc->AskSaveImageFiles("Save overlaid images as a new dataset", chosen, kFileBmp, 3, 0, 1,
                                0, 0))
        return;
    const DatasetInfo& ds = doc->dsInfo;
    // The writer is given the full name of the first image. Its number and digit count are those
    // of the source, so overlaid files keep the numbering of the images they come from.
    const std::string first = FormatC(
        "%s%s.bmp", ChosenStem(chosen).c_str(),
        MakeDigitPattern(ds.iFirstSeq, doc->nIndexLength, false).c_str());
    const OverlaySetup& setup = *doc->pOverlaySetup;
    std::string report;
    // The end number is exclusive: 50 images from 1 with step 2 pass 1 and 101, though the last
    // image is 99. SaveOverlaidImage passes n and n + 1 in the same way for one image.
    if (!doc->SaveOverlaidImages(report, setup, ds.iFirstSeq,
                                 ds.iFirstSeq + ds.iTotalSeq * ds.iSeqStep, first.c_str(), nullptr,
                                 1, setup.blendMode == 3))
        MessageBox(this,
                   Text("Failed saving overlayed images. " +
                        FormatC("Possible reason: %s", report.c_str())),
                   QStringLiteral("Attention!"), MB_OK);
}
