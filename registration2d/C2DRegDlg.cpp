/*
 * Builds the registration panel's controls in code, connects them to their handlers and keeps the
 * state of the image pair. The constructor resets the state, creates the controls and then calls
 * UpdateList. After that a user action travels from a Qt signal to an On... handler, while
 * colour-scale and range messages come in through messages_. The grid, the pose and bReady belong
 * to the target and reference together, so clearing even one image resets all three, and the
 * titles depend on bReady.
 */
#include "registration2d/C2DRegDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "core/window_messages.h"
#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "formats/file_names.h"
#include "registration2d/StepButtonPictures.h"

namespace {

QPushButton* Button(const char* text, const char* id, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
}

// A step button: its text names it, its pictures show it. The arrows have no id of their own.
QToolButton* StepButton(const char* text, const char* id, int normal, int pressed, int disabled,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setObjectName(id);
    SetStepButtonPictures(b, normal, pressed, disabled);
    return b;
}

template <typename Control>
Control* Named(Control* control, const char* id) {
    control->setObjectName(id);
    return control;
}

}  // namespace

C2DRegDlg::C2DRegDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    // ClearAll touches no control, so it can run while the control pointers are still null. It
    // also sets iShownImage to 1, the value that UpdateList receives once the list exists.
    ClearAll();
    BuildControls();
    UpdateList(iShownImage);
}

// The controls are children of this widget and go with it; the document and the frame are not
// deleted here.
C2DRegDlg::~C2DRegDlg() = default;

