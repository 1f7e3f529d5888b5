// The panel's state, its controls and the small services of 9.102: busy state, control update,
// titles, display-range texts, list rows and the file chooser.
#include "registration3d/C3DRegDlg.h"
#include "registration2d/RegistrationFileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/available_memory.h"
#include "platform/c_locale.h"
#include "platform/temp_folder.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/StepButtonPictures.h"
#include "registration3d/CColorScale2D.h"
#include "registration3d/engine/reg3d_panel_rules.h"
#include "registration3d/engine/reg3d_volumes.h"

namespace {

// The numeric id becomes the object name, by which the control can be looked up. With auto-default
// off, Enter in an edit box does not press a button when the panel sits in a dialog.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setAutoDefault(false);
    b->setObjectName(QString::number(id));
    return b;
}

// A step button: its text names it, its pictures show it. The dialog gives each only a picture
// at rest and one held down, so a disabled button keeps the one at rest.
QToolButton* StepButton(const char* text, int id, int normal, int pressed, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setObjectName(QString::number(id));
    SetStepButtonPictures(b, normal, pressed, normal);
    return b;
}

// Returns the widget with its own type, so a control can be created, named and stored in its
// member in a single expression.
template <class W>
W* Named(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Red, green, blue as the colour value's bytes blue, green, red.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16; }

}  // namespace

// The widget pointers are filled by BuildControls, so whatever touches a control has to run after
// it.
C3DRegDlg::C3DRegDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    availableMemory = [] { return AvailablePhysicalMemory(); };
    strTempFolder = TarvelTempFolder();
    const uint32_t target[8] = {Rgb(237, 227, 157), Rgb(137, 227, 132), Rgb(252, 152, 212),
                                Rgb(180, 80, 0),    Rgb(152, 232, 227), Rgb(247, 137, 137),
                                Rgb(187, 157, 227), Rgb(137, 137, 247)};
    // Slots 0 to 7 belong to the target channels and 8 to 15 to the reference channels, the same
    // split as in pImg3D. Each reference colour is the complement of its target partner: 0xEDE39D
    // in slot 0 gives 0x121C62 in slot 8. The mask clears the top byte, which the inversion would
    // otherwise set.
    for (int k = 0; k < 8; ++k) {
        channelColor[k] = target[k];
        channelColor[8 + k] = ~target[k] & 0xFFFFFF;
    }
    BuildControls();
    ResetState();
    UpdateListLabels(4, -1, 1, 0, 0);
}

// The reset runs here because the child widgets still exist at this point; QWidget's own
// destructor deletes them afterwards.
C3DRegDlg::~C3DRegDlg() { ResetState(); }

