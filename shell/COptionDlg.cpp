/*
 * Shows the viewing preferences, edits a copy of them and writes the result back to the document.
 * RunViewingPreferences fills the dialog from the document, runs it and, after OK, carries out the
 * follow-up work that the changes call for. Cross-hair, frame, view labels and layout act at once:
 * their handlers write to the document and refresh the views while the dialog is open. The
 * remaining controls are read in accept(). The dialog keeps the starting values beside the edited
 * ones, because the write-back compares the two.
 */
#include "shell/COptionDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "display/engine/ImageWindowModel.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// The position in the list is the stored filter code, so the order must not change. The first two
// take a kernel size, which the tests for an index below 2 rely on.
constexpr const char* kFilters[] = {"BoxCar", "Median", "Gaussian(3x3)", "Gaussian(5x5)"};
// Indexed by the view label code, 0 to 2; a new entry also needs the clamps in OnInitDialog and
// accept() widened.
constexpr const char* kLabels[] = {"No view label", "View label: TRA/COR/SAG",
                                   "View label: X-Y/X-Z/Z-Y"};

// The views cut again through the current position once the document is idle, then redrawn.
void RedrawThroughCurrentPoint(CTarvelDoc& doc, DocumentFrame& frame, DocumentView& view) {
    // If the document stays busy the new cut is left out, but the slice view below is still
    // invalidated.
    if (doc.WaitWhileBusy(3, 1)) {
        // 7 sets the bits 1, 2 and 4 together, so all three views are cut again and not just one.
        doc.iUpdateMask |= 7;
        doc.bStopWorkers.store(1);
        doc.NavigateTo(doc.iCurX, doc.iCurY, doc.iCurZ, 0, 255, 0);
        view.Invalidate(true);
    }
    if (SliceView3D* slice = frame.SliceView()) slice->Invalidate();
}

}  // namespace

// start_ stays as given while current_ follows the controls. The controls must be built before
// OnInitDialog fills them.
COptionDlg::COptionDlg(const ViewingPreferences& values, CTarvelDoc* document, DocumentFrame* frame,
                       QWidget* parent)
    : QDialog(parent), start_(values), current_(values), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral(" Image view preferences"));
    BuildControls();
    OnInitDialog();
}

