/*
 * Puts a Qt file chooser beside controls for preview, view type, resizing, averaging and gray
 * conversion. The constructor builds and connects everything; the first show sets the controls
 * from the members and resets the selection. After that the chooser's signals lead: a new current
 * file is examined by CheckSelection, while a change of folder or filter resets the selection.
 * Confirming a file stores its path and calls accept, which must read the view type before `done`
 * empties that list.
 */
#include "document/COpenDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "display/CImageWinEx.h"
#include "platform/qt/DialogUnits.h"

namespace {

// Template 141 in dialog units: the chooser on the left, the template's controls beside it.
constexpr int kWidth = 450, kHeight = 214;

// The position is the method number that RgbMethod returns, 0 for "Original" to 5 for "Luma", so
// the order must not change.
const QStringList kRgbMethods = {"Original",     "Red channel", "Green channel",
                                 "Blue channel", "Luminance",   "Luma"};

}  // namespace

COpenDialog::COpenDialog(const QString& defaultExtension, const QString& fileName,
                         const QStringList& filters, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // The chooser is created here, so this must precede the calls on it below.
    BuildControls();
    fileDialog_->setDefaultSuffix(defaultExtension);
    if (!filters.isEmpty()) fileDialog_->setNameFilters(filters);
    if (!fileName.isEmpty()) fileDialog_->selectFile(fileName);
}

COpenDialog::~COpenDialog() = default;

void COpenDialog::BuildControls() {
    const DialogUnits du(font());
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Positions are in dialog units; the id becomes the object name, and null leaves the widget
    // unnamed.
    auto place = [&](QWidget* w, const char* id, int x, int y, int width, int height) {
        if (id) w->setObjectName(id);
        w->setGeometry(du.Rect(x, y, width, height));
    };
    // A Qt chooser inside the dialog: the platform's own one cannot be embedded.
    fileDialog_ = new QFileDialog(this, Qt::Widget);
    fileDialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    fileDialog_->setWindowFlags(Qt::Widget);
    fileDialog_->setFileMode(QFileDialog::ExistingFile);
    fileDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog_->setSizeGripEnabled(false);
    fileDialog_->setViewMode(QFileDialog::List);
    place(fileDialog_, "1119", 0, 0, 300, kHeight);

    previewCheck_ = new QCheckBox("Preview", this);
    place(previewCheck_, "1047", 305, 4, 60, 10);
    preview_ = new CImageWinEx(this);
    place(preview_, "1048", 305, 16, 140, 105);
    imageSize_ = new QLabel(this);
    place(imageSize_, "1049", 305, 124, 140, 8);
    openAsLabel_ = new QLabel("Open as:", this);
    place(openAsLabel_, "1050", 305, 138, 35, 8);
    openAs_ = new QComboBox(this);
    place(openAs_, "1051", 342, 136, 70, 13);
    resize_ = new QCheckBox("Resize", this);
    place(resize_, "1055", 305, 154, 40, 10);
    factor_ = new QSpinBox(this);
    place(factor_, "1054", 348, 152, 36, 13);
    // The spin box's inner edit field is made read-only, so the factor changes by steps and cannot
    // be typed.
    if (auto* edit = factor_->findChild<QLineEdit*>()) {
        edit->setObjectName("1053");
        edit->setReadOnly(true);
    }
    newSize_ = new QLabel(this);
    place(newSize_, "1052", 305, 168, 140, 8);
    averaging_ = new QCheckBox("Averaging in 3D", this);
    place(averaging_, "1056", 305, 180, 90, 10);
    auto* rgbLabel = new QLabel("RGB->Gray:", this);
    place(rgbLabel, nullptr, 305, 197, 42, 8);
    rgbToGray_ = new QComboBox(this);
    place(rgbToGray_, "1182", 350, 195, 90, 13);

    connect(fileDialog_, &QFileDialog::currentChanged, this,
            [this](const QString& path) { bSelectionOk = CheckSelection(path); });
    connect(fileDialog_, &QFileDialog::directoryEntered, this, [this] { ResetSelection(); });
    connect(fileDialog_, &QFileDialog::filterSelected, this, [this] { ResetSelection(); });
    connect(fileDialog_, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // A name typed and confirmed with Return never became the list's current file: it is
        // recognised here as a clicked one would have been, or a series would open as one image.
        if (path.toStdString() != strLastPath) bSelectionOk = CheckSelection(path);
        // The path is stored before accept, which asks the chooser for its selection only when
        // none is stored.
        chosenPath_ = path;
        accept();
    });
    connect(fileDialog_, &QFileDialog::rejected, this, &COpenDialog::reject);
    // `clicked` is not sent when code sets a check box, so these handlers need no filling_ test,
    // unlike the spin box's valueChanged.
    connect(resize_, &QCheckBox::clicked, this, [this] { OnResize(); });
    connect(factor_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        nFactor = value;
        UpdateNewSize();
    });
    connect(previewCheck_, &QCheckBox::clicked, this, [this] { OnPreviewClicked(); });
    connect(averaging_, &QCheckBox::clicked, this, [this](bool on) { bAveraging = on; });
    connect(rgbToGray_, &QComboBox::currentIndexChanged, this, [this](int i) { OnRgbChanged(i); });
}