// Creates the three groups and the status line from top to bottom. Each widget gets a Qt parent
// that owns and deletes it, so the member pointers only borrow and must not be deleted.
void C3DRegDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    // Without this the layout would impose its minimum size on the panel, which could then not be
    // made smaller than its contents.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto* input = new QGroupBox(QStringLiteral("Input: volumes for registration"), this);
    auto* in = new QGridLayout(input);
    list = Named(new QTreeWidget(input), 1113);
    list->setColumnCount(4);
    list->setHeaderLabels({QStringLiteral("Image "), QStringLiteral("[Min...Max]"),
                           QStringLiteral("[Weight]"), QStringLiteral("File")});
    list->setColumnWidth(0, 90);
    list->setColumnWidth(1, 90);
    list->setColumnWidth(2, 60);
    list->setColumnWidth(3, 300);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMinimumHeight(110);
    in->addWidget(list, 0, 0, 1, 4);
    loadButton = Button("Load", 1094, input);
    useTargetResolution = Named(new QCheckBox(QStringLiteral("Use target resolution"), input), 1064);
    flipX = Named(new QCheckBox(QStringLiteral("Flip target in X"), input), 1156);
    flipY = Named(new QCheckBox(QStringLiteral("Flip target in Y"), input), 1157);
    dataInfoButton = Button("Data info ...", 1160, input);
    optionsButton = Button("Options ...", 1159, input);
    in->addWidget(loadButton, 1, 0);
    in->addWidget(useTargetResolution, 1, 1, 1, 3);
    in->addWidget(flipX, 2, 0, 1, 2);
    in->addWidget(flipY, 2, 2, 1, 2);
    in->addWidget(dataInfoButton, 3, 0);
    in->addWidget(optionsButton, 3, 1);
    layout->addWidget(input);

    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    auto* dl = new QGridLayout(display);
    colorScale = Named(new CColorScale(display), 1114);
    colorScale->setMinimumHeight(18);
    inverse = Named(new QCheckBox(QStringLiteral("Inverse"), display), 1002);
    schemeCombo = Named(new QComboBox(display), 1003);
    // The position in this list is what UpdateControls selects through
    // CColorScale::IndexFromScheme, so both must keep the same order.
    for (const char* name : kSchemeListNames) schemeCombo->addItem(QString::fromLatin1(name));
    autoRangeButton = Button("Auto range", 1018, display);
    resetRangeButton = Button("Reset range", 1019, display);
    histogram = Named(new CCurveWin(display), 1150);
    histogram->setMinimumHeight(60);
    histogram->strNoCurve = "Histogram not available";
    std::fill(std::begin(histogram->margins), std::end(histogram->margins), 6);
    histogram->bXAxis = 0;
    blendLabel = Named(new QLabel(QStringLiteral("Blending"), display), 1098);
    targetShare = Named(new QLabel(QStringLiteral("  T \n50%"), display), 1099);
    referenceShare = Named(new QLabel(QStringLiteral("  R \n50%"), display), 1104);
    blendSlider = Named(new QSlider(Qt::Horizontal, display), 1097);
    blendSlider->setRange(0, 100);
    // Matches the 50% texts given to the two share labels above; UpdateControls later replaces all
    // three together from iBlendPercent.
    blendSlider->setValue(50);
    colorScale2D = Named(new CColorScale2D(display), 1152);
    colorScale2D->setMinimumSize(64, 64);
    voiCombo = Named(new QComboBox(display), 1054);
    voiCombo->addItems({QStringLiteral("Draw VOI"), QStringLiteral("Hide VOI")});
    dl->addWidget(colorScale, 0, 0, 1, 3);
    dl->addWidget(inverse, 1, 0);
    dl->addWidget(schemeCombo, 1, 1);
    dl->addWidget(voiCombo, 1, 2);
    dl->addWidget(histogram, 2, 0, 1, 3);
    dl->addWidget(autoRangeButton, 3, 0);
    dl->addWidget(resetRangeButton, 3, 1);
    dl->addWidget(blendLabel, 4, 0);
    dl->addWidget(targetShare, 4, 1);
    dl->addWidget(blendSlider, 5, 0, 1, 2);
    dl->addWidget(referenceShare, 4, 2);
    dl->addWidget(colorScale2D, 2, 3, 4, 1);
    layout->addWidget(display);

    auto* reg = new QGroupBox(QStringLiteral("Registration parameters (Target -> Reference)"), this);
    auto* rl = new QGridLayout(reg);
    // Shifts X, Y, Z come first and then the three angles. UpdateControls fills the edits in this
    // order and OnParameterEdit receives the same index, so the order must not change in one place
    // alone.
    const int editIds[6] = {1105, 1106, 1116, 1119, 1123, 1126};
    const int labelIds[6] = {1109, 1110, 1117, 1120, 1122, 1125};
    const char* labels[6] = {"+-X", "+-Y", "+-Z", "Alpha", "Beta", "Gamma"};
    for (int k = 0; k < 6; ++k) {
        paramLabel[k] = Named(new QLabel(QString::fromLatin1(labels[k]), reg), labelIds[k]);
        paramEdit[k] = Named(new QLineEdit(reg), editIds[k]);
        // The first three pairs go into columns 0 and 1, the angles into columns 2 and 3. Beta, k
        // = 4, lands in row 1 with its label in column 2 and its edit in column 3.
        rl->addWidget(paramLabel[k], k % 3, (k / 3) * 2);
        rl->addWidget(paramEdit[k], k % 3, (k / 3) * 2 + 1);
    }
    // Six steps per view group, in the order of their ids: "^", "R2R", "R2L", "V", ">", "<",
    // each with its pictures at rest and held down.
    const char* steps[6] = {"^", "R2R", "R2L", "V", ">", "<"};
    const int pictures[6][2] = {{158, 161}, {159, 160}, {162, 163},
                                {164, 165}, {166, 167}, {168, 169}};
    const char* views[3] = {"X-Z (COR)", "X-Y (TRA)", "Z-Y (SAG)"};
    // The groups keep a grid of their own, so that the pictures sit side by side whatever the
    // edit boxes above need.
    auto* groups = new QGridLayout;
    for (int v = 0; v < 3; ++v) {
        viewLabel[v] = new QLabel(QString::fromLatin1(views[v]), reg);
        groups->addWidget(viewLabel[v], v, 0);
        for (int s = 0; s < 6; ++s) {
            // The index and the id run in step: v = 2, s = 3 is stepButton[15] with id 1144.
            // ConnectHandlers assigns the handlers by this index, so a reordered picture or text
            // would no longer match its action.
            stepButton[v * 6 + s] =
                StepButton(steps[s], 1129 + v * 6 + s, pictures[s][0], pictures[s][1], reg);
            groups->addWidget(stepButton[v * 6 + s], v, 1 + s);
        }
    }
    // "R" of TRA, COR, SAG: 1148, 1147, 1149, each beside its group.
    const int viewIds[3] = {1148, 1147, 1149}, viewRows[3] = {1, 0, 2};
    // The view buttons are stored as TRA, COR, SAG but the rows are drawn as COR, TRA, SAG, so
    // viewRows puts the first button into row 1 and the second into row 0.
    for (int v = 0; v < 3; ++v) {
        viewButton[v] = Button("R", viewIds[v], reg);
        viewButton[v]->setMaximumWidth(28);
        groups->addWidget(viewButton[v], viewRows[v], 7);
    }
    // The label column takes the spare width, which keeps the step buttons packed together when
    // the panel is widened.
    groups->setColumnStretch(0, 1);
    groups->setColumnMinimumWidth(7, 40);
    rl->addLayout(groups, 3, 0, 1, 8);
    registerAllButton = Button("Register all", 1083, reg);
    resetButton = Button("Reset", 1017, reg);
    keepButton = Button("Keep", 1163, reg);
    loadKeptButton = Button(" Load ...", 1164, reg);
    reloadButton = Button("Reload", 1162, reg);
    saveButton = Button("Save ...", 1158, reg);
    rl->addWidget(registerAllButton, 6, 0, 1, 2);
    rl->addWidget(resetButton, 6, 2, 1, 2);
    rl->addWidget(keepButton, 7, 0, 1, 2);
    rl->addWidget(loadKeptButton, 7, 2, 1, 2);
    rl->addWidget(reloadButton, 7, 4, 1, 2);
    rl->addWidget(saveButton, 7, 6, 1, 2);
    layout->addWidget(reg);
    status = Named(new QLabel(this), 1154);
    status->setWordWrap(true);
    layout->addWidget(status);
    layout->addStretch(1);

    // Connected last, when the pointers exist and the starting values are set. Filling voiCombo
    // already changes its index from -1 to 0, which would otherwise call RedrawMainView during
    // construction.
    ConnectHandlers();
}