// Creates the controls from places in dialog units, which are converted with the dialog's font so
// that the layout scales with it. The object names are the numeric control ids. The dialog is the
// Qt parent of the controls and deletes them.
void COptionDlg::BuildControls() {
    const DialogUnits du(font());
    setFixedSize(du.X(372), du.Y(228));
    auto group = [&](const char* text, DialogPlace p) {
        auto* box = new QGroupBox(QString::fromLatin1(text), this);
        box->setGeometry(du.Rect(p));
    };
    auto label = [&](const char* text, DialogPlace p) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(du.Rect(p));
    };
    auto check = [&](const char* id, const char* text, DialogPlace p) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(id);
        c->setGeometry(du.Rect(p));
        return c;
    };
    auto combo = [&](const char* id, DialogPlace p) {
        auto* c = new QComboBox(this);
        c->setObjectName(id);
        // The template's height includes the dropped list; the closed box is one line high.
        c->setGeometry(du.Rect(p.x, p.y, p.width, 12));
        return c;
    };
    auto spin = [&](const char* id, DialogPlace p) {
        auto* s = new QSpinBox(this);
        s->setObjectName(id);
        s->setGeometry(du.Rect(p));
        return s;
    };

    group(" Marker/Frame/View labels/Layout ", {7, 7, 172, 96});
    label("Cross-hair option", {14, 20, 64, 8});
    crossHairList = combo("1049", {82, 18, 90, 80});
    frameCheck = check("1026", "Show frame", {14, 36, 60, 10});
    labelList = combo("1048", {14, 50, 158, 60});
    altLayoutCheck =
        check("1064", "Alternative layout (COR/X-Z view at bottom)", {14, 68, 160, 10});
    const char* crossIds[3] = {"1031", "1032", "1033"};
    const char* crossTexts[3] = {"Cross-hair", "Mini cross", "Hide cross/frame"};
    // Two sets of radio buttons on one dialog: each its own exclusive group.
    auto* crossGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        hiddenCross[i] = new QRadioButton(QString::fromLatin1(crossTexts[i]), this);
        hiddenCross[i]->setObjectName(crossIds[i]);
        hiddenCross[i]->setGeometry(du.Rect(14 + 45 * i, 84, 44, 10));
        // These buttons are never shown by this code; SyncHiddenCross keeps them in step with the
        // visible cross-hair list.
        hiddenCross[i]->setVisible(false);
        crossGroup->addButton(hiddenCross[i]);
    }

    group(" Profile ", {7, 107, 172, 40});
    averagingSpin = spin("1045", {14, 120, 36, 12});
    label("averaging", {54, 122, 40, 8});
    linearCheck = check("1034", "Linear interpolation", {14, 134, 100, 10});

    group(" Smoothing  ", {7, 151, 172, 52});
    label("Kernel:", {14, 164, 30, 8});
    filterList = combo("1037", {46, 162, 80, 60});
    passesSpin = spin("1035", {14, 180, 36, 12});
    label("time(s) ", {54, 182, 30, 8});
    kernelSpin = spin("1038", {86, 180, 36, 12});
    label("pixel(s)", {126, 182, 40, 8});

    group(" Animation  ", {185, 7, 180, 78});
    rateSpin = spin("1040", {192, 20, 36, 12});
    label("frames per second", {232, 22, 80, 8});
    const char* axisIds[4] = {"1042", "1043", "1044", "1047"};
    const char* axisTexts[4] = {"TRA(X-Y)", "COR(X-Z)", "SAG(Z-Y)", "4-th axis"};
    // A group of its own, so that choosing an axis does not clear the cross-hair button, which has
    // the same parent.
    auto* axisGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        axisButtons[i] = new QRadioButton(QString::fromLatin1(axisTexts[i]), this);
        axisButtons[i]->setObjectName(axisIds[i]);
        // Fills two columns row by row: i = 3 lands at x = 192 + 80 = 272 and y = 38 + 12 = 50.
        axisButtons[i]->setGeometry(du.Rect(192 + 80 * (i % 2), 38 + 12 * (i / 2), 76, 10));
        axisGroup->addButton(axisButtons[i]);
    }
    bidirectionalCheck = check("1025", "Bi-directional", {192, 66, 80, 10});

    group(" Misc ...  ", {185, 89, 180, 114});
    shadow3DCheck = check("1022", "Allow shadow images in 3D mode", {192, 102, 168, 10});
    glWindowCheck = check("1023", "Show 3D navigation window automatically", {192, 116, 168, 10});
    shadowImageCheck =
        check("1024", "Show the reference shadow image if available", {192, 130, 168, 10});
    handModeCheck = check("1027", "Disable automatic handmode ", {192, 144, 168, 10});
    label("Rot. step in deg( CTRL/SHIFT + arrow key)", {192, 160, 168, 8});
    rotationEdit = new QLineEdit(this);
    rotationEdit->setObjectName("1185");
    rotationEdit->setGeometry(du.Rect(192, 172, 60, 12));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.Rect(315, 208, 50, 14));
    connect(ok, &QPushButton::clicked, this, &COptionDlg::accept);

    // This signal also fires on changes made by code. The four below use activated and clicked,
    // which just the user triggers, so filling the controls does not start a refresh of the views.
    connect(filterList, &QComboBox::currentIndexChanged, this, [this] { OnFilterChange(); });
    connect(crossHairList, &QComboBox::activated, this, [this] { OnCrossHairChange(); });
    connect(frameCheck, &QCheckBox::clicked, this, [this] { OnShowFrame(); });
    connect(labelList, &QComboBox::activated, this, [this] { OnViewLabels(); });
    connect(altLayoutCheck, &QCheckBox::clicked, this, [this] { OnAltLayout(); });
}

