/*
 * Turns the open dataset's path and numbering into a proposed copy, lets the user change its
 * folder, prefix, digit count, start number and order, then carries it out. DescribeInput derives
 * the input and output fields from the document and FillControls shows them; after that the edit
 * handlers write straight back to those fields. On Start, accept turns the fields into copy and
 * deletion requests, tests them against the source files, asks when files are in the way, and only
 * then deletes and copies. While bDescribed is 0, Start does nothing.
 */
#include "export/CRenameDatasetDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "document/CTarvelDoc.h"
#include "export/engine/dataset_deletion.h"
#include "export/engine/dataset_renaming.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 196 in dialog units.
constexpr int kWidth = 300, kHeight = 192;
// Each place is x, y, width and height in dialog units. Start spans 187 to 237 and Cancel 243 to
// 293, which leaves a margin of 7 to the width of 300, as on the left.
constexpr DialogPlace kInfoLabel{7, 7, 150, 8};
constexpr DialogPlace kInfoList{7, 17, 286, 66};
constexpr DialogPlace kShiftLabel{7, 93, 88, 8};
constexpr DialogPlace kShiftEdit{96, 91, 60, 12};
constexpr DialogPlace kDigitsLabel{170, 93, 56, 8};
constexpr DialogPlace kDigitsCombo{228, 91, 40, 13};
constexpr DialogPlace kInvert{7, 109, 120, 10};
constexpr DialogPlace kFolderLabel{7, 127, 52, 8};
constexpr DialogPlace kFolderButton{273, 125, 20, 12};
constexpr DialogPlace kFolderEdit{60, 125, 210, 12};
constexpr DialogPlace kPrefixLabel{7, 143, 52, 8};
constexpr DialogPlace kPrefixEdit{60, 141, 120, 12};
constexpr DialogPlace kStart{187, 170, 50, 14};
constexpr DialogPlace kCancel{243, 170, 50, 14};

QString Q(const std::string& text) { return QString::fromStdString(text); }

int Attention(QWidget* owner, const char* text, uint32_t buttons) {
    return MessageBox(owner, QString::fromUtf8(text), QStringLiteral("Attention!"), buttons);
}

constexpr char kIdentical[] =
    "Input and output filenames are identical.\nThis will cause file corruption.\nPlease modify "
    "either output folder or prefix.";

}  // namespace

CRenameDatasetDlg::CRenameDatasetDlg(CTarvelDoc* document, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      document_(document) {
    setObjectName(QString::number(IDD));
    // The widgets must exist before OnInitDialog, which writes to them at once. The warning about
    // projection data therefore appears during construction, before the dialog is shown.
    BuildControls();
    OnInitDialog();
}

void CRenameDatasetDlg::BuildControls() {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Copy/rename a dataset, or shift the sequence numbers"));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    auto label = [&](const char* text, const DialogPlace& place) {
        (new QLabel(QString::fromUtf8(text), this))->setGeometry(du.Rect(place));
    };
    auto named = [&](QWidget* widget, int id, const DialogPlace& place) {
        widget->setObjectName(QString::number(id));
        widget->setGeometry(du.Rect(place));
    };
    label("Original dataset information: ", kInfoLabel);
    infoList_ = new QListWidget(this);
    named(infoList_, 1222, kInfoList);
    label("Shift start sequence to: ", kShiftLabel);
    shiftEdit_ = new QLineEdit(this);
    named(shiftEdit_, 1225, kShiftEdit);
    label("Sequence digits", kDigitsLabel);
    digitsCombo_ = new QComboBox(this);
    named(digitsCombo_, 1054, kDigitsCombo);
    invertCheck_ = new QCheckBox(QStringLiteral("Invert sequence index"), this);
    named(invertCheck_, 1255, kInvert);
    label("Output folder", kFolderLabel);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    named(browse, 1083, kFolderButton);
    folderEdit_ = new QLineEdit(this);
    named(folderEdit_, 1223, kFolderEdit);
    folderEdit_->setReadOnly(true);
    folderEdit_->setFocusPolicy(Qt::NoFocus);
    label("Output prefix", kPrefixLabel);
    prefixEdit_ = new QLineEdit(this);
    named(prefixEdit_, 1224, kPrefixEdit);
    auto* start = new QPushButton(QStringLiteral("Start "), this);
    named(start, 1, kStart);
    start->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    named(cancel, 2, kCancel);

    connect(start, &QPushButton::clicked, this, &CRenameDatasetDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CRenameDatasetDlg::OnChooseFolder);
    // Setting a row, a tick or a text from code fires none of these signals, so FillControls
    // starts no handler. The two edits report on Enter or loss of focus, so a half-typed start
    // number isn't judged.
    connect(digitsCombo_, &QComboBox::activated, this, &CRenameDatasetDlg::OnDigitsChanged);
    connect(shiftEdit_, &QLineEdit::editingFinished, this, &CRenameDatasetDlg::OnShiftEdited);
    connect(prefixEdit_, &QLineEdit::editingFinished, this, &CRenameDatasetDlg::OnPrefixEdited);
    connect(invertCheck_, &QCheckBox::clicked, this, [this](bool on) { bInvert = on ? 1 : 0; });
}