void C2DRegDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    // Keeps the layout from imposing a minimum size taken from its contents, in keeping with the
    // zero minimumSizeHint.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto* input = new QGroupBox(QStringLiteral("Input: images for registration"), this);
    auto* inputLayout = new QGridLayout(input);
    list = new QTreeWidget(input);
    list->setObjectName("1096");
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Image "), QStringLiteral("[Min...Max]"),
                           QStringLiteral("File")});
    list->setColumnWidth(0, 80);
    list->setColumnWidth(1, 100);
    list->setColumnWidth(2, 300);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMinimumHeight(80);
    inputLayout->addWidget(list, 0, 0, 1, 4);
    loadButton = Button("Load", "1094", input);
    useTargetResolution =
        Named(new QCheckBox(QStringLiteral(" Use target resolution"), input), "1064");
    flipX = Named(new QCheckBox(QStringLiteral("Flip target in X"), input), "1156");
    flipY = Named(new QCheckBox(QStringLiteral("Flip target in Y"), input), "1157");
    dataInfoButton = Button("Data info", "1095", input);
    inputLayout->addWidget(loadButton, 1, 0);
    inputLayout->addWidget(useTargetResolution, 1, 1);
    inputLayout->addWidget(flipX, 1, 2);
    inputLayout->addWidget(flipY, 1, 3);
    inputLayout->addWidget(dataInfoButton, 2, 0);
    layout->addWidget(input);

    auto* display = new QGroupBox(QStringLiteral("Display parameters"), this);
    auto* displayLayout = new QGridLayout(display);
    schemeCombo = new QComboBox(display);
    schemeCombo->addItems({"Original", "Grey", "Color 1", "Color 2", "Black body", "Binary",
                           "Gamma"});
    schemeCombo->setCurrentIndex(1);
    schemeCombo->setObjectName("1003");
    inverse = new QCheckBox(QStringLiteral("Inverse"), display);
    inverse->setObjectName("1002");
    colorScale = new CColorScale(display);
    colorScale->setObjectName("1090");
    colorScale->setMinimumHeight(28);
    histogram = new CCurveWin(display);
    histogram->setObjectName("1091");
    histogram->setMinimumHeight(90);
    histogram->strNoCurve = "Histogram not available";
    std::fill(std::begin(histogram->margins), std::end(histogram->margins), 6);
    // Within margins of 6 pixels axis labels would be cut: the curve and its selection suffice.
    histogram->bXAxis = histogram->bYAxis = 0;
    histogram->pOwner = this;
    roiCombo = Named(new QComboBox(display), "1054");
    roiCombo->addItems({"Draw VOI", "Hide VOI"});
    blendLabel = Named(new QLabel(QStringLiteral("Blending"), display), "1098");
    // Both shares are written as 50% by hand to match the slider's starting value below, since no
    // handler is connected yet that could fill them in.
    targetShare = Named(new QLabel(QStringLiteral("  T \n50%"), display), "1099");
    referenceShare = Named(new QLabel(QStringLiteral("  R \n50%"), display), "1104");
    blendSlider = Named(new QSlider(Qt::Horizontal, display), "1097");
    blendSlider->setRange(0, 100);
    blendSlider->setSingleStep(1);
    blendSlider->setValue(50);
    displayLayout->addWidget(schemeCombo, 0, 0);
    displayLayout->addWidget(inverse, 0, 1);
    displayLayout->addWidget(roiCombo, 0, 2);
    displayLayout->addWidget(colorScale, 1, 0, 1, 4);
    displayLayout->addWidget(histogram, 2, 0, 1, 4);
    displayLayout->addWidget(blendLabel, 3, 0);
    displayLayout->addWidget(targetShare, 3, 1);
    displayLayout->addWidget(blendSlider, 3, 2);
    displayLayout->addWidget(referenceShare, 3, 3);
    layout->addWidget(display);

    auto* reg = new QGroupBox(QStringLiteral("Registration parameters (Target -> Reference)"), this);
    auto* regLayout = new QGridLayout(reg);
    shiftXEdit = Named(new QLineEdit(reg), "1105");
    shiftYEdit = Named(new QLineEdit(reg), "1106");
    angleEdit = Named(new QLineEdit(reg), "1107");
    zoomEdit = Named(new QLineEdit(reg), "1185");
    leftButton = StepButton("<", "", 168, 169, 182, reg);
    rightButton = StepButton(">", "", 166, 167, 179, reg);
    upButton = StepButton("^", "", 158, 161, 185, reg);
    downButton = StepButton("V", "", 164, 165, 181, reg);
    rotateLeftButton = StepButton("R2L", "1170", 162, 163, 183, reg);
    rotateRightButton = StepButton("R2R", "1169", 159, 160, 184, reg);
    zoomInButton = StepButton("+", "1186", 186, 188, 190, reg);
    zoomOutButton = StepButton("-", "1187", 187, 189, 191, reg);
    // An explicit hide outlasts the showing of the panel: these two buttons appear only after they
    // are themselves made visible.
    zoomInButton->hide();
    zoomOutButton->hide();
    shiftXSwitch = Named(new QCheckBox(QStringLiteral("+-X"), reg), "1188");
    shiftYSwitch = Named(new QCheckBox(QStringLiteral("+-Y"), reg), "1189");
    rotationSwitch = Named(new QCheckBox(QStringLiteral("Rotation"), reg), "1190");
    zoomSwitch = Named(new QCheckBox(QStringLiteral("Zoom"), reg), "1191");
    regLayout->addWidget(shiftXSwitch, 0, 0);
    regLayout->addWidget(leftButton, 0, 1);
    regLayout->addWidget(shiftXEdit, 0, 2);
    regLayout->addWidget(rightButton, 0, 3);
    regLayout->addWidget(shiftYSwitch, 1, 0);
    regLayout->addWidget(downButton, 1, 1);
    regLayout->addWidget(shiftYEdit, 1, 2);
    regLayout->addWidget(upButton, 1, 3);
    regLayout->addWidget(rotationSwitch, 2, 0);
    regLayout->addWidget(rotateLeftButton, 2, 1);
    regLayout->addWidget(angleEdit, 2, 2);
    regLayout->addWidget(rotateRightButton, 2, 3);
    regLayout->addWidget(zoomSwitch, 3, 0);
    regLayout->addWidget(zoomOutButton, 3, 1);
    regLayout->addWidget(zoomEdit, 3, 2);
    regLayout->addWidget(zoomInButton, 3, 3);
    optionsButton = Button("Options ...", "1159", reg);
    registerButton = Button("Register", "1083", reg);
    resetButton = Button("Reset", "1085", reg);
    saveButton = Button("Save ...", "1158", reg);
    regLayout->addWidget(optionsButton, 4, 0);
    regLayout->addWidget(registerButton, 4, 1);
    regLayout->addWidget(resetButton, 4, 2);
    regLayout->addWidget(saveButton, 4, 3);
    layout->addWidget(reg);
    layout->addStretch(1);

    // Controls shown only for some images or once the pair is ready keep their place while
    // hidden, as on a dialog template, so nothing moves under the mouse when the image changes.
    for (QWidget* w : std::initializer_list<QWidget*>{
             schemeCombo, inverse, colorScale, histogram, blendLabel, targetShare, referenceShare,
             blendSlider, shiftXEdit, shiftYEdit, angleEdit, zoomEdit, leftButton, rightButton,
             upButton, downButton, rotateLeftButton, rotateRightButton, zoomInButton,
             zoomOutButton, shiftXSwitch, shiftYSwitch, rotationSwitch, zoomSwitch, registerButton,
             saveButton}) {
        // sizePolicy() returns a copy, so the change takes effect only when it is set back.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The connections come after the starting values: setValue(50) and the first addItems of
    // roiCombo emit change signals, which would otherwise reach the handlers while the panel is
    // still being built.
    connect(loadButton, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(useTargetResolution, &QCheckBox::clicked, this, [this] { OnUseTargetResolution(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        OnListDoubleClick(list->indexOfTopLevelItem(item));
    });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = list->selectedItems();
        if (chosen.isEmpty()) return;
        const int row = list->indexOfTopLevelItem(chosen.first());
        // The list's rows and the display modes are numbered differently: row 0 is the reference,
        // mode 1; row 1 is the target, mode 0; row 2 is the fusion, mode 2. Another row gives -1
        // and is ignored.
        const int mode = row == 0 ? 1 : row == 1 ? 0 : row == 2 ? 2 : -1;
        // itemSelectionChanged also fires when code moves the selection; a row that already
        // matches iShownImage then causes no second display.
        if (mode < 0 || mode == iShownImage) return;
        std::string log;
        DisplayImage(log, mode, 0, 1);
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(optionsButton, &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(dataInfoButton, &QPushButton::clicked, this, [this] { OnDataInfo(); });
    connect(registerButton, &QPushButton::clicked, this, [this] { OnRegister(); });
    connect(resetButton, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(upButton, &QToolButton::clicked, this, [this] { OnShiftUp(); });
    connect(downButton, &QToolButton::clicked, this, [this] { OnShiftDown(); });
    connect(leftButton, &QToolButton::clicked, this, [this] { OnShiftLeft(); });
    connect(rightButton, &QToolButton::clicked, this, [this] { OnShiftRight(); });
    connect(rotateLeftButton, &QToolButton::clicked, this, [this] { OnRotateLeft(); });
    connect(rotateRightButton, &QToolButton::clicked, this, [this] { OnRotateRight(); });
    connect(zoomInButton, &QToolButton::clicked, this, [this] { OnZoomIn(); });
    connect(zoomOutButton, &QToolButton::clicked, this, [this] { OnZoomOut(); });
    connect(blendSlider, &QSlider::valueChanged, this, [this](int p) { OnBlendSlider(p); });
    connect(roiCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // 0 stands for "Draw VOI" and 1 for "Hide VOI". An index outside these two, such as the -1
        // of a combo box without a selection, becomes 0.
        iRoiDisplay = index > 1 || index < 0 ? 0 : index;
        UpdateViewRoi(1);
    });
    // activated and clicked report the user's actions only, so code that sets the scheme or
    // "Inverse" does not come back through OnColorSchemeChange. The currentIndexChanged and
    // valueChanged signals used above fire for changes made by code as well.
    connect(schemeCombo, &QComboBox::activated, this, [this] { OnColorSchemeChange(); });
    connect(inverse, &QCheckBox::clicked, this, [this] { OnColorSchemeChange(); });
    connect(histogram, &CCurveWin::doubleClicked, this, [this] { OnHistogramDoubleClick(); });
    // These registered messages reach the panel as events: event() offers each event to messages_
    // first and passes on to QWidget what Dispatch does not take.
    messages_.Add(msgUpdateColorscale,
                  [this](WPARAM w, LPARAM l) { return OnUpdateColorScale(w, l); });
    messages_.Add(msgChangeColorscale,
                  [this](WPARAM w, LPARAM l) { return OnChangeColorScale(w, l); });
    messages_.Add(msgCwUpdateMinmax, [this](WPARAM w, LPARAM l) { return OnUpdateMinMax(w, l); });
    // textEdited leaves out changes made with setText, so code can write a new number into an edit
    // without calling OnEdit.
    for (QLineEdit* edit : {shiftXEdit, shiftYEdit, angleEdit, zoomEdit})
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnEdit(edit); });
    for (QCheckBox* box : {shiftXSwitch, shiftYSwitch, rotationSwitch, zoomSwitch})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnSwitch(box); });
}