// Ties the controls to the panel's methods. Check boxes and buttons use clicked, which only a user
// action raises, while voiCombo, the edits and the slider use signals that also fire when code
// sets a value. Code that sets one of those has to block its signals first, as WriteControls and
// UpdateControls do.
void C3DRegDlg::ConnectHandlers() {
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        OnListDblClk(list->indexOfTopLevelItem(item));
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        // Clearing the selection raises this signal too, with nothing chosen; there is no row to
        // report then.
        if (!chosen.isEmpty()) OnListItemChanged(list->indexOfTopLevelItem(chosen.first()));
    });
    connect(useTargetResolution, &QCheckBox::clicked, this, [this] { OnUseTargetResolution(); });
    connect(voiCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 1 is "Hide VOI", the second entry added in BuildControls; WriteControls makes the
        // reverse translation.
        bVoiHidden = index == 1 ? 1 : 0;
        RedrawMainView(1);
    });
    // The pairs use QAbstractButton because the table mixes push buttons and tool buttons. Some
    // handlers appear more than once: a shift along X, for instance, is offered in both the X-Z
    // and the X-Y group.
    const std::pair<QAbstractButton*, void (C3DRegDlg::*)()> buttons[] = {
        {loadButton, &C3DRegDlg::OnLoad},
        {registerAllButton, &C3DRegDlg::OnRegisterAll},
        {resetButton, &C3DRegDlg::OnReset},
        {reloadButton, &C3DRegDlg::OnReload},
        {keepButton, &C3DRegDlg::OnKeep},
        {loadKeptButton, &C3DRegDlg::OnLoadTransform},
        {optionsButton, &C3DRegDlg::OnOptions},
        {saveButton, &C3DRegDlg::SaveRegisteredVolumes},
        {dataInfoButton, &C3DRegDlg::OnDataInfo},
        {autoRangeButton, &C3DRegDlg::OnAutoRange},
        {resetRangeButton, &C3DRegDlg::OnResetRange},
        {viewButton[0], &C3DRegDlg::OnRegisterTra},
        {viewButton[1], &C3DRegDlg::OnRegisterCor},
        {viewButton[2], &C3DRegDlg::OnRegisterSag},
        // X-Z (COR) 1129-1134, X-Y (TRA) 1135-1140, Z-Y (SAG) 1141-1146.
        {stepButton[0], &C3DRegDlg::OnShiftZUp},
        {stepButton[1], &C3DRegDlg::OnRotateRightCor},
        {stepButton[2], &C3DRegDlg::OnRotateLeftCor},
        {stepButton[3], &C3DRegDlg::OnShiftZDown},
        {stepButton[4], &C3DRegDlg::OnShiftXRight},
        {stepButton[5], &C3DRegDlg::OnShiftXLeft},
        {stepButton[6], &C3DRegDlg::OnShiftYUp},
        {stepButton[7], &C3DRegDlg::OnRotateRightTra},
        {stepButton[8], &C3DRegDlg::OnRotateLeftTra},
        {stepButton[9], &C3DRegDlg::OnShiftYDown},
        {stepButton[10], &C3DRegDlg::OnShiftXRight},
        {stepButton[11], &C3DRegDlg::OnShiftXLeft},
        {stepButton[12], &C3DRegDlg::OnShiftYUp},
        {stepButton[13], &C3DRegDlg::OnRotateRightSag},
        {stepButton[14], &C3DRegDlg::OnRotateLeftSag},
        {stepButton[15], &C3DRegDlg::OnShiftYDown},
        {stepButton[16], &C3DRegDlg::OnShiftZUp},
        {stepButton[17], &C3DRegDlg::OnShiftZDown},
    };
    // The handler is copied into the lambda, since the table is a local array that is gone by the
    // time a button is clicked.
    for (const auto& [button, handler] : buttons)
        connect(button, &QAbstractButton::clicked, this,
                [this, handler = handler] { (this->*handler)(); });
    // textChanged also fires on setText, so UpdateControls blocks it while it writes the pose into
    // the edits.
    for (int k = 0; k < 6; ++k)
        connect(paramEdit[k], &QLineEdit::textChanged, this, [this, k] { OnParameterEdit(k); });
    connect(blendSlider, &QSlider::valueChanged, this, [this](int p) { OnBlendSlider(p); });
    // activated reports only a choice made by the user, so setting the combo from a record does
    // not come back as a change of scheme.
    connect(schemeCombo, &QComboBox::activated, this, [this] { OnColorSchemeChange(); });
    connect(inverse, &QCheckBox::clicked, this, [this] { OnColorSchemeChange(); });
    connect(histogram, &CCurveWin::doubleClicked, this, [this] { OnHistogramDblClk(); });
    // The colour scale and the histogram get the panel as their owner. The three messages
    // registered below reach their handlers through event().
    colorScale->pOwner = this;
    histogram->pOwner = this;
    messages_.Add(msgUpdateColorscale,
                  [this](WPARAM w, LPARAM l) { return OnUpdateColorScale(w, l); });
    messages_.Add(msgChangeColorscale,
                  [this](WPARAM w, LPARAM l) { return OnChangeColorScale(w, l); });
    messages_.Add(msgCwUpdateMinmax, [this](WPARAM w, LPARAM l) { return OnHistogramRange(w, l); });
}

