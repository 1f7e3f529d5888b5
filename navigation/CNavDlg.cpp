/*
 * Lets the user choose colours, smoothing, data range and position, and keeps the controls in step
 * with the document. Signals connected in BuildControls and messages registered in the constructor
 * lead to handlers that act on doc_, most of them by one path for single images and another for a
 * volume, as Is2D decides. In the other direction, UpdateNavImage sets ranges and enabled states,
 * and SetPosition shows the current place. Ranges have to be set before positions, because a
 * slider clamps its value to its range. Slider changes made by code raise settingSliders_, so that
 * they do not navigate.
 */
#include "navigation/CNavDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "display/CImageWinEx.h"
#include "display/engine/color_scheme_list.h"
#include "document/CDataRangeDlg.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "navigation/engine/nav_panel_rules.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Each place is x, y, width and height in dialog units, which BuildControls converts to pixels for
// the font in use.
constexpr DialogPlace kColorGroup{2, 2, 102, 72};
constexpr DialogPlace kInverse{6, 13, 40, 10};
constexpr DialogPlace kSchemeList{48, 12, 52, 80};
constexpr DialogPlace kScale{6, 28, 94, 22};
constexpr DialogPlace kSmooth{6, 56, 40, 10};
constexpr DialogPlace kRange{60, 54, 40, 14};
constexpr DialogPlace kPositionGroup{2, 76, 102, 150};
constexpr int kColumnWidth = 22;
// The x of 0 in kLabel, kButton and kSlider is a placeholder: BuildControls replaces it from each
// column's centre.
constexpr DialogPlace kLabel{0, 86, 10, 8};
constexpr DialogPlace kButton{0, 96, kColumnWidth, 14};
constexpr DialogPlace kSlider{0, 112, 14, 110};
constexpr DialogPlace kCreateSpr{6, 228, 94, 14};
constexpr DialogPlace kNavImage{6, 244, 94, 80};
// T, X, Y, Z: labels, buttons, sliders and the unused edits.
constexpr const char* kLabelIds[4] = {"1036", "1039", "1038", "1037"};
constexpr const char* kButtonIds[4] = {"1214", "1213", "1212", "1211"};
constexpr const char* kSliderIds[4] = {"1012", "1007", "1008", "1009"};
constexpr const char* kEditIds[4] = {"1013", "1004", "1005", "1006"};
constexpr const char* kAxisNames[4] = {"T", "X", "Y", "Z"};
constexpr const char* kAttention = "Attention!";

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Reads a leading whole number: "12abc" gives 12, while an empty or wordy text gives the fallback.
// Callers pass either the current value or one that their range check refuses.
int ReadInt(const QString& text, int fallback) {
    int value = 0;
    return std::sscanf(text.toStdString().c_str(), "%d", &value) == 1 ? value : fallback;
}

}  // namespace

// The order counts: OnInitDialog fills controls that BuildControls has to create first.
CNavDlg::CNavDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    BuildControls();
    messages_.Add(msgUpdateColorscale,
                  [this](WPARAM w, LPARAM l) { return OnUpdateColorscale(w, l); });
    messages_.Add(msgChangeColorscale,
                  [this](WPARAM w, LPARAM l) { return OnChangeColorscale(w, l); });
    messages_.Add(msgUpdateImageView,
                  [this](WPARAM w, LPARAM l) { return OnUpdateImageView(w, l); });
    OnInitDialog();
}

void CNavDlg::BuildControls() {
    const DialogUnits du(font());
    auto place = [&](QWidget* w, const char* id, const DialogPlace& p) {
        w->setObjectName(id);
        w->setGeometry(du.Rect(p));
    };
    colorGroup = new QGroupBox(QStringLiteral(" Color/ Data range "), this);
    place(colorGroup, "1215", kColorGroup);
    schemeList = new QComboBox(this);
    place(schemeList, "1003", kSchemeList);
    // kSchemeList is 80 units high; this holds the box itself at 12.
    schemeList->setFixedHeight(du.Y(12));
    inverseCheck = new QCheckBox(QStringLiteral("Inverse"), this);
    place(inverseCheck, "1002", kInverse);
    colorScale = new CColorScale(this);
    place(colorScale, "1001", kScale);
    smoothCheck = new QCheckBox(QStringLiteral("Smooth"), this);
    place(smoothCheck, "1010", kSmooth);
    rangeButton = new QPushButton(QStringLiteral("Range..."), this);
    place(rangeButton, "1011", kRange);
    positionGroup = new QGroupBox(QStringLiteral("  Position  "), this);
    place(positionGroup, "1216", kPositionGroup);
    for (int i = 0; i < 4; ++i) {
        // Splits 94 units, the group's 102 less 8, into four equal columns and takes their
        // middles. In whole numbers the centres come out at 15, 39, 62 and 86.
        const int centre = kPositionGroup.x + 2 + (kPositionGroup.width - 8) * (2 * i + 1) / 8;
        axisLabels[i] = new QLabel(QString::fromLatin1(kAxisNames[i]), this);
        place(axisLabels[i], kLabelIds[i],
              {centre - kLabel.width / 2, kLabel.y, kLabel.width, kLabel.height});
        axisLabels[i]->setAlignment(Qt::AlignCenter);
        axisButtons[i] = new QPushButton(QString::fromLatin1(kAxisNames[i]), this);
        place(axisButtons[i], kButtonIds[i],
              {centre - kButton.width / 2, kButton.y, kButton.width, kButton.height});
        sliders[i] = new QSlider(Qt::Vertical, this);
        place(sliders[i], kSliderIds[i],
              {centre - kSlider.width / 2, kSlider.y, kSlider.width, kSlider.height});
        // Minimum at the top, as the panel's positions count.
        sliders[i]->setInvertedAppearance(true);
        // Makes Page Up and the wheel follow the flipped look, moving the handle up towards the
        // minimum.
        sliders[i]->setInvertedControls(true);
        sliders[i]->setTickPosition(QSlider::NoTicks);
        unusedEdits[i] = new QLineEdit(this);
        unusedEdits[i]->setObjectName(kEditIds[i]);
        unusedEdits[i]->hide();
        // The lambdas outlive the loop, so each takes its own copy of the index.
        const int axis = i;
        connect(sliders[i], &QSlider::valueChanged, this, [this, axis](int value) {
            if (!settingSliders_) OnVScroll(axis, value);
        });
        // The T button passes 4, as its value is the fourth field of the 3D prompt; X, Y and Z
        // pass 1, 2 and 3.
        connect(axisButtons[i], &QPushButton::clicked, this,
                [this, axis] { QuickNavigate(axis == kT ? 4 : axis); });
    }
    createSprButton = new QPushButton(QStringLiteral("Create SPR shadow image"), this);
    place(createSprButton, "1083", kCreateSpr);
    createSprButton->hide();
    navImage = new CImageWinEx(this);
    place(navImage, "1021", kNavImage);
    navImage->setWindowTitle(QStringLiteral("SPR image"));
    navImage->SetEmbedder(this);
    resize(du.X(106), du.Y(328));

    // clicked and activated fire on user action only. SetColorScale can therefore call setChecked
    // and setCurrentIndex without coming back into OnSchemeChange.
    connect(inverseCheck, &QCheckBox::clicked, this, [this] { OnSchemeChange(); });
    connect(schemeList, &QComboBox::activated, this, [this] { OnSchemeChange(); });
    connect(smoothCheck, &QCheckBox::clicked, this, [this] { OnSmooth(); });
    connect(rangeButton, &QPushButton::clicked, this, [this] { OnRange(); });
    connect(createSprButton, &QPushButton::clicked, this, [this] { OnCreateSpr(); });
}