void COptionDlg::OnInitDialog() {
    for (int i = 0; i < 4; ++i) axisButtons[i]->setEnabled(current_.axisEnabled[i] != 0);
    altLayoutCheck->setChecked(current_.altLayout != 0);
    // The axis is settled before it indexes axisButtons, so ShownAnimationAxis must return 0 to 3.
    current_.axis = ShownAnimationAxis(current_);
    axisButtons[current_.axis]->setChecked(true);
    // Each range is set before its value because a spin box clamps to the range in force. A stored
    // rate of 45 is therefore shown, and later saved, as 30.
    rateSpin->setRange(1, 30);
    rateSpin->setValue(static_cast<int>(current_.framesPerSecond));
    passesSpin->setRange(1, 50);
    passesSpin->setValue(current_.passes);
    kernelSpin->setRange(1, 50);
    kernelSpin->setValue(current_.kernel);
    averagingSpin->setRange(0, current_.profileMaximum);
    averagingSpin->setValue(current_.profileAveraging);
    for (const char* name : kFilters) filterList->addItem(QString::fromLatin1(name));
    // A filter code outside 0 to 3 falls back to the first entry.
    filterList->setCurrentIndex(current_.filter >= 0 && current_.filter < 4 ? current_.filter : 0);
    // Called directly because setCurrentIndex sends no signal when the index stays the same, and
    // the kernel box must still get its enabled state.
    OnFilterChange();
    linearCheck->setChecked(current_.linear != 0);
    glWindowCheck->setChecked(current_.showGLWindow != 0);
    shadow3DCheck->setChecked(current_.shadow3D != 0);
    shadowImageCheck->setChecked(current_.showShadowImage != 0);
    handModeCheck->setChecked(current_.noAutoHandmode != 0);
    SyncHiddenCross();
    // Clamped first, since the value then selects one of the three labels.
    current_.viewLabels = std::clamp(current_.viewLabels, 0, 2);
    frameCheck->setChecked(current_.showFrame != 0);
    for (const char* name : kLabels) labelList->addItem(QString::fromLatin1(name));
    labelList->setCurrentIndex(current_.viewLabels);
    for (const std::string& entry : CrossHairEntries())
        crossHairList->addItem(QString::fromStdString(entry));
    crossHairList->setCurrentIndex(CrossHairListIndex(current_.crossHair));
    // Takes the code back from the selected entry, so that current_ agrees with what the list
    // shows and later comparisons start from there.
    current_.crossHair = CrossHairCode(crossHairList->currentIndex(), 1);
    rotationEdit->setText(QString::fromStdString(FormatC("%.6f", current_.rotationStep)));
    bidirectionalCheck->setChecked(current_.bidirectional != 0);
}

void COptionDlg::SyncHiddenCross() {
    const int code = current_.crossHair;
    // Code 0 checks the third button (hide), code 2 the second (mini cross), and other codes the
    // first.
    hiddenCross[code == 0 ? 2 : code == 2 ? 1 : 0]->setChecked(true);
}

void COptionDlg::OnFilterChange() {
    // The two Gaussian entries have their size in the name, so the kernel box is enabled for the
    // first two filters alone.
    const bool sized = filterList->currentIndex() < 2;
    kernelSpin->setEnabled(sized);
}

// Applies a live change to the active view and does nothing without a document or view. A layout
// change places the windows first, then applies the options, then cuts the views again; the other
// changes need just the options, and those with a volume loaded.
void COptionDlg::RefreshViews(bool withLayout) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    if (doc_ == nullptr || view == nullptr) return;
    if (withLayout) {
        view->LayoutWindows(0);
        view->ApplyDisplayOptions();
        if (doc_->bVolumeLoaded) RedrawThroughCurrentPoint(*doc_, *frame_, *view);
    } else if (doc_->bVolumeLoaded) {
        view->ApplyDisplayOptions();
    }
}

void COptionDlg::OnCrossHairChange() {
    const int code = CrossHairCode(crossHairList->currentIndex(), current_.crossHair);
    // activated also fires when the same entry is picked again; leaving here saves a needless
    // redraw.
    if (code == current_.crossHair) return;
    current_.crossHair = code;
    SyncHiddenCross();
    if (doc_ != nullptr) doc_->iCrossHairOption = code;
    RefreshViews(false);
}

void COptionDlg::OnShowFrame() {
    const int shown = frameCheck->isChecked() ? 1 : 0;
    if (shown == current_.showFrame) return;
    current_.showFrame = shown;
    if (doc_ != nullptr) doc_->bShowImageFrame = shown;
    RefreshViews(false);
}

void COptionDlg::OnViewLabels() {
    const int labels = labelList->currentIndex();
    if (labels == current_.viewLabels) return;
    current_.viewLabels = labels;
    if (doc_ != nullptr) doc_->bShowViewLabels = labels;
    RefreshViews(false);
}

void COptionDlg::OnAltLayout() {
    const int alternative = altLayoutCheck->isChecked() ? 1 : 0;
    if (alternative == current_.altLayout) return;
    current_.altLayout = alternative;
    if (doc_ != nullptr) doc_->iAlt3DLayout = alternative;
    // The one live handler that asks for the layout pass, because the windows change places.
    RefreshViews(true);
}