// The controls are set up at the first show, so members the caller changes after construction
// still count.
void COpenDialog::showEvent(QShowEvent* event) {
    if (!initialised_) {
        OnInitDialog();
        initialised_ = true;
    }
    QDialog::showEvent(event);
}

void COpenDialog::OnInitDialog() {
    // While this is set, changes of the spin box made here neither store a factor nor update the
    // new size.
    filling_ = true;
    preview_->dib.SetForceGrey(static_cast<int16_t>(RgbMethod()));
    FillOpenAs(true, true);
    preview_->bKeepAspect = 1;
    ShowPlaceholder();
    factor_->setRange(2, 32);
    factor_->setValue(2);
    // The factors start at 1, no reduction, although the spin box shows its minimum of 2.
    nFactor = nFactorX = nFactorY = nFactorZ = 1;
    previewCheck_->setChecked(bPreview);
    averaging_->setChecked(bAveraging);
    rgbToGray_->clear();
    rgbToGray_->addItems(kRgbMethods);
    // A method number above 5 has no entry, so nothing is selected.
    rgbToGray_->setCurrentIndex(RgbMethod() <= 5 ? RgbMethod() : -1);
    filling_ = false;
    ResetSelection();
}

void COpenDialog::FillOpenAs(bool with3D, bool select3D) {
    // The earlier value is put back at the end, so a call from within OnInitDialog does not end
    // its filling early.
    const bool filling = filling_;
    filling_ = true;
    openAs_->clear();
    if (with3D) openAs_->addItem("3D view");
    openAs_->addItem("2D view");
    // "3D view" is index 0 only when both entries exist; otherwise the last entry, "2D view", is
    // selected.
    openAs_->setCurrentIndex(select3D && openAs_->count() == 2 ? 0 : openAs_->count() - 1);
    filling_ = filling;
}

// Each pointer may be null when that factor is not wanted. Without resizing all factors are 1,
// whatever is stored.
int COpenDialog::GetResizeFactors(int* fx, int* fy, int* fz) const {
    const bool resizing = bResize != 0;
    if (fx) *fx = resizing ? nFactorX : 1;
    if (fy) *fy = resizing ? nFactorY : 1;
    if (fz) *fz = resizing ? nFactorZ : 1;
    return resizing ? nFactor : 1;
}

void COpenDialog::accept() {
    // "2D view" is the last entry with or without "3D view", so comparing with the last index
    // works for both lists.
    bOpenAs2D = !b3DPossible || openAs_->currentIndex() == openAs_->count() - 1;
    // No path is stored when the dialog is accepted by a way other than the chooser's fileSelected
    // signal.
    if (chosenPath_.isEmpty()) {
        const QStringList chosen = fileDialog_->selectedFiles();
        if (!chosen.isEmpty()) chosenPath_ = chosen.front();
    }
    QDialog::accept();
}

void COpenDialog::done(int result) {
    // Both accept and reject end here, so the list is emptied however the dialog closes.
    openAs_->clear();
    QDialog::done(result);
}
