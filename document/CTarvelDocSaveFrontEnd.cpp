// The steps every image-writing command takes before its writer: the warning about states that
// change what is saved, the chooser with its prefix-clash check and grey-value notes, and the
// deletion of an old dataset under the chosen prefix.
#include <array>
#include <cmath>
#include <filesystem>
#include <strings.h>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "export/engine/dataset_deletion.h"
#include "export/engine/save_choice.h"
#include "formats/dataset_files.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Compares resolved paths, so "data/../scans" and "scans" match. An empty folder stands for the
// current one. If either path cannot be resolved the answer is false, meaning not known to be the
// same.
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto ca = std::filesystem::weakly_canonical(a.empty() ? "." : a, ec1);
    const auto cb = std::filesystem::weakly_canonical(b.empty() ? "." : b, ec2);
    return !ec1 && !ec2 && ca == cb;
}

// The digit counts under which an older dataset may exist: the document's and the common 4.
std::vector<int> ClashDigitCounts(int indexLength) {
    // With a length of 4 the two counts coincide, and listing both would report and delete the
    // same files twice.
    if (indexLength == 4) return {4};
    return {indexLength, 4};
}

}  // namespace

// Collects a warning for each state that alters the saved result and asks once for all of them.
// Returns 1 without asking when there is nothing to warn about, otherwise 1 only for Yes.
int CTarvelDoc::ConfirmSaveConditions(int* smoothing) {
    if (smoothing != nullptr) *smoothing = bDisplayFilter;
    std::string text;
    if (bDisplayFilter) text += "\nSmoothing option is ON. ";
    // A w of 1 means no rotation; the small tolerance absorbs rounding.
    if (std::fabs(poseView.rotation.w - 1.0f) > 1e-7f) text += "\nImage is rotated. ";
    if ((iViewMode == kView3D && nVolSlices < nVolSlicesTotal) ||
        (iViewMode == kView3DVoi && nVoiSlices < nVoiSlicesTotal))
        text += "\nDataset is not completely loaded: part of the image will be missing.";
    // Each warning is far longer than 4 characters, so this amounts to asking whether any was
    // added.
    if (text.size() < 4) return 1;
    text += "\nDo you want to continue?";
    return MessageBox(OwnerWindow(), Text(text), QStringLiteral("Attention"), MB_YESNO) == IDYES;
}

// Returns 1 when the listed files are removed, 0 when a removal failed, and -1 when the arguments
// or the listing were unusable. Only the 0 case fills in `failure`, so a caller wanting to notice
// -1 must look at the return value.
int CTarvelDoc::DeleteDatasetFiles(const char* prefix, const char* extension, int log,
                                   int companions, int first, int last, uint8_t digits,
                                   std::string* failure) {
    if (prefix == nullptr || extension == nullptr) return -1;
    DatasetDeletionRequest request;
    request.prefix = prefix;
    request.extension = extension;
    request.log = log != 0;
    request.companions = companions != 0;
    request.first = first;
    request.last = last;
    request.digits = digits;
    std::vector<std::string> files;
    if (!ListDatasetDeletion(request, files)) return -1;
    std::string failedFile;
    int cause = 0;
    if (RemoveListedFiles(files, failedFile, cause)) return 1;
    if (failure != nullptr)
        *failure = FormatC("Failed to delete %s. \nPossible reason: %s", failedFile.c_str(),
                           FailureReason(cause));
    return 0;
}