// The result is null without a frame and is otherwise whatever ActiveView returns, so callers must
// be ready for null.
DocumentView* C2DRegDlg::View() const { return frame_ ? frame_->ActiveView() : nullptr; }

// Sets the pose that leaves the target where it is: no shift, no rotation and a scale of 1, not 0,
// on both axes. Only the numbers change; the edits and the view are not refreshed.
void C2DRegDlg::ResetPose() {
    fShiftX = fShiftY = fAngle = 0;
    fScaleX = fScaleY = 1.0f;
}

// Returns to the state with no images. The step sizes, search ranges, alignment switches, blend
// colours and pixel-size overrides are kept. Controls, window title and view are not updated here,
// which is left to the caller.
void C2DRegDlg::ClearAll() {
    iStopFlag.exchange(0);
    bBusy.exchange(0);
    iRoiDisplay = 0;
    iShownImage = 1;
    strTargetPath.clear();
    strReferencePath.clear();
    bFlipX = bFlipY = 0;
    target.Clear();
    reference.Clear();
    grid = RegGrid2D{};
    ResetPose();
    bReady = bTargetLoaded = bReferenceLoaded = 0;
    // The record is assigned in place because DisplaySelection hands out its address: a pointer
    // obtained earlier stays valid and now reads the default values.
    lastShown = RegDisplaySelection{};
}