bool CRenameDatasetDlg::OnInitDialog() {
    if (document_ == nullptr) return false;
    infoList_->clear();
    digitsCombo_->clear();
    digitsCombo_->addItems({QStringLiteral("4"), QStringLiteral("8")});
    DescribeInput(true);
    FillControls();
    return true;
}

// The fields are reset first, so the early return for a path of four characters or less leaves a
// blank description with bDescribed 0. The output side starts as the input's prefix, digits and
// extension with shift 0, in another folder.
void CRenameDatasetDlg::DescribeInput(bool warnProjections) {
    strInputPrefixPath.clear();
    nInputDigits = 0;
    strInputExt.clear();
    iFirstIndex = iLastIndex = iIndexStep = 0;
    nGates = iCurrentGate = 0;
    strOutFolder.clear();
    strOutPrefix.clear();
    nOutDigits = 4;
    strOutExt.clear();
    iShift = 0;
    bInvert = bDescribed = 0;
    const CTarvelDoc& doc = *document_;
    const std::string& path = doc.strFilePath;
    if (path.size() <= 4) return;
    nGates = doc.nBins;
    iCurrentGate = doc.iCurBin;
    nInputDigits = doc.nIndexLength;
    iFirstIndex = doc.dsInfo.iFirstSeq;
    iIndexStep = doc.dsInfo.iSeqStep;
    // The last number follows from the count: first 0, step 2 and 100 files give 0 + 2 x 99 = 198.
    iLastIndex = iFirstIndex + iIndexStep * (doc.dsInfo.iTotalSeq - 1);
    strInputExt = GetFileExt(path);
    // Everything after the prefix is cut off: digits, dot, extension and, for gated data, the 7
    // characters of a stamp such as ~#0004~. For scan0001.bmp with 4 digits that is 4 + 3 + 1 = 8,
    // leaving scan. The min keeps a short path from wrapping the unsigned length.
    const size_t cut = size_t(nInputDigits) + strInputExt.size() + 1 + (nGates >= 2 ? 7 : 0);
    strInputPrefixPath = path.substr(0, path.size() - std::min(path.size(), cut));
    const DatasetKind kind = doc.dsInfo.iType;
    if (warnProjections &&
        (kind == DatasetKind::ShadowImages || kind == DatasetKind::ShadowImagesOversizePart ||
         kind == DatasetKind::ShadowImagesGated))
        Attention(this,
                  "This dataset is a projection dataset. \nIt is recommended to use Zephon "
                  "Actions->Resize/Copy Dataset to rename. \nSo that renamed dataset is "
                  "guaranteed to be reconstructable. ",
                  MB_OK);
    bDescribed = 1;
    const std::string inputFolder = GetFolder(strInputPrefixPath, false);
    // The Renamed folder is made as soon as the dialog opens. If that fails, the input folder
    // stands in, and accept refuses to start until the folder or the prefix is changed.
    strOutFolder = GetFolder(strInputPrefixPath, true) + "Renamed";
    std::error_code ec;
    if (!std::filesystem::is_directory(strOutFolder, ec))
        std::filesystem::create_directory(strOutFolder, ec);
    if (!std::filesystem::is_directory(strOutFolder, ec)) strOutFolder = inputFolder;
    strOutPrefix = GetFileName(strInputPrefixPath);
    nOutDigits = nInputDigits;
    strOutExt = strInputExt;
}