void CNavDlg::OnInitDialog() {
    for (const char* name : kSchemeListNames) schemeList->addItem(QString::fromLatin1(name));
    schemeList->setCurrentIndex(0);
    for (int axis : {kX, kY, kZ}) {
        // Provisional ranges; UpdateNavImage sets the real ones once there is a document.
        SetSliderRange(axis, 0, 100);
        sliders[axis]->setSingleStep(1);
    }
    for (QPushButton* button : axisButtons) button->setText(QStringLiteral("---"));
    rangeButton->hide();
    navImage->bKeepAspect = 0;
    navImage->iCrossMode = 1;
    navImage->iViewType = 3;
    // Stays -1 until SetPosition has a place to mark and sets it to 0.
    navImage->ptCross[0] = -1;
    navImage->hide();
    UpdateNavImage();
}

bool CNavDlg::Is2D() const { return doc_ != nullptr && doc_->iViewMode == kView2D; }

bool CNavDlg::VolumeLoaded() const { return doc_ != nullptr && doc_->bVolumeLoaded != 0; }

// For single images the answer comes from the active view's window, for a volume from the
// document. With no frame, view or window the data counts as not coloured.
bool CNavDlg::ColourData() const {
    if (doc_ == nullptr) return false;
    if (!Is2D()) return doc_->bRgbVolume != 0;
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    return window != nullptr && window->bRgb != 0;
}

bool CNavDlg::HasHistogram() const {
    if (doc_ == nullptr) return false;
    return Is2D() ? doc_->pImageHistogram != nullptr
                  : VolumeLoaded() && doc_->pVolumeHistogram != nullptr;
}

// Narrowing a range can move the slider's value and so emit valueChanged. With the handle at 80, a
// new range of 0 to 50 emits 50; the flag drops it, or the panel would navigate by itself.
void CNavDlg::SetSliderRange(int axis, int low, int high) {
    settingSliders_ = true;
    sliders[axis]->setRange(low, high);
    settingSliders_ = false;
}

// setValue emits valueChanged as well, and the flag keeps that from OnVScroll. A position outside
// the range is clamped, so the range has to be right beforehand.
void CNavDlg::SetSliderPosition(int axis, int position) {
    settingSliders_ = true;
    sliders[axis]->setValue(position);
    settingSliders_ = false;
}

void CNavDlg::ShowColumn(int axis, bool show) {
    axisLabels[axis]->setVisible(show);
    axisButtons[axis]->setVisible(show);
    sliders[axis]->setVisible(show);
}

// update refreshes the bar and the controls, apply tells the document; UpdateNavImage passes apply
// as 0 because its values come from the document. A negative limit or a gamma of 0 or less keeps
// the bar's own: with marks at 10 and 240, limits of -1 and 200 give 10 to 200. The document
// receives the arguments as they came, negatives included.
void CNavDlg::SetColorScale(int scheme, int lower, int upper, int apply, int update, int gamma) {
    if (update) {
        const int low = lower < 0 ? colorScale->iLower : lower;
        const int high = upper < 0 ? colorScale->iUpper : upper;
        colorScale->SetScale(scheme, low, high, 0, gamma > 0 ? gamma : colorScale->iGammaPercent);
        // The scheme is read back from the bar, so the check box and the list show what it really
        // holds. A scheme without a list index leaves the list's choice alone.
        const ColorScheme shown = colorScale->dibBar.GetScheme();
        inverseCheck->setChecked(CColorScale::IsInvertedScheme(shown));
        const int index = CColorScale::IndexFromScheme(shown);
        if (index >= 0) schemeList->setCurrentIndex(index);
    }
    if (apply && doc_ != nullptr) doc_->SetSlicePositions(scheme, lower, upper, gamma);
}