// A message that the table handles ends here; everything else gets QWidget's normal treatment.
bool C3DRegDlg::event(QEvent* e) { return messages_.Dispatch(e) || QWidget::event(e); }

// Can be null, either without a frame or when the frame has no active view, so callers have to
// test it.
DocumentView* C3DRegDlg::View() const { return frame_ ? frame_->ActiveView() : nullptr; }

// Copies the three input check boxes into their members. A click on a flip box is not connected to
// a handler, so its member follows the box only when this runs.
void C3DRegDlg::ReadControls() {
    bUseTargetResolution = useTargetResolution->isChecked() ? 1 : 0;
    bFlipX = flipX->isChecked() ? 1 : 0;
    bFlipY = flipY->isChecked() ? 1 : 0;
}

void C3DRegDlg::WriteControls() {
    // Setting the index would otherwise run the voiCombo handler and redraw the main view. The
    // check boxes need no blocker, because setChecked does not raise clicked.
    const QSignalBlocker quiet(voiCombo);
    useTargetResolution->setChecked(bUseTargetResolution != 0);
    flipX->setChecked(bFlipX != 0);
    flipY->setChecked(bFlipY != 0);
    voiCombo->setCurrentIndex(bVoiHidden ? 1 : 0);
}

void C3DRegDlg::SetStatus(const std::string& text) { status->setText(QString::fromStdString(text)); }