void CRenameDatasetDlg::FillControls() {
    infoList_->clear();
    if (bDescribed) {
        const std::string folder = GetFolder(strInputPrefixPath, false);
        const std::string prefix = GetFileName(strInputPrefixPath);
        infoList_->addItem(Q(FormatC("Input folder:      %s", folder.c_str())));
        infoList_->addItem(Q(FormatC("Input prefix:      %s", prefix.c_str())));
        infoList_->addItem(Q(FormatC("Input format:     %s", strInputExt.c_str())));
        infoList_->addItem(Q(FormatC("File digit:            %d (e.g., %s)", nInputDigits,
                                     MakeDigitPattern(6, nInputDigits, false).c_str())));
        if (nGates > 1)
            infoList_->addItem(
                Q(FormatC("Nr gates:           %d (current: %d)", nGates, iCurrentGate)));
        infoList_->addItem(
            Q(FormatC("File sequence:   [%d, %d], step: %d", iFirstIndex, iLastIndex, iIndexStep)));
    }
    // The edit holds the new first number, not the shift: first 1 and shift 9 show 10.
    shiftEdit_->setText(bDescribed ? QString::number(iFirstIndex + iShift) : QString());
    invertCheck_->setChecked(bInvert != 0);
    digitsCombo_->setCurrentIndex(nOutDigits / 4 - 1);
    folderEdit_->setText(Q(strOutFolder));
    prefixEdit_->setText(Q(strOutPrefix));
}

void CRenameDatasetDlg::OnDigitsChanged(int index) { nOutDigits = index == 1 ? 8 : 4; }

// Stores the typed start as a distance from the present first number. The new last number is value
// + last - first: 0 to 198 moved to 9900 ends at 10098, which 4 digits can't hold, so 8 are
// chosen. Text that isn't a number reads as 0.
void CRenameDatasetDlg::OnShiftEdited() {
    const int value = std::atoi(shiftEdit_->text().toStdString().c_str());
    iShift = value - iFirstIndex;
    if (value + iLastIndex - iFirstIndex > 9999 && nOutDigits < 8) {
        Attention(this,
                  "Current file digit is not sufficient for the shifted sequence numbers. \n"
                  "Switch automatically to 8-digit.\n",
                  MB_OK);
        // Setting the row from code doesn't fire activated, so OnDigitsChanged won't store the 8;
        // it is done here.
        nOutDigits = 8;
        digitsCombo_->setCurrentIndex(1);
    }
}

// A blank prefix is refused by putting back the last accepted one.
void CRenameDatasetDlg::OnPrefixEdited() {
    const QString text = prefixEdit_->text().trimmed();
    if (text.isEmpty())
        prefixEdit_->setText(Q(strOutPrefix));
    else
        strOutPrefix = text.toStdString();
}

// The folder is picked through a file dialog: AnyFile only fills in a name, and just the folder of
// the chosen path is used. A folder of three characters or less, such as a bare root, asks again;
// cancelling keeps the old one.
void CRenameDatasetDlg::OnChooseFolder() {
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Select a directory for output");
    request.filters << QStringLiteral("All Files (*.*)");
    request.path = Q(FormatC("%s/AnyFile", strOutFolder.c_str()));
    for (;;) {
        const std::string chosen = ChooseOpenFile(request).toStdString();
        if (chosen.empty()) break;
        const std::string folder = GetFolder(chosen, false);
        if (folder.size() <= 3) continue;
        strOutFolder = folder;
        break;
    }
    folderEdit_->setText(Q(strOutFolder));
}

std::string CRenameDatasetDlg::DestinationStem() const {
    return FormatC("%s/%s", strOutFolder.c_str(), strOutPrefix.c_str());
}

// A stamp holds the gate and the gate count in two digits each, so 4 gates give ~#0004~ to
// ~#0304~. The empty stamp lets accept run the same loop with and without gates.
std::vector<std::string> CRenameDatasetDlg::GateStamps() const {
    if (nGates < 2) return {std::string()};
    std::vector<std::string> stamps;
    for (int g = 0; g < nGates; ++g) stamps.push_back(FormatC("~#%02d%02d~", g, nGates));
    return stamps;
}