// Drops the target when `which` is 0 and the reference for any other value; the other image stays
// loaded. The stored path is not cleared, so ImageFileNames still returns it.
void C2DRegDlg::ClearImage(int which) {
    if (which == 0) {
        bTargetLoaded = 0;
        target.Clear();
    } else {
        bReferenceLoaded = 0;
        reference.Clear();
    }
    // The grid is common to both images and the pose places one on the other, so neither holds
    // once one image is gone.
    grid = RegGrid2D{};
    ResetPose();
    bReady = 0;
    if (frame_) frame_->SetFrameTitle("Tarvel - 2D registration");
}

// Returns 1 with a title, or 0 with an emptied one while the pair is not ready. A nonzero `both`
// names the two files, target first; otherwise the title is the stored path of the shown image.
// For the fusion, where iShownImage is 2, that is the target's path.
int C2DRegDlg::GetTitle(std::string& title, int both) {
    title.clear();
    if (!bReady) return 0;
    if (both)
        title = "2D reg: " + GetFileName(strTargetPath) + " <> " + GetFileName(strReferencePath);
    else
        title = iShownImage == 1 ? strReferencePath : strTargetPath;
    return 1;
}

void C2DRegDlg::SetFrameTitleFromState() {
    if (!frame_) return;
    std::string title;
    if (GetTitle(title, 1))
        frame_->SetFrameTitle("Tarvel - " + title);
    else
        frame_->SetFrameTitle("Tarvel - 2D registration");
}

// Gives the stored paths whole, not cut to file names, and whether or not the pair is ready; after
// ClearAll both are empty.
void C2DRegDlg::ImageFileNames(std::string& targetName, std::string& referenceName) {
    targetName = strTargetPath;
    referenceName = strReferencePath;
}