// The two poses go back together: pose is what the edits show, and SetViewOption hands both to
// RetrieveViews, so resetting only one would leave them describing different positions.
void C3DRegDlg::ResetPose() {
    pose = RigidTransParams{};
    regPose.Reset();
}

// A busy value other than 0 locks the controls listed here, and 0 releases them. The flag is set
// before the widgets change, and GetViewSettings leaves its members alone as long as it is set.
void C3DRegDlg::EnableControls(int busy) {
    bBusy.exchange(busy);
    const bool on = busy == 0;
    QWidget* controls[] = {resetButton,   loadKeptButton, keepButton,    dataInfoButton,
                           saveButton,    useTargetResolution, registerAllButton, voiCombo,
                           schemeCombo,   colorScale,     histogram,     inverse,
                           list,          blendSlider};
    for (QWidget* w : controls) w->setEnabled(on);
    for (QPushButton* b : viewButton) b->setEnabled(on);
    for (QToolButton* b : stepButton) b->setEnabled(on);
    for (QLineEdit* e : paramEdit) e->setEnabled(on);
    if (on && TargetCount() > 0 && ReferenceCount() > 0 && pTargetDscp && pReferenceDscp) {
        // The tolerance is 0.1% of the smaller pixel size. Sizes 10 and 10.005 differ by less than
        // 0.01 and disable the box; 10 and 10.02 leave it enabled. The test comes after the loop
        // above, which has just enabled the box.
        const float a = pTargetDscp->pixelSizeX, b = pReferenceDscp->pixelSizeX;
        // Equal resolutions leave nothing to choose.
        if (std::fabs(a - b) < 0.001f * std::min(a, b)) useTargetResolution->setEnabled(false);
    }
}

