// The multi-VOI panel's options prompt with the default list's configuration, and its "Load" and
// "Keep" buttons for VOI list files.
#include <QCheckBox>
#include <QFileInfo>
#include <cmath>

#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list_ops.h"
#include "navigation/C3DROIDlg.h"
#include "navigation/engine/multi_voi_rules.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "shell/engine/view_layout.h"

namespace {

constexpr const char* kVlfFilter = "Text file (*.vlf)";

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Strips whitespace at the front only: "  Lung " becomes "Lung ", with its last blank kept. Text
// made of nothing but whitespace comes out empty, which is what OnOptions tests for.
std::string LeftTrimmed(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    return text.mid(i).toStdString();
}

// Compares through QString rather than byte by byte, so a label retyped in another case, "voi" for
// "VOI", counts as the same label and raises no question about renaming.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return Text(a).compare(Text(b), Qt::CaseInsensitive) == 0;
}

// A temporary list released when it goes.
struct ReadList {
    // Zeroed at the start, so the destructor has a defined list to release even when parsing gives
    // up before filling it.
    VoiList list{};
    ~ReadList() { ReleaseVoiList(list); }
};

}  // namespace

// Paths under five characters are refused before the disk is asked. That covers the empty path
// LoadOptions leaves when there is no document.
bool C3DROIDlg::DefaultListExists() const {
    return strDefaultVlf.size() >= 5 && FileExists(strDefaultVlf);
}

// Fills the options from storage, then fits them to the document. The default list's path depends
// on the document's system folder, so without a document the path is emptied and the default list
// is switched off.
void C3DROIDlg::LoadOptions() {
    ReadMultiVoiOptions(options);
    if (doc_ != nullptr) {
        strDefaultVlf = DefaultVoiListFile(doc_->strSystemFolder);
        // The flag is dropped in memory only; nothing is written back here. The stored choice
        // changes when OnOptions is next confirmed.
        if (options.bUseDefaultVlf && !DefaultListExists()) options.bUseDefaultVlf = 0;
    } else {
        strDefaultVlf.clear();
        options.bUseDefaultVlf = 0;
    }
    // The prefix is copied before ReadDefaultVoiLabel gets the options, so a label that call puts
    // into them does not reach strLabelPrefix. Swapping the two lines could change the name given
    // to the current VOIs.
    strLabelPrefix = options.strDefaultLabel;
    ReadDefaultVoiLabel(options);
}