// Asks for a file name until one is acceptable, then shows the notes on grey values. With
// checkPrefix set, `path` becomes the series path derived from the choice, and files already under
// that prefix are deleted with the user's consent. Returns 1 to go on with the save and 0 when the
// user cancels, no format can be preselected or a deletion fails.
int CTarvelDoc::AskSaveImageFiles(const char* title, std::string& path, int format, int dataKind,
                                  int checkPrefix, int gammaApplied, int noNotes, int allowTif) {
    const auto preselection = PreselectSaveFormat(format, dataKind);
    if (!preselection) return 0;
    FileDialogRequest request;
    request.owner = OwnerWindow();
    request.caption = title != nullptr ? QString::fromUtf8(title) : QString();
    for (const SaveFilter& filter : SaveFilterList(dataKind, allowTif != 0))
        request.filters << Text(filter.description);
    const int entries = request.filters.size();
    // The list may be shorter than the preselection expects, for example without TIFF; an index
    // past its end falls back to the first filter.
    request.filterIndex = preselection->filterIndex < entries ? preselection->filterIndex : 0;
    request.defaultExtension = Text(preselection->extension);
    request.overwritePrompt = true;
    // Empty when no file is loaded, which turns the own-prefix test below off.
    const std::string ownPrefix =
        strFilePath.empty() ? std::string() : GetAdjacentFileName(strFilePath, false, nIndexLength);

    for (;;) {
        // `path` carries the last choice over, so after a refusal the dialog reopens with it.
        request.path = Text(path);
        const std::string chosen = ChooseSaveFile(request).toStdString();
        if (chosen.empty()) return 0;
        path = chosen;
        // A name with nothing left once its extension is removed cannot serve as a prefix, so the
        // dialog returns.
        if (RemoveFileExt(GetFileName(chosen)).empty()) continue;
        if (!checkPrefix) break;

        const SavePrefix saved = ChosenSavePrefix(chosen, nIndexLength);
        path = saved.path;
        // A save under the loaded dataset's own prefix would delete its source below.
        if (!ownPrefix.empty() &&
            strcasecmp(GetFileName(saved.prefix).c_str(), GetFileName(ownPrefix).c_str()) == 0 &&
            SameFolder(GetFolder(saved.prefix, false), GetFolder(ownPrefix, false))) {
            MessageBox(OwnerWindow(),
                       QStringLiteral("The chosen prefix is that of the loaded dataset. Please "
                                      "choose a different prefix."),
                       QStringLiteral("Attention"), MB_OK | MB_ICONWARNING);
            continue;
        }
        std::string listing;
        std::vector<std::pair<int, std::array<int32_t, 8>>> found;
        // The two flags start from the good case: one failed listing clears `listed`, and one
        // digit count with files sets `any`. A failure is handled first, since an incomplete
        // listing cannot show that the prefix is free.
        bool listed = true, any = false;
        for (const int digits : ClashDigitCounts(nIndexLength)) {
            std::string text;
            std::array<int32_t, 8> ranges{};
            // `found` is empty only on the first pass, so that argument is true for the first
            // digit count and false for the second.
            const int described = DescribeDatasetFiles(saved.prefix, &text, found.empty(), &ranges,
                                                       static_cast<int8_t>(digits));
            if (described < 0) listed = false;
            if (described == 0) any = true;
            listing += text;
            // The ranges stay with their digit count, because the deletion below needs both to
            // name the same files.
            found.push_back({digits, ranges});
        }
        if (!listed) {
            MessageBox(OwnerWindow(),
                       QStringLiteral("Failed to check if the prefix is used. To avoid conflict, "
                                      "please choose a different prefix."),
                       QStringLiteral("Attention"), MB_OK | MB_ICONWARNING);
            continue;
        }
        if (!any) break;
        const std::string question =
            "Files exist with given prefix (using the same prefix as input may cause loss of "
            "data): \n" +
            listing + "\nDelete all of them?";
        if (MessageBox(OwnerWindow(), Text(question), QStringLiteral("Attention"),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            continue;
        // The order must match the slots of `ranges`: slot i holds the first index for extension i
        // and slot i + 4 the last. For "tif", i = 1, the run goes from ranges[1] to ranges[5]; a
        // negative value in either skips the extension.
        static const char* const kExtensions[] = {"bmp", "tif", "jpg", "png"};
        std::string failure;
        // The first reported failure ends the inner loop and keeps it from starting again for the
        // other digit count, so the message names the file that stopped the work.
        for (const auto& [digits, ranges] : found)
            for (int slot = 0; slot < 4 && failure.empty(); ++slot)
                if (ranges[slot] >= 0 && ranges[slot + 4] >= 0)
                    DeleteDatasetFiles(saved.prefix.c_str(), kExtensions[slot], 1, 1, ranges[slot],
                                       ranges[slot + 4], static_cast<uint8_t>(digits), &failure);
        if (!failure.empty()) {
            MessageBox(OwnerWindow(), Text(failure), QStringLiteral("Error!"),
                       MB_OK | MB_ICONERROR);
            // Files removed before the failure stay removed; the save is given up rather than
            // mixed with what remains.
            return 0;
        }
        break;
    }

    // Notes are made only for data kinds 1 and 2; other kinds are accepted here without a further
    // question.
    if (noNotes || (dataKind != 1 && dataKind != 2)) return 1;
    SaveNoteInputs notes;
    // The presence of a histogram decides this, taken from the image in 2D mode and from the
    // volume in the others.
    notes.sixteenBit =
        (iViewMode == kView2D ? pImageHistogram.get() : pVolumeHistogram.get()) != nullptr;
    notes.windowMin = fWindowMin;
    notes.windowMax = fWindowMax;
    notes.dispLow = iSchemeLow;
    notes.dispHigh = iSchemeHigh;
    notes.colorScheme = iColorScheme;
    notes.gammaPercent = iGammaPercent;
    // Read from the final path, so it follows the extension the user actually chose, not the
    // preselected format.
    notes.outputType = GetFileTypeIndex(path);
    notes.gammaApplied = gammaApplied != 0;
    std::string note = SaveNoteText(notes);
    // No text means nothing worth telling, and the save goes on without a question.
    if (note.empty()) return 1;
    note += "\nContinue to save image(s)?";
    return MessageBox(OwnerWindow(), Text(note), QStringLiteral("Attention"), MB_OKCANCEL) == IDOK;
}