// Brings the controls in line with the image on show: kind 0 is a target channel, 1 a reference
// channel and 2 the fused picture, while a value above 3 repeats the kind last shown. Visibility
// and button states are settled first, for an empty panel as well; the pose, blending and
// histogram follow only when volumes are loaded.
void C3DRegDlg::UpdateControls(int kind, int channel, const char* text) {
    if (kind > 3) kind = iShownImage;
    // The count is at least 1, so channel 0 is accepted even when there is no volume; the record
    // is therefore tested for null before use.
    const int count = kind == 0 ? std::max(TargetCount(), 1) : kind == 1 ? std::max(ReferenceCount(), 1) : 1;
    // A channel out of range falls back to the one last shown, and to 0 if that does not fit
    // either. With three targets, channel -1 becomes 1 when iShownChannel is 1, but 0 when it is
    // 5.
    if (channel < 0 || channel >= count) channel = (iShownChannel >= 0 && iShownChannel < count) ? iShownChannel : 0;
    const bool single = (kind == 0 && nTargetChannels > 100) || (kind == 1 && nReferenceChannels > 100);
    const bool fused = kind == 2 && nTargetChannels > 100 && nReferenceChannels > 100;
    for (QWidget* w : {static_cast<QWidget*>(colorScale), static_cast<QWidget*>(inverse),
                       static_cast<QWidget*>(schemeCombo), static_cast<QWidget*>(histogram)}) {
        w->setVisible(single);
        w->setEnabled(single);
    }
    // Emptied on every call, so the curve of the previous image cannot remain when the new one has
    // no histogram.
    histogram->curveSet.curves.clear();
    histogram->curveSet.bDirty = 1;

    // A single record that differs is enough to offer a button. If two records both display up to
    // 200 but their data end at 200 and 180, the second clears allAtData and "Auto range" becomes
    // available. With no records both flags stay true and both buttons are disabled.
    bool allAtData = true, allAtFull = true;
    for (int slot : {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}) {
        const Img3DRecord* r = pImg3D[slot].get();
        if (r == nullptr || r->pImgDscpGlobal == nullptr) continue;
        allAtData = allAtData && r->displayHigh == r->dataHigh;
        allAtFull = allAtFull && r->displayHigh == FullScale(r->outputKind);
    }
    const bool ranged = (single || fused) && bLoaded;
    autoRangeButton->setEnabled(ranged && !allAtData);
    resetRangeButton->setEnabled(ranged && !allAtFull);

    for (QWidget* w : {static_cast<QWidget*>(blendSlider), static_cast<QWidget*>(targetShare),
                       static_cast<QWidget*>(referenceShare), static_cast<QWidget*>(blendLabel)})
        w->setVisible(fused);
    colorScale2D->setVisible(fused && bColorScale2D);
    dataInfoButton->setVisible(nTargetChannels > 0 || nReferenceChannels > 0);

    const bool loaded = bLoaded != 0;
    for (QWidget* w : {static_cast<QWidget*>(resetButton), static_cast<QWidget*>(loadKeptButton),
                       static_cast<QWidget*>(keepButton), static_cast<QWidget*>(saveButton),
                       static_cast<QWidget*>(voiCombo), static_cast<QWidget*>(registerAllButton)})
        w->setVisible(loaded);
    for (QToolButton* b : stepButton) b->setVisible(loaded);
    for (QPushButton* b : viewButton) b->setVisible(loaded);
    for (QLabel* l : viewLabel) l->setVisible(loaded);
    for (int k = 0; k < 6; ++k) {
        paramEdit[k]->setVisible(loaded);
        paramLabel[k]->setVisible(loaded);
    }
    // Loading needs at least one target and one reference, and is closed once volumes are loaded.
    loadButton->setEnabled(!loaded && TargetCount() > 0 && ReferenceCount() > 0);
    // The keep and reload buttons are renamed to suit the option that GetViewSettings takes from
    // the document; values other than 1 and 2 get the plain names.
    switch (iKeepLoadOption) {
    case 1:
        keepButton->setText(QStringLiteral("Keep+"));
        loadKeptButton->setText(QStringLiteral("Reload+"));
        break;
    case 2:
        keepButton->setText(QStringLiteral("Keep..."));
        loadKeptButton->setText(QStringLiteral("Load..."));
        break;
    default:
        keepButton->setText(QStringLiteral("Keep"));
        loadKeptButton->setText(QStringLiteral("Reload"));
        break;
    }
    // What follows shows loaded data, so before loading the edits and the status line keep their
    // text.
    if (!loaded) return;

    const float values[6] = {pose.shift[0], pose.shift[1], pose.shift[2],
                             pose.angle[0], pose.angle[1], pose.angle[2]};
    for (int k = 0; k < 6; ++k) {
        // Each setText would otherwise call OnParameterEdit as if the user had typed, and with a
        // value already rounded to three decimals.
        const QSignalBlocker quiet(paramEdit[k]);
        paramEdit[k]->setText(QString::fromStdString(FormatC("%.3f", values[k])));
    }
    SetStatus(text ? text : "");
    if (fused) {
        const QSignalBlocker quiet(blendSlider);
        // The slider holds the target's share, and the reference gets the rest: 70 shows as T 70%
        // and R 30%.
        blendSlider->setValue(iBlendPercent);
        targetShare->setText(QString::fromStdString(FormatC("  T \n%d%%", iBlendPercent)));
        referenceShare->setText(QString::fromStdString(FormatC("  R \n%d%%", 100 - iBlendPercent)));
    }
    if (single) {
        // Remembered for later calls that pass a kind above 3 or an unusable channel, and for
        // GetTitle and GetDisplayRangeText.
        iShownImage = kind;
        iShownChannel = channel;
        // Reference channels start at slot 8, so reference channel 2 is slot 10.
        Img3DRecord* r = pImg3D[(kind == 1 ? 8 : 0) + channel].get();
        if (r != nullptr) {
            colorScale->SetScale(ColorScheme(r->scheme), r->scaleLower, r->scaleUpper, 0, r->gamma);
            {
                const QSignalBlocker quiet(inverse);
                inverse->setChecked(CColorScale::IsInvertedScheme(ColorScheme(r->scheme)));
            }
            const int index = CColorScale::IndexFromScheme(ColorScheme(r->scheme));
            // A negative index means the scheme has no entry in the list; the combo then keeps its
            // selection.
            if (index >= 0) {
                const QSignalBlocker quiet(schemeCombo);
                schemeCombo->setCurrentIndex(index);
            }
            if ((r->outputKind == 1 || r->outputKind == 2) && r->histogram != nullptr) {
                // An empty or reversed range is opened to full scale. This changes the record
                // itself and not only the selection drawn in the histogram.
                if (r->displayLow >= r->displayHigh) {
                    r->displayLow = 0;
                    r->displayHigh = FullScale(r->outputKind);
                }
                CCurve curve(256, "Value", "Count");
                for (int b = 0; b < 256; ++b) {
                    // For output kind 2 each of the 256 bins spans 256 values, so bin 10 is drawn
                    // at 2560; for kind 1 a bin stands for one value and is drawn at 10.
                    curve.x[b] = r->outputKind == 2 ? float(b * 256) : float(b);
                    curve.y[b] = r->histogram[b];
                }
                curve.bXSet = 1;
                histogram->curveSet.curves.push_back(curve);
                histogram->curveSet.SetFixedRange(0, 0, 65535, 0, 65535);
                histogram->SetSelection(1, float(r->displayLow), float(r->displayHigh), 0);
            } else {
                // The window stays visible but cannot be used, as there is no curve on which to
                // select a range.
                histogram->setEnabled(false);
            }
        }
    }
    histogram->update();
}