// The prompt works on copies of the settings, and the options are assigned only after OK with a
// usable label. Cancel, even after a rejected label, leaves options, labels and stored settings as
// they were.
void C3DROIDlg::OnOptions() {
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Options for multi-VOI function");
    prompt.valueShown[0] = 1;
    QString label = QStringLiteral("Default VOI label (%1)").arg(Text(options.strDefaultLabel));
    // With automatic labelling off, the VOIs carry names of their own, so there is no current
    // prefix to show.
    if (bAutoLabel && !strLabelPrefix.empty())
        label += QStringLiteral(",current is %1").arg(Text(strLabelPrefix));
    prompt.labelText[0] = label;
    prompt.valueText[0] = Text(options.strDefaultLabel);
    const char* checks[4] = {"Use default VOI's at first loading", "Save VOI in sub-folder",
                             "Remove original images after saving VOI's",
                             "Create SPR file for each saved VOI"};
    for (int i = 0; i < 4; ++i) {
        prompt.checkShown[i] = 1;
        prompt.checkText[i] = QString::fromUtf8(checks[i]);
    }
    prompt.checkState1 = options.bUseDefaultVlf;
    prompt.checkState2 = options.bSaveInSubfolder;
    prompt.checkState3 = options.bRemoveOriginals;
    prompt.checkState4 = options.bCreateSpr;
    // Kept because the loop overwrites strDefaultLabel, while the renaming question further down
    // depends on whether the label really changed.
    const std::string oldLabel = options.strDefaultLabel;
    // Only a blank label brings the prompt up again; a valid one runs through to the break at the
    // end of the body.
    while (prompt.DoModal() == IDOK) {
        const std::string value = LeftTrimmed(prompt.valueText[0]);
        if (value.empty()) {
            MessageBox(this, QStringLiteral("Invalid default VOI label. Please input again."),
                       QStringLiteral("Attention!"), MB_OK);
            continue;
        }
        options.strDefaultLabel = value;
        options.bSaveInSubfolder = prompt.checkState2 ? 1 : 0;
        options.bRemoveOriginals = prompt.checkState3 ? 1 : 0;
        options.bCreateSpr = prompt.checkState4 ? 1 : 0;
        const int useDefault = prompt.checkState1 ? 1 : 0;
        // Leaving the box ticked while the file has since vanished counts as a change, so the
        // configuration is offered again. A box that was off and stays off needs no file.
        const bool unchanged =
            useDefault == options.bUseDefaultVlf && (!useDefault || DefaultListExists());
        if (!unchanged && !useDefault) {
            options.bUseDefaultVlf = 0;
        } else if (!unchanged) {
            ConfigureDefaultList();
            // The flag follows the file's presence, not the answers given. Backing out of the
            // configuration still switches the default list on if the file was already there, and
            // leaves it off if there is none.
            options.bUseDefaultVlf = DefaultListExists() ? 1 : 0;
        }
        // Asks only when the new default differs from both the old default and the prefix in use.
        // Going from "VOI" to "Lesion" with prefix "VOI" asks; with prefix "Lesion" already in use
        // it does not, as nothing would be renamed.
        if (!SameIgnoringCase(options.strDefaultLabel, oldLabel) &&
            !SameIgnoringCase(options.strDefaultLabel, strLabelPrefix)) {
            const QString question =
                bAutoLabel
                    ? QString::asprintf("Default VOI name is now: %s. Replace the current name "
                                        "(%s)?",
                                        options.strDefaultLabel.c_str(), strLabelPrefix.c_str())
                    : QString::asprintf(
                          "Default VOI name is now: %s. For current VOI's, the automatic naming "
                          "is turned off."
                          "\nUse default VOI name will turn on automatic naming, which also "
                          "implies discarding current names."
                          "\nDo you want to apply the default VOI name to current VOI list?",
                          options.strDefaultLabel.c_str());
            // Declining keeps the new default for later but leaves the present labels, the prefix
            // and the automatic labelling alone.
            if (MessageBox(this, question, QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK) {
                bAutoLabel = 1;
                strLabelPrefix = options.strDefaultLabel;
                if (doc_ != nullptr) RelabelVois(doc_->voiList, strLabelPrefix);
                RefreshList();
                SetCurrentVoi(iCurVoi);
            }
        }
        // Taken after the question, so it holds the prefix really in use: the new default if it
        // was accepted, otherwise the earlier one.
        options.strLastUsedLabel = strLabelPrefix;
        WriteMultiVoiOptions(options, strLabelPrefix);
        break;
    }
}

// Puts a list at strDefaultVlf, either by writing the current VOIs there or by copying a chosen
// file over it. It reports nothing back and leaves bUseDefaultVlf alone; OnOptions looks for the
// file afterwards. Each cancelled question returns early.
void C3DROIDlg::ConfigureDefaultList() {
    std::string description;
    // The tests run in this order so that DescribeVoiFiles is called only with an existing file
    // and a document.
    const bool described = FileExists(strDefaultVlf) && doc_ != nullptr &&
                           doc_->DescribeVoiFiles(strDefaultVlf.c_str(), description) > 0;
    QString question;
    if (described) {
        question = QString::asprintf(
                       "Use default VOI list is switched on. This means: \n"
                       "    By starting multi-VOI, if no previously used list is found, the "
                       "default list will be loaded from %s. \n",
                       strDefaultVlf.c_str()) +
                   QString::asprintf("This default list is configured as: \n%s\n\n",
                                     description.c_str()) +
                   QStringLiteral("To apply this list now, use the load button.\n\n"
                                  "You can also reconfigure it by updating with current list, or "
                                  "select from a different file.\nRec-configure now?\n\n");
    } else {
        question = QString::asprintf("The default VOI list file is not found: %s\n\n",
                                     strDefaultVlf.c_str()) +
                   QStringLiteral("You can manually copy a properly configured VOI list to it; "
                                  "then try again afterwards.\n\n"
                                  "Or, do you want to configure it now? ");
    }
    if (MessageBox(this, question, QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK) return;
    const int count = doc_ != nullptr ? doc_->voiList.nVoi : 0;
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Configure default VLF file.");
    prompt.messageText = QStringLiteral("Two options available. Please select one.");
    prompt.checkShown[0] = prompt.checkShown[1] = 1;
    prompt.checksExclusive = 1;
    prompt.checkText[0] = QString::asprintf("Save current list with %d VOI's as default", count);
    prompt.checkText[1] = QStringLiteral("Select an existing VLF file as default");
    prompt.checkState1 = 1;
    prompt.checkState2 = 0;
    if (prompt.DoModal() != IDOK) return;
    // Starts from the second box, but a failed save of the current list can still turn it on
    // below, so both choices can end in the file dialog.
    bool select = prompt.checkState2 != 0;
    if (prompt.checkState1 && doc_ != nullptr) {
        // No pose is passed, unlike in OnKeep, which hands over the document's pose when the view
        // is rotated. Fewer VOIs written than the list holds counts as failure.
        const int written = doc_->SaveVoiList(strDefaultVlf.c_str(), &doc_->voiList, nullptr);
        if (written < count &&
            MessageBox(this,
                       QStringLiteral("Failed to update default VLF file with current VOI list.\n"
                                      "Do you want to select an existing VLF file as default? "),
                       QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK)
            select = true;
    }
    if (!select) return;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Select a VLF file as default(*.vlf)");
    request.path = Text(strDefaultVlf);
    request.filters = {QString::fromUtf8(kVlfFilter)};
    request.defaultExtension = QStringLiteral("vlf");
    request.mustExist = true;
    const QString chosen = ChooseOpenFile(request);
    if (chosen.isEmpty()) return;
    // A copy over the default goes through a temporary file, so a failed one keeps the old list.
    if (!CopyFileOver(chosen.toStdString(), strDefaultVlf))
        MessageBox(this, QStringLiteral("Failed to copy %1 to %2.").arg(chosen, Text(strDefaultVlf)),
                   QStringLiteral("Attention!"), MB_OK);
}

// Makes the view's rotation match the list just loaded: a rotated file replaces the pose, an
// unrotated one resets a rotated view, and if neither is rotated it returns before any redraw. It
// uses doc_ untested, so the caller must have a document.
std::string C3DROIDlg::TakeListRotation(bool fileRotated, const RegPose& filePose) {
    std::string message;
    if (fileRotated) {
        doc_->poseView = filePose;
        message = "The loaded VOI list contains global rotation: it is applied automatically. ";
    } else if (PoseIsRotated(doc_->poseView)) {
        doc_->poseView.Reset();
        message = "The loaded VOI list contains no rotation. Reset current rotation. ";
    } else {
        return message;
    }
    // For a unit axis2, a z part of 1 means the third axis has not tilted, leaving at most a turn
    // about z. The tolerance allows a tilt of about 0.08 degrees: 0.05 degrees is off by roughly
    // 4e-7 and passes 0 to the view, 1 degree is off by 1.5e-4 and passes 100.
    const bool aboutZ = std::fabs(doc_->poseView.axis2.z - 1.0f) <= 1e-6f;
    if (DocumentView* view = View()) view->ShowTurnedVolume(aboutZ ? 0 : 100);
    return message;
}

// The labelling state changes only once the copy has delivered exactly `count` VOIs.
bool C3DROIDlg::TakeVoiList(const VoiList& read, int count, const std::string& prefix) {
    if (CTarvelDoc::CopyVoiList(read, doc_->voiList) != count) return false;
    // A file without a prefix brings names of its own, so automatic labelling goes off. The old
    // prefix is kept for when it is turned on again.
    bAutoLabel = prefix.empty() ? 0 : 1;
    if (!prefix.empty()) strLabelPrefix = prefix;
    return true;
}

// The file is parsed into a temporary list first, so a cancelled dialog or a file yielding no VOI
// leaves the document's list and rotation untouched.
void C3DROIDlg::OnLoad() {
    if (!Ready()) return;
    std::string proposed = doc_->DefaultVoiListPath();
    // The document's own list file comes first and the default is the fallback. Only the folder of
    // the result goes to the dialog, so no file is preselected.
    if (!FileExists(proposed) && FileExists(strDefaultVlf)) proposed = strDefaultVlf;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Read VOI definition from a text file (*.vlf)");
    request.path = QFileInfo(Text(proposed)).absolutePath();
    request.filters = {QString::fromUtf8(kVlfFilter)};
    request.defaultExtension = QStringLiteral("vlf");
    request.mustExist = true;
    const QString chosen = ChooseOpenFile(request);
    if (chosen.isEmpty()) return;
    ReadList read;
    std::string prefix;
    RegPose pose;
    const int count =
        doc_->ParseVoiListFile(&read.list, prefix, chosen.toStdString().c_str(), &pose);
    if (count < 1) {
        MessageBox(this, QString::asprintf("Failed to obtain VOI info from %s. ", qPrintable(chosen)),
                   QStringLiteral("Warning"), MB_OK);
        return;
    }
    // The document may not have a VOI array yet; it is set up before TakeVoiList copies into it.
    if (doc_->voiList.pVoi == nullptr) doc_->InitVoiList(nullptr, 64, 1);
    if (!TakeVoiList(read.list, count, prefix)) {
        MessageBox(this, QStringLiteral("No VOI loaded."), QStringLiteral("Warning"), MB_OK);
        return;
    }
    // Done only after the list was accepted, so a failed load does not turn the view.
    const std::string message = TakeListRotation(PoseIsRotated(pose), pose);
    if (!message.empty()) MessageBox(this, Text(message), QStringLiteral("Attention!"), MB_OK);
    // The old index counted into the replaced list, so it is cleared before the refresh. Row 0 can
    // then be selected, as at least one VOI was loaded.
    iCurVoi = -1;
    RefreshList();
    SelectVoi(0, true);
}

// All questions come before any writing: leaving the rotation warning, the default-file question
// or the save dialog by cancelling writes neither file.
void C3DROIDlg::OnKeep() {
    if (!Ready()) return;
    VoiList& voiList = doc_->voiList;
    if (voiList.nVoi < 1) {
        MessageBox(this, QStringLiteral("No VOI has been defined."), QStringLiteral("Attention"),
                   MB_OK);
        return;
    }
    // Stays null for an unrotated view, so a pose is handed to SaveVoiList only when there is a
    // rotation to keep.
    const RegPose* pose = nullptr;
    if (PoseIsRotated(doc_->poseView)) {
        if (MessageBox(this,
                       QStringLiteral("Current image is rotated. VOI's are defined on the "
                                      "stationary coordinate system. \n\n"
                                      "The orientation will be saved as well. When loading VOI's "
                                      "back, the rotation will be taken into account as well. \n\n"
                                      "Continue? "),
                       QStringLiteral("Attention"), MB_OKCANCEL) != IDOK)
            return;
        pose = &doc_->poseView;
    }
    bool updateDefault = false;
    if (options.bUseDefaultVlf && strDefaultVlf.size() > 4 && FileExists(strDefaultVlf)) {
        const int answer = MessageBox(
            this,
            QStringLiteral("Current VOI's will be saved in a given VLF file. \n\n"
                           "Do you also want to update the default VLF file (in system folder, can "
                           "be used for other datasets)?\n"),
            QStringLiteral("Attention"), MB_YESNOCANCEL);
        // Cancel or any other answer than Yes and No abandons the whole save, not just the update
        // of the default file.
        if (answer != IDYES && answer != IDNO) return;
        updateDefault = answer == IDYES;
    }
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save VOI definition in a text file (*.vlf)");
    request.path = Text(doc_->DefaultVoiListPath());
    request.filters = {QString::fromUtf8(kVlfFilter)};
    request.defaultExtension = QStringLiteral("vlf");
    request.overwritePrompt = true;
    const QString chosen = ChooseSaveFile(request);
    if (chosen.isEmpty()) return;
    std::string lines;
    // The two files are written independently: a failed default update does not stop the save to
    // the chosen path, and both outcomes are gathered into one message.
    if (updateDefault) {
        const int written = doc_->SaveVoiList(strDefaultVlf.c_str(), &voiList, pose);
        lines += (written < voiList.nVoi ? "Failed updating the default VLF file: \n   "
                                         : "Default VLF is updated: \n   ") +
                 strDefaultVlf + "\n";
    }
    const std::string path = chosen.toStdString();
    // A partial write counts as failure: 3 written out of 4 VOIs gives the "Failed saving" text.
    const int written = doc_->SaveVoiList(path.c_str(), &voiList, pose);
    lines += (written < voiList.nVoi ? "Failed saving VOI's in VLF file: \n   "
                                     : "VOI list is saved in: \n   ") +
             path;
    MessageBox(this, Text(lines), QStringLiteral("Attention"), MB_OK);
}