void CNavDlg::OnSchemeChange() {
    const ColorScheme scheme =
        CColorScale::SchemeFromIndex(schemeList->currentIndex(), inverseCheck->isChecked());
    if (scheme < -9) return;
    // A scheme from -9 to -1 goes with the full range of 0 to 255. For the others, -1 keeps the
    // limits already set.
    const bool original = scheme < 0;
    SetColorScale(scheme, original ? 0 : -1, original ? 255 : -1, 1, 1, -1);
}

// The notice carries scheme, limits and gamma packed in its two parameters; once unpacked they go
// both to the bar and to the document.
LRESULT CNavDlg::OnUpdateColorscale(WPARAM wParam, LPARAM lParam) {
    const ColorScaleChange change = ColorScaleChangeFromNotice(wParam, lParam);
    SetColorScale(change.scheme, change.lower, change.upper, 1, 1, change.gamma);
    return 0;
}

LRESULT CNavDlg::OnChangeColorscale(WPARAM wParam, LPARAM /*lParam*/) {
    if (wParam != 1 || doc_ == nullptr) return 0;
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Adjust manually the display contrast");
    prompt.messageText = QStringLiteral("Contrast is defined by [low, high] (value: 0...255)");
    int low = doc_->iSchemeLow, high = doc_->iSchemeHigh;
    for (int i = 0; i < 2; ++i) prompt.valueShown[i] = 1;
    prompt.labelText[0] = Text(FormatC("Low limit(%d)", low));
    prompt.labelText[1] = Text(FormatC("High limit(%d)", high));
    prompt.valueText[0] = QString::number(low);
    prompt.valueText[1] = QString::number(high);
    // Asks again until 0 <= low < high <= 255. Unreadable text becomes -1 and fails the test, and
    // so do 200 and 100. Cancel leaves the contrast as it was.
    for (;;) {
        if (prompt.DoModal() != IDOK) return 0;
        low = ReadInt(prompt.valueText[0], -1);
        high = ReadInt(prompt.valueText[1], -1);
        if (low < high && low >= 0 && high <= 255) break;
    }
    SetColorScale(doc_->iColorScheme, low, high, 1, 1, -1);
    return 0;
}

void CNavDlg::OnSmooth() {
    if (doc_ == nullptr) return;
    // Stored first, because the redraws below are to use the new setting. With a busy panel or no
    // volume, this is all that changes in 3D.
    doc_->bDisplayFilter = smoothCheck->isChecked() ? 1 : 0;
    if (Is2D()) {
        doc_->UpdateImageAndTitle(1, doc_->iCurImage, 0, 0, -1, 1);
    } else if (VolumeLoaded() && !bBusy) {
        // Going to the point already shown makes the views again. The update bits and the stop
        // flag are set beforehand so that the navigation finds them in place.
        doc_->iUpdateMask |= 7;
        doc_->bStopWorkers.store(1);
        doc_->NavigateTo(doc_->iCurX, doc_->iCurY, doc_->iCurZ, 1, 255, 0);
    }
}