// Takes the registration settings over from the document. While the panel is busy, or has no
// document, the members keep their values, so a change made during that time arrives only with a
// later call.
void C3DRegDlg::GetViewSettings() {
    if (bBusy.load() || doc_ == nullptr) return;
    iStrategy = doc_->iRegStrategy3D;
    iPreviewDim = doc_->iRegPreviewDim;
    fShiftStep = doc_->fShiftStep;
    fRotationStep = doc_->fRotationStep;
    fScalingStep = doc_->fScalingStep;
    iKeepLoadOption = doc_->iRegKeepLoadOption;
    nMaxIteration = doc_->iMaxPseudo3DIter;
    iFusionScheme = doc_->iBlendMode;
}

void C3DRegDlg::SetViewOption(int option) {
    if (option == iViewOption) return;
    // Marked before the bLoaded test, so a change made without volumes still leaves both sets of
    // views flagged as out of date.
    bTargetViewsStale = bReferenceViewsStale = 1;
    iViewOption = option;
    if (!bLoaded) return;
    std::string message;
    RetrieveViews(message, viewPos, &regPose, &pose, 1);
}

// Returns 0 with an empty text when nothing is loaded. The digit count is written only for a
// single or fused image, not for a registration title, so the caller should give digits a value
// beforehand.
int C3DRegDlg::GetTitle(std::string& text, int& digits, int registration) {
    text.clear();
    if (!bLoaded) return 0;
    if (registration) {
        text = RegistrationTitle(strTargetName[0], nTargetDigits, strReferenceName[0], nReferenceDigits);
        return 1;
    }
    // Keeps the index inside the eight channel slots; a shown channel of -1 reads the name of
    // channel 0.
    const int c = std::clamp(iShownChannel, 0, 7);
    switch (iShownImage) {
    case 0:
        text = strTargetName[c];
        digits = nTargetDigits;
        break;
    case 1:
        text = strReferenceName[c];
        digits = nReferenceDigits;
        break;
    // Any other kind is titled as fused, from the first target's name and digit count.
    default:
        text = FusedTitle(strTargetName[0], nTargetDigits);
        digits = nTargetDigits;
        break;
    }
    return 1;
}