// The order matters: build the requests, refuse overlaps, ask the user, delete, copy. A return
// before the deletions keeps the dialog open and leaves the files as they were.
void CRenameDatasetDlg::accept() {
    // Without a described dataset there is nothing to copy and no stem to clear.
    if (document_ == nullptr || !bDescribed) return;
    const std::string stem = DestinationStem();
    // Case is ignored, so a prefix that differs from the input only in case is refused too.
    if (strcasecmp(stem.c_str(), strInputPrefixPath.c_str()) == 0) {
        Attention(this, kIdentical, MB_OK);
        return;
    }
    const std::string wildcard(size_t(std::max(0, nOutDigits)), '?');
    const std::string inputWildcard(size_t(std::max(0, nInputDigits)), '?');
    // Turns the last number back into a count: (198 - 0) / 2 + 1 = 100. A step of 0 gives no files
    // instead of a division by zero.
    const int count = iIndexStep > 0 ? (iLastIndex - iFirstIndex) / iIndexStep + 1 : 0;
    std::vector<RenameCopyRequest> runs;
    // What clearing removes: the prefix's files with either digit count, and for gated data
    // also the gate-stamped names this run writes.
    std::vector<DatasetDeletionRequest> clearing;
    auto clear = [&](const std::string& prefix) {
        // With both digit counts cleared, an earlier 4-digit result doesn't stay beside a new
        // 8-digit one.
        for (int digits : {4, 8}) {
            DatasetDeletionRequest r;
            r.prefix = prefix;
            r.extension = strOutExt;
            r.log = r.companions = true;
            r.digits = digits;
            clearing.push_back(r);
        }
    };
    clear(stem);
    for (const std::string& stamp : GateStamps()) {
        RenameCopyRequest r;
        r.sourceFile = FormatC("%s%s%s.%s", strInputPrefixPath.c_str(), stamp.c_str(),
                               inputWildcard.c_str(), strInputExt.c_str());
        r.destinationPrefix = stem + stamp;
        r.count = count;
        r.first = iFirstIndex;
        r.step = iIndexStep;
        r.sourceDigits = nInputDigits;
        r.outputDigits = nOutDigits;
        r.shift = iShift;
        r.invert = bInvert != 0;
        runs.push_back(r);
        // Without gates the run's prefix is the stem, which is already on the list. Four gates
        // make 2 + 4 x 2 = 10 deletion requests.
        if (!stamp.empty()) clear(stem + stamp);
    }

    // Clearing or copying onto one of the dataset's own files would destroy it.
    std::vector<std::string> sources, written;
    for (const RenameCopyRequest& r : runs) RenameCopyPaths(r, sources, written);
    for (const DatasetDeletionRequest& r : clearing) {
        std::vector<std::string> files;
        if (ListDatasetDeletion(r, files))
            written.insert(written.end(), files.begin(), files.end());
    }
    if (!FindPathOverlap(written, sources).empty()) {
        Attention(this, kIdentical, MB_OK);
        return;
    }

    const std::string pattern =
        nGates < 2 ? FormatC("%s/%s%s.%s", strOutFolder.c_str(), strOutPrefix.c_str(),
                             wildcard.c_str(), strOutExt.c_str())
                   : FormatC("%s/%s~#????~%s.%s", strOutFolder.c_str(), strOutPrefix.c_str(),
                             wildcard.c_str(), strOutExt.c_str());
    if (!ListMatchingFiles(pattern).empty() &&
        Attention(this,
                  "Files with same prefix in the destination folder are found.  \nALL related "
                  "files will be removed first. \n\nContinue?",
                  MB_OKCANCEL) != IDOK)
        return;
    for (const DatasetDeletionRequest& r : clearing)
        document_->DeleteDatasetFiles(r.prefix.c_str(), r.extension.c_str(), 1, 1, -1, -1,
                                      static_cast<uint8_t>(r.digits));
    for (size_t g = 0; g < runs.size(); ++g) {
        const RenameCopyRequest& r = runs[g];
        // The last argument is 1 only for the final run; with 4 gates it goes 0, 0, 0, 1.
        document_->RenameCopyDataset(r.sourceFile, r.destinationPrefix, r.count, r.first, r.step,
                                     r.sourceDigits, r.outputDigits, 0, r.shift, r.invert ? 1 : 0,
                                     1, g + 1 == runs.size() ? 1 : 0);
    }
    QDialog::accept();
}