void CNavDlg::OnRange() {
    if (bBusy || doc_ == nullptr) return;
    if (frame_ != nullptr) frame_->StopAnimation(0);
    const VolumeBuffer* volume = doc_->pImg3D.get();
    // A volume held in memory was reduced to 8 bits with its range already applied, so the range
    // cannot be changed afterwards. In 2D mode this test does not apply.
    if (!Is2D() && doc_->bImg3DInRam && volume != nullptr && volume->rows != nullptr &&
        volume->data != nullptr && volume->slices >= 1) {
        MessageBox(this,
                   QStringLiteral("3D data is loaded(8-bit) in memory with a pre-defined range: "
                                  "no modification possible."),
                   kAttention, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A lambda cannot capture a member on its own, hence the local copy. The dialog is modal and
    // lives on this stack frame, so the callback ends with it.
    CTarvelDoc* doc = doc_;
    CDataRangeDlg dialog(
        *doc, [doc](float low, float high, int force) { doc->SetDisplayRange(low, high, force); },
        this);
    RunModal(dialog);
}

void CNavDlg::OnCreateSpr() {
    if (doc_ == nullptr) return;
    const QString ask = QStringLiteral(
        "This function will create a SPR file for navigation purpose. "
        "\nA MIP image will be created along x-axis."
        "\nAttention: only meaningful for reconstructed images! "
        "\n           result might be corrupted if images contain scales/labels! "
        "\nContinue? ");
    if (MessageBox(this, ask, kAttention, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    const std::string path = doc_->strFilePath;
    if (!FileExists(path))
        MessageBox(this, Text(FormatC("Failed to find given file: %s", path.c_str())), kAttention,
                   MB_OK | MB_ICONEXCLAMATION);
    if (doc_->CreateSprFile(path, nullptr, doc_->nIndexLength)) {
        doc_->ShowSprImage(0);
        createSprButton->hide();
        // Comes last, since it decides from navImage's bitmap header whether the picture is shown.
        UpdateNavImage();
    } else {
        MessageBox(this, Text(FormatC("Failed to create SPR file for %s", path.c_str())),
                   kAttention, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Brings the whole panel in line with the document: columns, palette, contrast, slider ranges and
// the navigation picture. It leaves slider positions to SetPosition, apart from the clamping that
// a new range brings.
void CNavDlg::UpdateNavImage() {
    if (doc_ == nullptr) return;
    const bool colour = ColourData();
    const bool is2D = Is2D();
    const bool loaded = VolumeLoaded();
    // Gates need at least two bins. The Z column has no such test, as it serves both single images
    // and volumes.
    ShowColumn(kT, (is2D || loaded) && doc_->nBins >= 2);
    ShowColumn(kX, !is2D);
    ShowColumn(kY, !is2D);
    colorScale->pOwner = this;
    // The bar takes its palette from the active view's window in 2D and from the document in 3D.
    // Coloured data has no palette to show, so the bar keeps its last one.
    if (!colour) {
        if (is2D) {
            DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
            ImageWindowModel* window =
                view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
            if (window != nullptr && window->dib.GetColorTable() != nullptr &&
                window->dib.GetPaletteSize() > 0)
                colorScale->dibBar.SetPalette(window->dib.GetPaletteSize(),
                                              window->dib.GetColorTable());
        } else if (doc_->pPalette && doc_->nPaletteEntries > 0) {
            colorScale->dibBar.SetPalette(doc_->nPaletteEntries, doc_->pPalette.get());
        }
    }
    SetColorScale(doc_->iColorScheme, doc_->iSchemeLow, doc_->iSchemeHigh, 0, 1,
                  doc_->iGammaPercent);
    sliders[kX]->setEnabled(loaded && !is2D);
    sliders[kY]->setEnabled(loaded && !is2D);
    sliders[kZ]->setEnabled(is2D ? doc_->dsInfo.iFilesFound > 1 : loaded);
    smoothCheck->setEnabled(!colour);
    if (!colour) smoothCheck->setChecked(doc_->bDisplayFilter != 0);

    const DatasetInfo& ds = doc_->dsInfo;
    // Without a volume this turns false, which skips the T range and the Range button below, as
    // that branch has just hidden them.
    bool rangesSet = true;
    if (is2D) {
        SetSliderRange(kX, 0, 0);
        SetSliderRange(kY, 0, 0);
        // The 2D slider runs over sequence numbers, not from 0: files 5 to 40 give a range of 5 to
        // 40. A single file leaves nothing to choose.
        if (ds.iFilesFound >= 2)
            SetSliderRange(kZ, ds.iFirstFound, ds.iLastFound);
        else
            SetSliderRange(kZ, 0, 0);
    } else if (!loaded) {
        for (int axis : {kX, kY, kZ}) sliders[axis]->setEnabled(false);
        smoothCheck->setEnabled(false);
        axisLabels[kT]->hide();
        axisButtons[kT]->hide();
        rangeButton->hide();
        rangesSet = false;
    } else {
        // Volume sliders count from 0, so 200 slices give 0 to 199. The lower bound of 0 keeps an
        // empty volume from giving a range that ends at -1.
        SetSliderRange(kZ, 0, std::max(doc_->nVolSlicesTotal - 1, 0));
        SetSliderRange(kY, 0, std::max(doc_->nVolHeight - 1, 0));
        SetSliderRange(kX, 0, std::max(doc_->nVolWidth - 1, 0));
    }
    if (rangesSet) {
        SetSliderRange(kT, 0, std::max(doc_->nImageBins - 1, 0));
        const bool range = HasHistogram();
        rangeButton->setEnabled(range);
        rangeButton->setVisible(range);
    }
    inverseCheck->setEnabled((loaded || is2D) && !colour);
    schemeList->setEnabled((loaded || is2D) && !colour);
    colorScale->setEnabled(loaded || is2D);
    // Colour data has no contrast limits to move; ColorScaleMarkers tests this flag as well.
    colorScale->bEnabled = colour ? 0 : 1;

    // The header tells whether a navigation picture is loaded; without one the control is hidden
    // and no band is set.
    const BITMAPINFOHEADER* header = navImage->dib.GetHeader();
    if (header != nullptr && header->biWidth > 0) {
        navImage->show();
        const float pixel = is2D ? std::min(doc_->fImagePixelSizeX, doc_->fImagePixelSizeY)
                                 : std::min(doc_->fPixelSizeX, doc_->fPixelSizeY);
        // Ratio of the image pixel to the navigation picture's pixel, used to turn image numbers
        // into picture rows. A picture without a pixel size gives 0 rather than a division by
        // zero.
        const float ratio = navImage->fPixelSize[0] > 0 ? pixel / navImage->fPixelSize[0] : 0;
        const NavBand band =
            is2D ? NavImageBand(ds.iFirstFound, ds.iLastFound, ratio)
                 : NavImageBand(ds.iFirstSeq, ds.iFirstSeq + ds.iTotalSeq * ds.iSeqStep, ratio);
        navImage->SetBand(1, 0, header->biWidth, band.top, band.bottom, 1);
        navImage->update();
    } else {
        navImage->hide();
    }
}

void CNavDlg::SetBusy(int busy) {
    // OnVScroll, OnRange and OnSmooth test this flag, which is separate from the document's own
    // bBusy.
    bBusy = busy;
    rangeButton->setEnabled(!busy && HasHistogram());
    navImage->SetBusyMode(busy ? 0 : 1, 0, busy, busy, 0);
}

// Shows a position in the buttons, sliders and picture, and loads it first when load is set.
// Callers that have already navigated pass load as 0, so the same place is not loaded twice. In 3D
// a coordinate outside the volume, such as -1, stands for the current one.
void CNavDlg::SetPosition(int setSliders, int x, int y, int z, int bin, int load) {
    if (doc_ == nullptr) return;
    const bool is2D = Is2D();
    const bool loaded = VolumeLoaded();
    const bool busy = doc_->bBusy.load() != 0;
    const bool colour = ColourData();
    const DatasetInfo& ds = doc_->dsInfo;
    // A busy document counts as active here, so the controls stay enabled while it works even if
    // no volume is loaded yet.
    const bool active = loaded || busy || is2D;
    inverseCheck->setEnabled(active && !colour);
    schemeList->setEnabled(active && !colour);
    smoothCheck->setEnabled(active && !colour);
    colorScale->setEnabled(loaded || busy || is2D);
    colorScale->bEnabled = colour ? 0 : 1;
    sliders[kX]->setEnabled((loaded || busy) && !is2D);
    sliders[kY]->setEnabled((loaded || busy) && !is2D);
    sliders[kZ]->setEnabled(is2D ? ds.iFilesFound > 1 : loaded || busy);
    ShowColumn(kT, (loaded || is2D) && doc_->nBins >= 2);

    // Distance along the axis for the cross in the navigation picture; -1 means there is no place
    // to mark.
    float cursor = -1;
    const int frames = doc_->nImageBins;
    if (!is2D && !loaded) {
        for (QPushButton* button : axisButtons) button->setText(QStringLiteral("---"));
    } else if (is2D) {
        axisButtons[kX]->setText(QStringLiteral("---"));
        axisButtons[kY]->setText(QStringLiteral("---"));
        // A z of -1 is let through to ShowImage2D as it stands. Any other number outside the files
        // found loads nothing, and the branch below shows the current image instead.
        if (load && (z == -1 || (z >= ds.iFirstFound && z <= ds.iLastFound))) {
            ShowImage2D(z, 0, -1);
        } else if (ds.iFilesFound >= 2) {
            const int image = doc_->iCurImage;
            if (setSliders)
                SetSliderPosition(kZ, ImageFromSlider2D(ds.iFirstFound, ds.iLastFound, image));
            axisButtons[kZ]->setText(QString::number(std::max(image, 0)));
            // Image number times pixel size gives a distance: image 120 at 0.5 lies at 60, which
            // is row 30 of a picture whose pixel is 2.
            cursor = static_cast<float>(image) *
                     std::min(doc_->fImagePixelSizeX, doc_->fImagePixelSizeY);
        }
        if (frames > 1) {
            // The range comes before the position, or a frame beyond the old range would be
            // clamped.
            SetSliderRange(kT, 0, frames - 1);
            axisButtons[kT]->setText(QString::number(doc_->iCurBin));
            if (setSliders) SetSliderPosition(kT, InvertSlider(frames, doc_->iCurBin));
        } else {
            axisButtons[kT]->setText(QStringLiteral("---"));
        }
    } else {
        if (x < 0 || x >= doc_->nVolWidth) x = doc_->iCurX;
        if (y < 0 || y >= doc_->nVolHeight) y = doc_->iCurY;
        if (z < 0 || z >= doc_->nVolSlicesTotal) z = doc_->iCurZ;
        // Turns a bin into its frame among the frames shown; without a match the current bin
        // number stands in.
        int frame = FrameOfBin(doc_->binPartNumber, doc_->nBins, frames, bin);
        if (frame < 0) frame = doc_->iCurBin;
        if (setSliders) {
            // Slider values are turned round against the volume's indices. OnVScroll uses the same
            // InvertSlider to get the index back, so the two places have to change together.
            SetSliderPosition(kX, InvertSlider(doc_->nVolWidth, x));
            SetSliderPosition(kY, InvertSlider(doc_->nVolHeight, y));
            SetSliderPosition(kZ, InvertSlider(doc_->nVolSlicesTotal, z));
            if (frame >= 0 && frame < frames) SetSliderPosition(kT, InvertSlider(frames, frame));
        }
        axisButtons[kT]->setText(frame >= 0 ? QString::number(frame) : QStringLiteral("---"));
        const bool voi = doc_->iViewMode == kView3DVoi;
        // Never below 1, so the division by step further down cannot be by zero.
        const int step = std::max(doc_->iSeqStep, 1);
        // Converts a slice index to the file's sequence number. With first 1, step 2 and z 10, a
        // reduction of 2 gives 1 + 2 * 10 * 2 = 41, while a sub-volume starting at slice 30 gives
        // 1 + 2 * (10 + 30) = 81.
        const int fileIndex = voi ? doc_->iSeqFirst + step * (z + doc_->voiOrigin[2])
                                  : doc_->iSeqFirst + step * z * doc_->iResizeZ;
        axisButtons[kZ]->setText(QString::number(fileIndex));
        axisButtons[kX]->setText(
            QString::number(voi ? x + doc_->voiOrigin[0] : x * doc_->iResizeX));
        axisButtons[kY]->setText(
            QString::number(voi ? y + doc_->voiOrigin[1] : y * doc_->iResizeY));
        // fPixelSizeZ spans one step of sequence numbers, so number 41 at 3.0 with step 2 lies at
        // 61.5.
        cursor = static_cast<float>(fileIndex) * doc_->fPixelSizeZ / static_cast<float>(step);
        if (load) {
            doc_->iUpdateMask |= 7;
            doc_->bStopWorkers.store(1);
            // After a failed navigation the update bits and the stop flag are set again, so the
            // work stays marked for the next attempt.
            if (!doc_->NavigateTo(x, y, z, 1, 255, 0)) {
                doc_->iUpdateMask |= 7;
                doc_->bStopWorkers.store(1);
            }
        }
    }

    const BITMAPINFOHEADER* header = navImage->dib.GetHeader();
    const bool hasImage = header != nullptr && header->biWidth > 0;
    navImage->setVisible(doc_->bShowShadowImage && hasImage);
    const int kind = static_cast<int>(ds.iType);
    // Tested after navImage's visibility is set, as the button stands in for a missing picture.
    // isVisibleTo answers for the panel as if it were shown, so this also holds while the panel
    // itself is hidden.
    createSprButton->setVisible(doc_->bShowShadowImage && !navImage->isVisibleTo(this) &&
                                ds.iTotalSeq >= 21 && kind >= 20 && kind <= 30);
    if (cursor >= 0 && hasImage && navImage->fPixelSize[0] > 0) {
        navImage->ptCross[0] = 0;
        // Distance to row: 61.5 over a pixel of 1.5 is row 41. OnUpdateImageView does the reverse.
        navImage->ptCross[1] = static_cast<int>(cursor / navImage->fPixelSize[0]);
        navImage->update();
    }
}

// Callers have checked doc_. They pass direction as 1 for a higher number, -1 for a lower one and
// 0 when there was no move; a bin of -1 names none.
void CNavDlg::ShowImage2D(int image, int direction, int bin) {
    doc_->UpdateImageAndTitle(1, image, direction, 0, bin, 1);
}

void CNavDlg::NavigateTo3D(int x, int y, int z, int bin) {
    if (frame_ != nullptr) frame_->SetPaneText(3, std::string(), true);
    // The bin travels as one byte, so it is clamped first: -1 becomes 0 and 300 becomes 255. doc_
    // must not be null here.
    doc_->NavigateTo(x, y, z, 1, static_cast<uint8_t>(std::clamp(bin, 0, 255)), 0);
}

// Asks for a position in the numbers the user sees and goes there. axis only decides which field
// has the focus; all shown fields can be edited and take effect.
void CNavDlg::QuickNavigate(int axis) {
    if (doc_ == nullptr) return;
    const bool is2D = Is2D();
    if (!is2D && !VolumeLoaded()) return;
    const DatasetInfo& ds = doc_->dsInfo;
    const int frames = doc_->nImageBins;
    int bin = -1;
    if (is2D && frames > 1)
        bin = doc_->iCurBin;
    else if (!is2D && doc_->nBins >= 2)
        bin = FrameOfBin(doc_->binPartNumber, doc_->nBins, frames, doc_->iCurBin);
    // The value of bin is used no further: it only decides whether the gate field appears.
    const bool withBin = bin != -1;
    CAskValueDlg prompt(this);
    if (is2D) {
        prompt.titleText = QStringLiteral("Quick navigation to a specific image");
        prompt.messageText =
            Text(QuickNavigateMessage2D(ds.iFirstFound, ds.iLastFound, doc_->nCurImageWidth,
                                        doc_->nCurImageHeight, ds.iSeqStep, frames, withBin));
        prompt.valueShown[0] = 1;
        prompt.labelText[0] = QStringLiteral("Load image Z(sequence number): ");
        prompt.valueText[0] = QString::number(doc_->iCurImage);
        if (withBin) {
            prompt.valueShown[1] = 1;
            prompt.labelText[1] = QStringLiteral("Load image T(gate number): ");
            prompt.valueText[1] = QString::number(doc_->iCurBin);
            // focusItem counts from 1, so 2 is the gate field of the 2D prompt.
            if (axis == 4) prompt.focusItem = 2;
        }
        if (prompt.DoModal() != IDOK) return;
        const int image = ReadInt(prompt.valueText[0], doc_->iCurImage);
        const int gate = withBin ? ReadInt(prompt.valueText[1], doc_->iCurBin) : -1;
        std::string error;
        // In 2D a number out of range is refused with a message. The 3D part below quietly falls
        // back to the current coordinate instead.
        if (image < ds.iFirstFound || image > ds.iLastFound)
            error = InvalidImageText(image, ds.iFirstFound, ds.iLastFound);
        else if (withBin && (gate < 0 || gate >= frames))
            error = InvalidGateText(gate, frames);
        if (!error.empty()) {
            axisButtons[kZ]->setText(QString::number(doc_->iCurImage));
            MessageBox(this, Text(error + "\nIgnore editing. "), kAttention,
                       MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // Nothing is loaded when both numbers are unchanged. The direction depends on the image
        // alone, so a change of gate on the same image counts as -1.
        if (image != doc_->iCurImage || (withBin && gate != doc_->iCurBin))
            ShowImage2D(image, image > doc_->iCurImage ? 1 : -1, withBin ? gate : -1);
        return;
    }

    const bool voi = doc_->iViewMode == kView3DVoi;
    const int step = std::max(doc_->iSeqStep, 1);
    const int first = doc_->iSeqFirst;
    const int count = std::max(doc_->nSeqImages, 1);
    prompt.titleText = QStringLiteral("Quick navigation to a specific point");
    // The last sequence number is first + step * (count - 1): 50 images from 1 with step 2 end at
    // 99.
    prompt.messageText = Text(QuickNavigateMessage3D(
        first, first + step * (count - 1), step, doc_->nImageWidth, doc_->nImageHeight,
        doc_->iResizeX, doc_->iResizeY, doc_->iResizeZ, doc_->nBins, withBin));
    // The prompt shows full-size image coordinates. Index 100 in a volume reduced by 2 appears as
    // 200; in a sub-volume the origin is added instead.
    const int fullX = voi ? doc_->iCurX + doc_->voiOrigin[0] : doc_->iCurX * doc_->iResizeX;
    const int fullY = voi ? doc_->iCurY + doc_->voiOrigin[1] : doc_->iCurY * doc_->iResizeY;
    const int fullZ = voi ? first + step * (doc_->iCurZ + doc_->voiOrigin[2])
                          : first + step * doc_->iResizeZ * doc_->iCurZ;
    const char* labels[3] = {"Move to horizontal position X: ", "Move to vertical position Y: ",
                             "Move to axial position Z: "};
    const int values[3] = {fullX, fullY, fullZ};
    for (int i = 0; i < 3; ++i) {
        prompt.valueShown[i] = 1;
        prompt.labelText[i] = QString::fromLatin1(labels[i]);
        prompt.valueText[i] = QString::number(values[i]);
    }
    if (withBin) {
        prompt.valueShown[3] = 1;
        prompt.labelText[3] = QStringLiteral("Load image T(gate number): ");
        prompt.valueText[3] = QString::number(doc_->iCurBin);
    }
    // The Z field takes the focus for the Z button, and also for the T button when there is no
    // gate field.
    prompt.focusItem = axis == 1 ? 1 : axis == 2 ? 2 : axis == 4 && withBin ? 4 : 3;
    if (prompt.DoModal() != IDOK) return;
    int x = ReadInt(prompt.valueText[0], fullX);
    int y = ReadInt(prompt.valueText[1], fullY);
    // From here on the conversion of SetPosition is undone. With first 1, step 2 and a reduction
    // of 2, the number 41 gives 40 / 4 = slice 10, and 43 gives 42 / 4, cut to 10 as well. For a
    // sub-volume at 30, 81 gives 80 / 2 - 30 = 10.
    int z = ReadInt(prompt.valueText[2], fullZ) - first;
    if (voi) {
        x -= doc_->voiOrigin[0];
        y -= doc_->voiOrigin[1];
        z = z / step - doc_->voiOrigin[2];
    } else {
        x /= std::max(doc_->iResizeX, 1);
        y /= std::max(doc_->iResizeY, 1);
        z /= step * std::max(doc_->iResizeZ, 1);
    }
    // Checked only after the conversion, since the limits are those of the loaded volume.
    if (x < 0 || x >= doc_->nVolWidth) x = doc_->iCurX;
    if (y < 0 || y >= doc_->nVolHeight) y = doc_->iCurY;
    if (z < 0 || z >= doc_->nVolSlicesTotal) z = doc_->iCurZ;
    int gate = withBin ? ReadInt(prompt.valueText[3], 0) : 0;
    if (gate < 0 || gate >= doc_->nBins) gate = 0;
    if (frame_ != nullptr) frame_->StopAnimation(0);
    NavigateTo3D(x, y, z, gate);
}

// Runs for slider moves by the user, as those made by code are filtered out by settingSliders_.
// While the document is busy the move is dropped.
void CNavDlg::OnVScroll(int axis, int position) {
    if (doc_ == nullptr || doc_->bBusy.load() != 0) return;
    const bool is2D = Is2D();
    if (!is2D && !VolumeLoaded()) return;
    if (frame_ != nullptr) frame_->StopAnimation(0);
    const DatasetInfo& ds = doc_->dsInfo;
    const int frames = doc_->nImageBins;
    if (is2D) {
        if (axis == kZ) {
            const int image = ImageFromSlider2D(ds.iFirstFound, ds.iLastFound, position);
            // A slider being dragged can stop at the same image repeatedly, or between files; only
            // a new number within the found range is loaded.
            if (image >= ds.iFirstFound && image <= ds.iLastFound && image != doc_->iCurImage)
                ShowImage2D(image, image > doc_->iCurImage ? 1 : -1, -1);
        } else if (axis == kT && frames > 1) {
            const int frame = InvertSlider(frames, position);
            if (frame != doc_->iCurBin)
                ShowImage2D(doc_->iCurImage, frame > doc_->iCurBin ? 1 : -1, frame);
        }
        return;
    }
    const int bin = NavigationBin(doc_->binPartNumber, doc_->nBins, frames, doc_->iCurBin);
    // Starts from the current point, so just the coordinate of the moved slider changes.
    int x = doc_->iCurX, y = doc_->iCurY, z = doc_->iCurZ;
    switch (axis) {
    case kZ:
        z = InvertSlider(doc_->nVolSlicesTotal, position);
        if (z == doc_->iCurZ) return;
        // The slice cannot change now, so the handle goes back to the current one instead of
        // showing a place that is not displayed. Z also waits for the document's workers; X and Y
        // wait for the panel's flag alone.
        if (bBusy || doc_->bWorkerBusy.load() != 0) {
            SetSliderPosition(kZ, InvertSlider(doc_->nVolSlicesTotal, doc_->iCurZ));
            return;
        }
        break;
    case kY:
        y = InvertSlider(doc_->nVolHeight, position);
        if (y == doc_->iCurY) return;
        if (bBusy) {
            SetSliderPosition(kY, InvertSlider(doc_->nVolHeight, doc_->iCurY));
            return;
        }
        break;
    case kX:
        x = InvertSlider(doc_->nVolWidth, position);
        if (x == doc_->iCurX) return;
        if (bBusy) {
            SetSliderPosition(kX, InvertSlider(doc_->nVolWidth, doc_->iCurX));
            return;
        }
        break;
    default: {
        if (frames <= 1) return;
        const int frame = InvertSlider(frames, position);
        // The slider counts frames, while navigation needs a bin number.
        const int chosen = BinOfFrame(doc_->binPartNumber, doc_->nBins, frame);
        // A frame without a bin, the bin already shown or a busy panel changes nothing; the handle
        // returns to the current frame if that has one.
        if (chosen < 0 || chosen == doc_->iCurBin || bBusy) {
            const int current = FrameOfBin(doc_->binPartNumber, doc_->nBins, frames, doc_->iCurBin);
            if (current >= 0) SetSliderPosition(kT, InvertSlider(frames, current));
            return;
        }
        NavigateTo3D(x, y, z, chosen);
        return;
    }
    }
    NavigateTo3D(x, y, z, bin);
}

// Handles a row chosen in the navigation picture, passed in wParam: it finds the image or slice at
// that height, goes there and then updates the controls.
LRESULT CNavDlg::OnUpdateImageView(WPARAM wParam, LPARAM /*lParam: not used*/) {
    if (doc_ == nullptr) return 0;
    if (frame_ != nullptr) frame_->StopAnimation(0);
    const int row = static_cast<int>(wParam);
    const DatasetInfo& ds = doc_->dsInfo;
    const float rowSize = navImage->fPixelSize[1];
    if (Is2D() && ds.iFilesFound > 1) {
        const float pixel = std::min(doc_->fImagePixelSizeX, doc_->fImagePixelSizeY);
        if (pixel <= 0) return 0;
        // Row times row size is the distance, and dividing by the image pixel gives the number:
        // row 30 at 2.0 over 0.5 is image 120.
        const int image = static_cast<int>(static_cast<float>(row) * rowSize / pixel);
        if (image != doc_->iCurImage && image >= ds.iFirstFound && image <= ds.iLastFound) {
            ShowImage2D(image, image > doc_->iCurImage ? 1 : -1, -1);
            // load is 0 because ShowImage2D has already loaded the image; this call only moves the
            // sliders, texts and cross.
            SetPosition(1, doc_->iCurX, doc_->iCurY, image,
                        doc_->nImageBins < 2 ? -1 : doc_->iCurBin, 0);
        }
    } else if (!Is2D() && VolumeLoaded()) {
        const int step = std::max(doc_->iSeqStep, 1);
        if (doc_->fPixelSizeZ <= 0) return 0;
        // Row 41 at 1.5 lies at 61.5. One sequence number spans 3.0 / 2 = 1.5, so that is number
        // 41, or 40 after a first number of 1; with a reduction of 2 it gives slice 40 / (2 * 2) =
        // 10.
        const int c = static_cast<int>(static_cast<float>(row) * rowSize /
                                       (doc_->fPixelSizeZ / static_cast<float>(step))) -
                      doc_->iSeqFirst;
        int z = -1;
        if (doc_->iViewMode == kView3DVoi) {
            z = c / step - doc_->voiOrigin[2];
            if (z >= doc_->nVoiSlicesTotal) z = -1;
        } else {
            z = c / (step * std::max(doc_->iResizeZ, 1));
            if (z >= doc_->nVolSlicesTotal) z = -1;
        }
        // Rows before the first slice give a negative z and rows past the end were set to -1, so
        // clicks outside the volume do nothing.
        if (z >= 0 && z != doc_->iCurZ) {
            doc_->NavigateTo(doc_->iCurX, doc_->iCurY, z, 1, static_cast<uint8_t>(doc_->iCurBin),
                             0);
            SetPosition(1, doc_->iCurX, doc_->iCurY, z, doc_->nImageBins < 2 ? -1 : doc_->iCurBin,
                        0);
        }
    }
    return 0;
}

// Adapts the panel to a new size: right edges follow the width, the navigation picture takes the
// remaining height and the four columns spread out. Tops stay where BuildControls put them. A size
// that is negative or has bit 15 set, such as 32768, is ignored.
void CNavDlg::LayoutControls(int width, int height) {
    if (width < 0 || height < 0 || (width & 0x8000) || (height & 0x8000)) return;
    const int right = width;
    auto stretchTo = [](QWidget* w, int edge) {
        QRect r = w->geometry();
        // QRect's right is the last pixel inside, hence edge - 1. The lower bound keeps the
        // control at least two pixels wide in a very narrow panel.
        r.setRight(std::max(edge - 1, r.left() + 1));
        w->setGeometry(r);
    };
    auto endAt = [](QWidget* w, int edge) {
        QRect r = w->geometry();
        // Moves the control and keeps its width, unlike stretchTo.
        r.moveRight(edge - 1);
        w->setGeometry(r);
    };
    stretchTo(colorScale, right - 6);
    stretchTo(navImage, right - 6);
    endAt(schemeList, right - 6);
    stretchTo(colorGroup, right - 4);
    stretchTo(positionGroup, right - 4);
    endAt(rangeButton, right - 8);
    stretchTo(createSprButton, right - 8);
    QRect image = navImage->geometry();
    image.setBottom(std::max(height + 4 - 1, image.top() + 1));
    navImage->setGeometry(image);
    const int left = positionGroup->geometry().left();
    for (int i = 0; i < 4; ++i) {
        // The column split of BuildControls, now in pixels. With left at 3 and right at 203, the
        // 192 pixels between give centres at 29, 77, 125 and 173.
        const int centre =
            static_cast<int>(std::lround(left + 2 + (right - left - 8) * (i + 0.5) / 4.0));
        for (QWidget* w :
             {static_cast<QWidget*>(axisLabels[i]), static_cast<QWidget*>(axisButtons[i]),
              static_cast<QWidget*>(sliders[i])}) {
            QRect r = w->geometry();
            r.moveLeft(centre - r.width() / 2);
            w->setGeometry(r);
        }
    }
    update();
}

void CNavDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(event->size().width(), event->size().height());
}

void CNavDlg::UpdateRangeText() {
    if (doc_ == nullptr) return;
    std::string lower, upper, third, fourth;
    // When no range can be formatted the old tip stays. The call fills four texts, of which the
    // tip uses the first two.
    if (doc_->FormatUnitRange(lower, upper, third, fourth, 1))
        colorScale->setToolTip(Text(lower + " .. " + upper));
}

void CNavDlg::Invalidate() {
    update();
    navImage->update();
}

void CNavDlg::ResetImageWindow() {
    navImage->Reset(true, false);
    navImage->update();
}

// Returns false for colour data and leaves both outputs untouched, so callers must check the
// result before using them.
bool CNavDlg::ColorScaleMarkers(int& lower, int& upper) {
    if (!colorScale->bEnabled) return false;
    lower = colorScale->iLower;
    upper = colorScale->iUpper;
    return true;
}

// The panel keeps ownership: the widget is its Qt child and is deleted with it, so callers must
// neither delete the pointer nor hold it longer than the panel lives.
ImageWindowModel* CNavDlg::NavigationImage() { return navImage; }