// Collects the controls into current_ before the dialog closes. The cross-hair code is not read
// here, since its handler has kept it up to date.
void COptionDlg::accept() {
    current_.profileAveraging = averagingSpin->value();
    current_.passes = passesSpin->value();
    // With a Gaussian filter the kernel box is disabled, so the earlier size is kept for a return
    // to BoxCar or Median.
    if (filterList->currentIndex() < 2) current_.kernel = kernelSpin->value();
    // An index of -1 means that nothing is selected; the old filter then stays.
    if (filterList->currentIndex() >= 0) current_.filter = filterList->currentIndex();
    current_.axis = axisButtons[1]->isChecked()   ? 1
                    : axisButtons[2]->isChecked() ? 2
                    : axisButtons[3]->isChecked() ? 3
                                                  : 0;
    current_.linear = linearCheck->isChecked() ? 1 : 0;
    current_.showGLWindow = glWindowCheck->isChecked() ? 1 : 0;
    current_.shadow3D = shadow3DCheck->isChecked() ? 1 : 0;
    current_.showShadowImage = shadowImageCheck->isChecked() ? 1 : 0;
    current_.noAutoHandmode = handModeCheck->isChecked() ? 1 : 0;
    current_.bidirectional = bidirectionalCheck->isChecked() ? 1 : 0;
    current_.showFrame = frameCheck->isChecked() ? 1 : 0;
    current_.altLayout = altLayoutCheck->isChecked() ? 1 : 0;
    current_.viewLabels = std::clamp(labelList->currentIndex(), 0, 2);
    current_.rotationStep = ParseRotationStep(rotationEdit->text().toStdString());
    // Catches zero, negative and vanishingly small steps. The dialog does not stay open for a
    // correction: it goes on with 1 degree and closes.
    if (current_.rotationStep < 1e-6f) {
        MessageBox(this,
                   QStringLiteral("Invalid value for rot. step in deg. Return to default value of "
                                  "1 deg/step."),
                   QStringLiteral("Attention"), MB_OK);
        current_.rotationStep = 1.0f;
    }
    current_.framesPerSecond = static_cast<unsigned>(rateSpin->value());
    // Comes last because it closes the dialog as accepted, after which the caller reads the
    // values.
    QDialog::accept();
}

void RunViewingPreferences(CTarvelDoc* doc, DocumentFrame* frame, QWidget* owner) {
    DocumentView* view = frame != nullptr ? frame->ActiveView() : nullptr;
    if (doc == nullptr || view == nullptr) return;
    COptionDlg dialog(FillViewingPreferences(*doc), doc, frame, owner);
    // Without OK the deferred values are dropped and the preferences are not saved from here.
    if (RunModal(dialog) != QDialog::Accepted) return;
    // Updates the document from the difference between the starting and final values; the flags
    // that come back say which of the steps below are needed.
    const ViewingFollowUp f = WriteBackViewingPreferences(dialog.Start(), dialog.Values(), *doc,
                                                          doc->bShowCoronal && doc->bShowSagittal);
    if (f.showSprImage) doc->ShowSprImage(f.sprClearOnly ? 1 : 0);
    // Each image window has its own copy of the step, and the frame's rotate commands read that
    // copy, so it is renewed in the windows that exist.
    if (f.rotationStep)
        for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                 ImageWindowId::Sagittal, ImageWindowId::TwoD})
            if (ImageWindowModel* window = view->ImageWindow(id))
                window->fMaxRotationStep = doc->fRotStep2D3D;
    if (f.showNavigation3D) frame->ShowControlBar(ControlBar::Navigation3D, true);
    // The layout goes before the display options, in the same order as in RefreshViews.
    if (f.relayout) view->LayoutWindows(0);
    view->ApplyDisplayOptions();
    if (f.refresh) {
        // With a volume the views are cut again through the current point; without one there is
        // just the current image to update.
        if (doc->bVolumeLoaded)
            RedrawThroughCurrentPoint(*doc, *frame, *view);
        else
            doc->UpdateImageAndTitle(1, doc->iCurImage, 0, 0, -1, 1);
    }
    // Saved last, once the document holds the new values.
    doc->SavePreferences(0);
}