void C3DRegDlg::GetDisplayRangeText(std::string& low, std::string& high, std::string& third,
                                    std::string& fourth, int markers) {
    // Cleared first, so each early return leaves empty texts instead of those from an earlier
    // call.
    low.clear();
    high.clear();
    third.clear();
    fourth.clear();
    if (!bLoaded) return;
    if (iShownImage == 0 || iShownImage == 1) {
        const Img3DRecord* r = pImg3D[iShownImage == 1 ? 8 : 0].get();
        if (r == nullptr) return;
        // The markers run from 0 to 255 and scale the display limits. An upper marker of 128 with
        // displayHigh 65535 gives 128 * 65535 / 255 = 32896; without markers the factor 255
        // returns displayHigh unchanged.
        const int ml = markers ? r->scaleLower : 0, mh = markers ? r->scaleUpper : 255;
        low = FormatC("%d", ml * r->displayLow / 255);
        high = FormatC("%d", mh * r->displayHigh / 255);
    } else if (iShownImage == 2 && bColorScale2D) {
        // The six captions of the two-dimensional scale are folded into four texts, with captions
        // 1 and 4 joined in the second and 3 and 5 in the third.
        const std::string* c = colorScale2D->caption;
        low = c[0];
        high = c[1] + c[4];
        third = c[3] + c[5];
        fourth = c[2];
    }
}

int C3DRegDlg::GetListRow(int kind, int channel) const {
    return RegListRow(kind, channel, nTargetChannels, nReferenceChannels);
}

int C3DRegDlg::BrowseForFile(std::string& path, const std::string& title, const char* hint,
                             int folder, int save) {
    return ChooseRegistrationFile(this, path, title, hint, folder, save, !save,
                                  {"tif", "bmp", "jpg", "png"});
}

// Hands out pointers to the panel's own members. The panel keeps ownership, so they are valid only
// during its lifetime, and writing through them changes the panel's records.
void C3DRegDlg::DatasetRecords(AcqInfo*& targetAcq, RecInfo*& targetRec, AcqInfo*& referenceAcq,
                               RecInfo*& referenceRec) {
    targetAcq = &acqTarget;
    targetRec = &recTarget;
    referenceAcq = &acqReference;
    referenceRec = &recReference;
}
