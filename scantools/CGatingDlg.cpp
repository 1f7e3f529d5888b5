/*
 * Builds the gating panel from a table of controls and answers the user's actions on it. Each
 * table id becomes a widget's object name, through which Control finds it again for layout, wiring
 * and updates. The handlers change the ROI track, the document's view or the panel's own state and
 * then mostly go through UpdateControls, which derives what is enabled, shown and checked from
 * that state. The constructor has to run BuildControls before OnInitDialog, because the latter
 * fills the widgets through pointers the former sets. The track and the document may both be
 * absent, and most handlers then do nothing.
 */
#include "scantools/CGatingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <cstdio>

#include "core/window_messages.h"
#include "display/CPreciseSlider.h"
#include "document/CTarvelDoc.h"
#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/engine/gating_gates.h"
#include "scantools/engine/gating_layout.h"
#include "scantools/engine/gating_panel_rules.h"

// A static library's compiled resources are not registered by themselves.
static void RegisterGatingPictures() { Q_INIT_RESOURCE(gating); }

namespace {

// Selects the widget class in BuildControls; the pointer casts there rely on each id having the
// matching kind in the table.
enum class Kind { Button, Static, Edit, Check, List, Group, Plot, Slider, Bitmap, Picture };

struct ControlPlace {
    int id;  // 0: the picture
    Kind kind;
    const char* caption;
    DialogPlace at;
    bool hidden;
};

// Template 197, in its order.
constexpr ControlPlace kControls[] = {
    {1240, Kind::Group, "Placing ROI's ", {4, 2, 301, 110}, false},
    {1083, Kind::Button, "?", {283, 12, 16, 12}, false},
    {1064, Kind::Check, "Elliptical ", {10, 13, 56, 10}, false},
    {1254, Kind::Static, "Benchmark ROI's", {72, 14, 60, 8}, true},
    {1054, Kind::List, "", {134, 12, 90, 80}, true},
    {1238, Kind::Static, "Current step", {10, 31, 44, 8}, false},
    {1185, Kind::Edit, "", {56, 29, 70, 12}, false},
    {1226, Kind::Bitmap, "<", {249, 28, 24, 14}, false},
    {1227, Kind::Bitmap, ">", {275, 28, 24, 14}, false},
    {1012, Kind::Static,
     "* ROI can now be modified. Attention: size changes apply to all views!",
     {10, 46, 170, 22}, false},
    {1258, Kind::List, "", {239, 48, 60, 60}, false},
    {1234, Kind::Button, "Redraw ROI", {184, 72, 56, 14}, true},
    {1229, Kind::Button, "Get Curve", {243, 72, 56, 14}, false},
    {1255, Kind::Button, "Save as ...", {10, 92, 50, 14}, true},
    {1257, Kind::Button, "Load from ...", {63, 92, 50, 14}, true},
    {1084, Kind::Button, "Keep Settings", {116, 92, 56, 14}, false},
    {1244, Kind::Button, "Load ROI ...", {184, 92, 56, 14}, true},
    {1243, Kind::Button, "Save ROI ...", {243, 92, 56, 14}, true},
    {1241, Kind::Group, "Curve analysis", {4, 114, 301, 238}, false},
    {1237, Kind::List, "", {10, 126, 96, 80}, false},
    {1245, Kind::Button, "Save as ...", {110, 125, 48, 14}, false},
    {1246, Kind::Check, "Show Rotation Steps", {170, 127, 84, 10}, false},
    {1239, Kind::Static, "Gates", {104, 146, 22, 8}, false},
    {1055, Kind::List, "", {128, 144, 40, 120}, false},
    {1256, Kind::Check, "Constrain", {172, 145, 46, 10}, true},
    {1259, Kind::Button, "Modify...", {220, 143, 20, 14}, true},
    {1242, Kind::Button, "Edit Gates...", {243, 143, 56, 14}, false},
    {1247, Kind::Check, "Show Gate Statistics", {10, 146, 84, 10}, false},
    {1013, Kind::Static, "Skip gate ? as in ...", {104, 160, 195, 8}, true},
    {1235, Kind::Button, "<", {245, 160, 13, 11}, true},
    {1232, Kind::Button, "+", {259, 160, 13, 11}, true},
    {1233, Kind::Button, "-", {273, 160, 13, 11}, true},
    {1231, Kind::Button, ">", {287, 160, 12, 11}, true},
    {1230, Kind::Plot, "Histogram", {10, 172, 289, 132}, false},
    {1253, Kind::Edit, "", {10, 307, 289, 10}, false},
    {1248, Kind::Slider, "", {10, 319, 232, 12}, false},
    {1250, Kind::Edit, "", {246, 320, 58, 10}, false},
    {1249, Kind::Slider, "", {10, 333, 232, 12}, false},
    {1251, Kind::Edit, "", {246, 334, 58, 10}, false},
    {1252, Kind::Check, "Lock curve display range", {10, 357, 100, 10}, false},
    {0, Kind::Picture, "", {116, 355, 16, 14}, false},
    {1260, Kind::Button, "Output dir...", {190, 354, 56, 16}, false},
    {1236, Kind::Button, "Sort ", {250, 354, 54, 16}, false},
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Register before load: the static initialiser runs the registration once, on the first picture
// asked for. The registering function stands outside the namespaces because Q_INIT_RESOURCE cannot
// be used inside one.
QPixmap Picture(int id) {
    static const bool registered = (RegisterGatingPictures(), true);
    (void)registered;
    return QPixmap(QStringLiteral(":/gating/%1.png").arg(id));
}

}  // namespace

CGatingDlg::CGatingDlg(CTarvelDoc* document, QWidget* parent) : QWidget(parent), doc_(document) {
    setObjectName(QString::number(IDD));
    BuildControls();
    messages_.Add(msgCwUpdateHorzrule,
                  [this](WPARAM w, LPARAM l) { return OnUpdateHorzRule(w, l); });
    messages_.Add(msgCwAskHorzrule, [this](WPARAM w, LPARAM l) { return OnAskHorzRule(w, l); });
    OnInitDialog();
}

// The child widgets still exist here, as QWidget's destructor deletes them later, so ResetCurves
// can still reach the plot. The controls are not updated any more.
CGatingDlg::~CGatingDlg() { ResetCurves(true, false, false); }

// Registered messages are tried first; an event that Dispatch does not take goes the normal Qt
// way.
bool CGatingDlg::event(QEvent* e) { return messages_.Dispatch(e) || QWidget::event(e); }

// Looks at direct children alone, so the inner widgets of combo boxes cannot match. The result is
// null for an id that is not in the table, and callers use it unchecked.
QWidget* CGatingDlg::Control(int id) const {
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CGatingDlg::BuildControls() {
    // Sizes follow the widget's font, which must therefore be set before this point.
    const DialogUnits du(font());
    resize(du.X(kWidthDu), du.Y(kHeightDu));
    // The widgets are made in table order, which also gives Qt's default tab order.
    for (const ControlPlace& c : kControls) {
        QWidget* w = nullptr;
        const QString caption = QString::fromLatin1(c.caption);
        switch (c.kind) {
        case Kind::Button:
            w = new QPushButton(caption, this);
            break;
        case Kind::Static: {
            auto* label = new QLabel(caption, this);
            label->setWordWrap(c.id == 1012);
            if (c.id == 1013) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = label;
            break;
        }
        case Kind::Edit: {
            auto* edit = new QLineEdit(this);
            // The edit fields only display; the panel writes their text itself.
            edit->setReadOnly(true);
            edit->setAlignment(c.id == 1185 ? Qt::AlignCenter
                               : c.id == 1253 ? Qt::AlignRight
                                              : Qt::AlignLeft);
            if (c.id == 1250 || c.id == 1251) edit->setEnabled(false);
            w = edit;
            break;
        }
        case Kind::Check:
            w = new QCheckBox(caption, this);
            break;
        case Kind::List:
            w = new QComboBox(this);
            break;
        case Kind::Group:
            w = new QGroupBox(caption, this);
            break;
        case Kind::Plot:
            w = wndCurve = new CCurveWin(this);
            break;
        case Kind::Slider:
            w = new CPreciseSlider(Qt::Horizontal, this);
            break;
        case Kind::Bitmap: {
            auto* button = new QToolButton(this);
            button->setText(caption);
            w = button;
            break;
        }
        case Kind::Picture: {
            auto* picture = new QLabel(this);
            picture->setPixmap(Picture(138));
            w = picture;
            break;
        }
        }
        // The picture has id 0 and stays unnamed, so Control cannot find it.
        if (c.id != 0) w->setObjectName(QString::number(c.id));
        // A drop-down list's template height includes its open list.
        const DialogPlace at =
            c.kind == Kind::List ? DialogPlace{c.at.x, c.at.y, c.at.width, 12} : c.at;
        w->setGeometry(du.Rect(at));
        // A group box must lie behind the controls it frames, or it would cover those created
        // before it.
        if (c.kind == Kind::Group) w->lower();
        // This is just the starting state; a rule in UpdateControls may show the control later.
        if (c.hidden) w->hide();
    }
    // The casts are unchecked: changing a control's kind in the table means changing its pointer
    // here too.
    curveList_ = static_cast<QComboBox*>(Control(1237));
    gateList_ = static_cast<QComboBox*>(Control(1055));
    densityList_ = static_cast<QComboBox*>(Control(1054));
    roiTypeList_ = static_cast<QComboBox*>(Control(1258));
    stepEdit_ = static_cast<QLineEdit*>(Control(1185));
    firstEdit_ = static_cast<QLineEdit*>(Control(1250));
    lastEdit_ = static_cast<QLineEdit*>(Control(1251));
    frameEdit_ = static_cast<QLineEdit*>(Control(1253));
    firstBar_ = static_cast<CPreciseSlider*>(Control(1248));
    lastBar_ = static_cast<CPreciseSlider*>(Control(1249));
    ellipticalCheck_ = static_cast<QCheckBox*>(Control(1064));
    stepsCheck_ = static_cast<QCheckBox*>(Control(1246));
    lockCheck_ = static_cast<QCheckBox*>(Control(1252));
    statisticsCheck_ = static_cast<QCheckBox*>(Control(1247));
    constrainCheck_ = static_cast<QCheckBox*>(Control(1256));

    // QAbstractButton covers the push buttons, tool buttons and check boxes alike. The clicked
    // signal does not fire on setChecked, so setting a check box from code does not run its
    // handler.
    const auto click = [this](int id, void (CGatingDlg::*handler)()) {
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this,
                handler);
    };
    click(1083, &CGatingDlg::OnHelp);
    click(1226, &CGatingDlg::OnPreviousBenchmark);
    click(1227, &CGatingDlg::OnNextBenchmark);
    click(1229, &CGatingDlg::OnGetCurve);
    click(1231, &CGatingDlg::OnViewNext);
    click(1232, &CGatingDlg::OnViewZoomIn);
    click(1233, &CGatingDlg::OnViewZoomOut);
    click(1235, &CGatingDlg::OnViewPrevious);
    click(1236, &CGatingDlg::OnSort);
    click(1242, &CGatingDlg::OnEditGates);
    click(1064, &CGatingDlg::OnElliptical);
    click(1246, &CGatingDlg::OnShowRotationSteps);
    click(1252, &CGatingDlg::OnLockRange);
    click(1234, &CGatingDlg::OnRedrawRoi);
    click(1247, &CGatingDlg::OnShowGateStatistics);
    click(1256, &CGatingDlg::OnConstrain);
    click(1259, &CGatingDlg::OnModifyConstraint);
    click(1243, &CGatingDlg::OnSaveRoi);
    click(1244, &CGatingDlg::OnLoadRoi);
    click(1084, &CGatingDlg::OnKeepSettings);
    click(1255, &CGatingDlg::OnSaveSettingsAs);
    click(1257, &CGatingDlg::OnLoadSettings);
    click(1245, &CGatingDlg::OnSaveCurve);
    click(1260, &CGatingDlg::OnOutputFolder);
    // activated fires when the user picks an entry, not on setCurrentIndex, so the lists can be
    // set from code without running these handlers.
    const auto selection = [this](QComboBox* list, void (CGatingDlg::*handler)()) {
        connect(list, &QComboBox::activated, this, handler);
    };
    selection(gateList_, &CGatingDlg::OnGateCountChanged);
    selection(curveList_, &CGatingDlg::OnCurveSelChanged);
    selection(densityList_, &CGatingDlg::OnDensityChanged);
    selection(roiTypeList_, &CGatingDlg::OnRoiTypeChanged);
    for (CPreciseSlider* bar : {firstBar_, lastBar_}) {
        // valueChanged also fires when code moves the slider; that is why range and value changes
        // elsewhere are wrapped in a QSignalBlocker. OnHScroll gets 5 for a change of value and 8
        // for the release.
        connect(bar, &QSlider::valueChanged, this, [this, bar] { OnHScroll(5, bar); });
        connect(bar, &QSlider::sliderReleased, this, [this, bar] { OnHScroll(8, bar); });
    }
}

// Fills the lists, sizes the per-gate arrays and prepares the plot. It needs the widgets of
// BuildControls and the starting values of the members, such as nGates and iRoiType.
int CGatingDlg::OnInitDialog() {
    auto* next = static_cast<QToolButton*>(Control(1227));
    auto* previous = static_cast<QToolButton*>(Control(1226));
    for (auto [button, up, disabled] : {std::tuple{next, 166, 179}, {previous, 168, 182}}) {
        QIcon icon;
        icon.addPixmap(Picture(up), QIcon::Normal);
        icon.addPixmap(Picture(disabled), QIcon::Disabled);
        const QSize size = Picture(up).size();
        button->setIcon(icon);
        button->setIconSize(size);
        // The button takes the picture's size plus two pixels each way in place of the size from
        // the table.
        button->resize(size + QSize(2, 2));
    }
    roiTypeList_->addItems({QStringLiteral("Lung"), QStringLiteral("Heart"),
                            QStringLiteral("Other")});
    roiTypeList_->setCurrentIndex(iRoiType);
    const char* densities[5] = {"Very dense(per %ddeg)", "Dense(per%ddeg)", "Normal(per%ddeg)",
                                "Sparse(per%ddeg)", "Very sparse(per%ddeg)"};
    // Each label takes its angle from kGatingSpacingDeg, so the row number is also the interval
    // level that OnDensityChanged passes on.
    for (int level = 0; level < 5; ++level)
        densityList_->addItem(QString::asprintf(densities[level], kGatingSpacingDeg[level]));
    densityList_->setCurrentIndex(2);
    for (int g = 1; g <= kMaxGates; ++g) gateList_->addItem(QString::asprintf("    %d    ", g));
    // Row 0 stands for one gate, so 8 gates select row 7.
    gateList_->setCurrentIndex(nGates - 1);
    curveList_->addItems({QStringLiteral("Raw curve"), QStringLiteral("Raw+baseline curves"),
                          QStringLiteral("flattened curve"), QStringLiteral("Raw+Flattened curves"),
                          QStringLiteral("Normalized curve")});
    curveList_->setCurrentIndex(0);
    if (iCurveState <= 4) UpdateControls();
    stepsCheck_->setChecked(bShowRotationSteps != 0);
    lockCheck_->setChecked(bLockRange != 0);
    // The three arrays run in parallel with one entry a gate, and must change size together with
    // nGates.
    pGateMissingSteps.assign(static_cast<size_t>(nGates), 0);
    pGateMeanFrames.assign(static_cast<size_t>(nGates), 0.0f);
    pGateDivision.assign(static_cast<size_t>(nGates), 0.0f);

    wndCurve->strNoCurve =
        "Intensity curve is not available. \nPlace the ROI's on the moving area and then get "
        "curve.\n";
    // ClearPlot uses entries 0 and 1 without a check, so the set must not shrink below two.
    wndCurve->curveSet.curves.assign(9, CCurve());
    wndCurve->bXAxis = wndCurve->bYAxis = 1;
    wndCurve->bXTicksUp = 1;
    const int32_t margins[4] = {60, 6, 6, 16};
    std::copy(margins, margins + 4, wndCurve->margins);
    wndCurve->bPositionMarks = 1;
    wndCurve->SetMarkerCount(1, nGates, 1, 1, 0);
    wndCurve->SetMarkerMode(0, 1, 1, 0);
    for (int32_t k = 0; k < nGates; ++k) {
        // The gates start out dividing 100 evenly: with 8 gates the width is 12.5, and k = 3
        // starts at 37.5.
        pGateDivision[static_cast<size_t>(k)] =
            static_cast<float>(k) * static_cast<float>(100.0 / nGates);
        wndCurve->SetMarker(pGateDivision[static_cast<size_t>(k)], 0, k, "");
    }
    wndCurve->pOwner = this;
    wndCurve->EnableTooltip();
    // Provisional range until AttachRoiTrack sets the real steps. The blocker keeps the change
    // from reaching OnHScroll.
    for (CPreciseSlider* bar : {firstBar_, lastBar_}) {
        const QSignalBlocker block(bar);
        bar->setRange(0, 100);
    }
    return 1;
}

// Fits the controls to a client area of cx by cy pixels, keeping them at the right and bottom
// edges. QRect's right() and bottom() are the last pixels inside, hence the extra 1 in the sums:
// with cx = 600, right - 1 - 5 puts the last pixel at 594 and leaves 595 to 599 free, five pixels.
// The steps depend on their order, as later ones read rectangles that earlier ones have just
// moved.
void CGatingDlg::ArrangeControls(int cx, int cy) {
    if (cx < 0 || cy < 0) return;
    const int right = cx, bottom = cy;
    const auto rect = [this](int id) { return Control(id)->geometry(); };
    const auto place = [this](int id, const QRect& r) { Control(id)->setGeometry(r); };
    const auto rightAt = [&](int id, int edge) {
        QRect r = rect(id);
        r.moveRight(edge);
        place(id, r);
        return r;
    };
    const auto stretchTo = [&](int id, int edge) {
        QRect r = rect(id);
        r.setRight(edge);
        place(id, r);
    };
    const auto shiftBy = [&](std::initializer_list<int> ids, int dx) {
        for (int id : ids) place(id, rect(id).translated(dx, 0));
    };

    const QRect oldSort = rect(1236);
    QRect sort = oldSort;
    sort.moveBottomRight(QPoint(right - 1 - 5, bottom - 1 - 5));
    place(1236, sort);
    QRect output = rect(1260);
    output.moveTop(sort.top());
    output.moveRight(sort.left() - 1 - 5);
    // The output button follows Sort's new place, so Sort must be placed before it.
    place(1260, output);
    QRect lock = rect(1252);
    lock.moveTop(sort.top());
    place(1252, lock);
    const auto lift = [&](int id, int extra) {
        QRect r = rect(id);
        r.moveTop(sort.top() - (oldSort.bottom() - r.bottom()) - r.height() + 1 - extra);
        place(id, r);
    };
    for (int id : {1250, 1251, 1253}) lift(id, 0);
    for (int id : {1248, 1249}) lift(id, 1);
    for (int id : {1250, 1251}) rightAt(id, right - 1 - 5);
    stretchTo(1253, right - 1 - 5);
    // Reads the left edge of field 1250, so the fields have to be moved to the right first; both
    // sliders end at the same x.
    for (int id : {1248, 1249}) stretchTo(id, rect(1250).left() - 1 - 5);
    QRect plot = rect(1230);
    plot.setRight(right - 1 - 5);
    // The plot takes the height left above field 1253, which must already have its final place.
    plot.setBottom(rect(1253).top() - 1 - 5);
    place(1230, plot);
    for (int id : {1240, 1241}) stretchTo(id, right - 1 - 5);
    // A chain from right to left: each control is set against the new left edge of its neighbour,
    // and the note 1012 gets the width that remains.
    const QRect get = rightAt(1229, right - 1 - 10);
    rightAt(1234, get.left() - 1 - 5);
    const QRect save = rightAt(1243, right - 1 - 10);
    const QRect load = rightAt(1244, save.left() - 1 - 5);
    stretchTo(1012, load.left() - 1 - 5);
    rightAt(1258, right - 1 - 10);
    rightAt(1083, right - 1 - 10);
    // One shift for the whole row keeps the gaps between its controls. If button 1227 ends at 560
    // and cx is 600, its new edge is 589 and all four move by 29.
    const int nextShift = right - 1 - 10 - rect(1227).right();
    shiftBy({1227, 1226, 1185, 1238}, nextShift);
    const int editShift = right - 1 - 10 - rect(1242).right();
    shiftBy({1242, 1055, 1239, 1256, 1259}, editShift);
    QRect text = rect(1013);
    // setLeft and setRight move one edge each and so change the width: the text fills the space
    // between check box 1247 and the right margin.
    text.setLeft(rect(1247).right() + 1 + 10);
    text.setRight(right - 1 - 10);
    place(1013, text);
    const int viewShift = right - 1 - 10 - rect(1231).right();
    shiftBy({1231, 1235, 1232, 1233}, viewShift);
    update();
}

// Clears the plotted curves and the gate statistics in every case; the flags decide about the
// rest. freeCurves also releases the curve data and returns the view to 8 steps from step 0.
// keepConstraint spares the gating constraint. updateControls has an effect only together with
// freeCurves.
void CGatingDlg::ResetCurves(bool freeCurves, bool keepConstraint, bool updateControls) {
    if (!keepConstraint) DropConstraint();
    if (freeCurves) {
        for (std::vector<float>* curve :
             {&pPlotCurve1, &pPlotCurve2, &pRawCurve, &pNormCurve, &pFlatCurve})
            std::vector<float>().swap(*curve);
        nShownSteps = 8;
        iFirstShownStep = 0;
        // Without curves the state falls back to 1 when a track is attached and to 0 when there is
        // none.
        iCurveState = pRoiTrack != nullptr ? 1 : 0;
        if (updateControls) UpdateControls();
    }
    for (size_t k = 0; k < 9 && k < wndCurve->curveSet.curves.size(); ++k)
        wndCurve->curveSet.curves[k].Free();
    // Zeroed but not resized, so the arrays keep one entry a gate.
    std::fill(pGateMissingSteps.begin(), pGateMissingSteps.end(), 0);
    std::fill(pGateMeanFrames.begin(), pGateMeanFrames.end(), 0.0f);
}

// The panel keeps the pointer and makes no copy, so the track must live as long as it is attached.
// Null is refused with 0 and leaves the earlier track in place.
int CGatingDlg::AttachRoiTrack(GatingRoiTrack* track) {
    if (track == nullptr) return 0;
    pRoiTrack = track;
    for (CPreciseSlider* bar : {firstBar_, lastBar_}) {
        const QSignalBlocker block(bar);
        // 60 steps give the range 0 to 59. UpdateStepDisplay reads the step count back as
        // maximum() + 1, so this range must match the track.
        bar->setRange(0, track->nSteps - 1);
    }
    return 1;
}

void CGatingDlg::SetState(int state) {
    // A state outside 0 to 4 is ignored, and the controls then stay as they are.
    if (state < 0 || state > 4) return;
    iCurveState = state;
    UpdateControls();
}

// A negative argument leaves its setting alone. The check boxes are set without running their
// click handlers, so the plot's position marks are brought in line here.
void CGatingDlg::SetDisplayChecks(int rotationSteps, int lockRange, int gateStatistics) {
    if (rotationSteps >= 0) stepsCheck_->setChecked((bShowRotationSteps = rotationSteps) != 0);
    if (lockRange >= 0) lockCheck_->setChecked((bLockRange = lockRange) != 0);
    if (gateStatistics >= 0)
        statisticsCheck_->setChecked((bShowGateStatistics = gateStatistics) != 0);
    wndCurve->bPositionMarks = bShowRotationSteps;
}

void CGatingDlg::DisplayChecks(int& rotationSteps, int& lockRange, int& gateStatistics) {
    rotationSteps = bShowRotationSteps;
    lockRange = bLockRange;
    gateStatistics = bShowGateStatistics;
}

bool CGatingDlg::Engineering() const { return doc_ != nullptr && doc_->bEngineeringMode != 0; }

int32_t CGatingDlg::FramesTotal() const {
    // With 60 steps of 100 frames this is 6000; without a track it is 0.
    return pRoiTrack != nullptr ? pRoiTrack->nSteps * pRoiTrack->nFramesPerStep : 0;
}

// Brings the whole panel in line with the current state: the facts are gathered once,
// GatingControlRules turns them into rules, and these are applied one by one. Code that changes
// one of these facts should call this afterwards, or the controls show the old situation.
void CGatingDlg::UpdateControls() {
    GatingPanelFacts facts;
    facts.track = pRoiTrack;
    facts.curveMode = bCurveMode != 0;
    facts.busy = bBusy.load() != 0;
    facts.engineering = Engineering();
    facts.roiType = iRoiType;
    facts.constraint = !pConstraintMask.empty();
    facts.curveState = iCurveState;
    for (const GatingControlRule& rule : GatingControlRules(facts)) {
        QWidget* w = Control(rule.id);
        // A negative value in a rule means that this property is left as it is.
        if (rule.enabled >= 0) w->setEnabled(rule.enabled != 0);
        if (rule.shown >= 0) w->setVisible(rule.shown != 0);
        // The cast holds just for check boxes, so a rule may set checked for no other kind of
        // control.
        if (rule.checked >= 0) static_cast<QCheckBox*>(w)->setChecked(rule.checked != 0);
    }
    static_cast<QLabel*>(Control(1013))->setText(Text(strConstraintText));
    const bool ready = GatingRoiReady(pRoiTrack);
    // The density list follows the track's level in engineering mode, outside curve mode and with
    // ROIs ready; otherwise the list keeps its own selection.
    if (facts.engineering && ready && !facts.curveMode &&
        densityList_->currentIndex() != pRoiTrack->iIntervalLevel)
        densityList_->setCurrentIndex(pRoiTrack->iIntervalLevel);
    int32_t note = 0;
    // GatingStepLabel also sets note: 0 hides the line below, 1 shows the text for an editable ROI
    // and any other value the text for an interpolated one.
    stepEdit_->setText(Text(GatingStepLabel(pRoiTrack, iCurProjection, note)));
    auto* noteLabel = static_cast<QLabel*>(Control(1012));
    noteLabel->setVisible(note != 0);
    if (note != 0) noteLabel->setText(Text(note == 1 ? strRoiEditableNote : strRoiInterpolatedNote));
}

// Switches between curve mode (mode -1) and ROI mode. resetRange fits the visible steps to the
// track and rewrites sliders and fields; navigate also changes what is shown. Returns false, with
// nothing changed, when a range reset meets a track with a negative step count or no frames per
// step.
bool CGatingDlg::UpdateStepDisplay(int mode, bool resetRange, bool navigate) {
    if (resetRange && pRoiTrack != nullptr) {
        const GatingRoiTrack& t = *pRoiTrack;
        if (t.nSteps < 0 || t.nFramesPerStep < 1) return false;
        FitGatingView(lastBar_->maximum() + 1, iFirstShownStep, nShownSteps);
        // At least one step and at most the track's own: 8 shown steps on a track of 5 become 5,
        // so from step 0 the last one is 4.
        nShownSteps = std::min(nShownSteps, std::max(t.nSteps, 1));
        const int last = iFirstShownStep + nShownSteps - 1;
        {
            // Moving the first slider would otherwise call OnHScroll while the last one still has
            // its old value.
            const QSignalBlocker a(firstBar_), b(lastBar_);
            firstBar_->setValue(iFirstShownStep);
            lastBar_->setValue(last);
        }
        const int f = t.nFramesPerStep;
        // The step, then its first frame: step 12 at 100 frames a step reads "12 (1200)".
        firstEdit_->setText(QString::asprintf("%d (%d)", iFirstShownStep, iFirstShownStep * f));
        lastEdit_->setText(QString::asprintf("%d (%d)", last, last * f));
        frameEdit_->setText(QString::asprintf("Image frame index (%d frames/step)", f));
    }
    bCurveMode = mode == -1 ? 1 : 0;
    UpdateControls();
    if (!navigate) return true;
    // Curve mode plots the selected curve again, while mode 1 goes to image 0. Other modes leave
    // the image and just redraw the ROI.
    if (mode == -1) {
        ApplyCurveSelection();
    } else if (mode == 1 && doc_ != nullptr) {
        ShowStep(0, 0);
    }
    // Without a document there is no ROI to draw, which still counts as success.
    if (doc_ == nullptr) return true;
    doc_->ShowGatingRoi(true);
    return true;
}

// Callers must have checked doc_. The step is read back from the document after the update, so the
// panel shows the image the document ended up with, not the one asked for.
void CGatingDlg::ShowStep(int image, int direction) {
    doc_->UpdateImageAndTitle(1, image, direction, 0, -1, 1);
    iCurProjection = doc_->iCurImage;
    UpdateControls();
}

void CGatingDlg::OnHelp() {
    MessageBox(this, QString::fromLatin1(kGatingHelpText), QStringLiteral("Attention"), MB_OK);
}

void CGatingDlg::OnNextBenchmark() {
    if (bBusy.load() != 0 || doc_ == nullptr || pRoiTrack == nullptr) return;
    const int32_t current = doc_->iCurImage;
    const int32_t target = NextBenchmarkStep(*pRoiTrack, current);
    // A negative result means that there is no step to go to.
    if (target < 0) return;
    // The direction comes from comparing the indexes, not from the button: going from step 40 to
    // step 0 passes -1 here too.
    ShowStep(target, target > current ? 1 : -1);
    doc_->ShowGatingRoi(true);
}

void CGatingDlg::OnPreviousBenchmark() {
    if (bBusy.load() != 0 || doc_ == nullptr || pRoiTrack == nullptr) return;
    const int32_t current = doc_->iCurImage;
    const int32_t target = PreviousBenchmarkStep(*pRoiTrack, current);
    if (target < 0) return;
    ShowStep(target, target > current ? 1 : -1);
    doc_->ShowGatingRoi(true);
}

// Leaves curve mode even without a document; image and ROI are drawn only when there is one.
void CGatingDlg::OnRedrawRoi() {
    if (bBusy.load() != 0) return;
    bCurveMode = 0;
    UpdateControls();
    if (doc_ == nullptr) return;
    ShowStep(0, 0);
    doc_->ShowGatingRoi(true);
}

void CGatingDlg::OnElliptical() {
    if (bBusy.load() != 0 || doc_ == nullptr || pRoiTrack == nullptr) return;
    const bool checked = ellipticalCheck_->isChecked();
    // A box that already agrees with the track's shape needs no change and no redraw.
    if (checked == (pRoiTrack->iRoiShape == 1)) return;
    pRoiTrack->iRoiShape = checked ? 1 : 0;
    doc_->ShowGatingRoi(true);
}

void CGatingDlg::OnDensityChanged() {
    const int level = densityList_->currentIndex();
    if (bBusy.load() != 0 || level < 0 || doc_ == nullptr || pRoiTrack == nullptr) return;
    // The track is resampled only when the level really differs. UpdateControls then reads the
    // level from the track, so in engineering mode the list goes back to the track's value if that
    // did not change.
    if (level != pRoiTrack->iIntervalLevel)
        doc_->ResampleGatingRoiTrack(pRoiTrack, level, nullptr, nullptr);
    UpdateControls();
    doc_->ShowGatingRoi(true);
}

// Sets the ROI type and drops the curves that belonged to the old one. With ask set and a
// different type the user must confirm, and the output folder is then cleared; without ask the
// folder is kept. The same type again asks nothing but still clears the curves. Returns false for
// a type outside 0 to 2 or a refusal.
bool CGatingDlg::SetRoiType(int type, bool ask, bool selectInList) {
    if (type < 0 || type > 2) return false;
    const int previous = iRoiType;
    // Already holds the new type while the question is open, so a refusal has to put the old one
    // back.
    iRoiType = type;
    if (ask && type != previous) {
        const int answer = MessageBox(
            this,
            QStringLiteral("Type of ROI will be modified.  \nThe output folder will be reset to "
                           "default. \nAll curves, if available, will be cleared. \n\nAfter "
                           "modification: \nPlease load or draw ROI's accordingly.  \nYou may "
                           "also need to change gating definition. \n\nContinue?"),
            QStringLiteral("Attention!"), MB_OKCANCEL);
        if (answer != IDOK) {
            iRoiType = previous;
            // The user's pick has already moved the list, so it must be set back as well.
            roiTypeList_->setCurrentIndex(previous);
            return false;
        }
        strOutputFolder.clear();
    }
    if (selectInList) roiTypeList_->setCurrentIndex(type);
    // The constraint is kept. The controls are left for the call below, which runs once curve mode
    // is off.
    ResetCurves(true, true, false);
    if (pRoiTrack != nullptr) ClearPlot();
    bCurveMode = 0;
    UpdateControls();
    return true;
}

void CGatingDlg::OnRoiTypeChanged() {
    if (bBusy.load() != 0) return;
    // The list already shows the choice, so it is not selected again.
    SetRoiType(roiTypeList_->currentIndex(), true, false);
}

// UpdateControls takes an empty mask as no constraint, so mask, file name, text and excluded bins
// are cleared together. The controls are not refreshed here; that is left to the caller.
void CGatingDlg::DropConstraint() {
    pConstraintMask.clear();
    strConstraintFile.clear();
    strConstraintText.clear();
    std::fill(std::begin(excludedBins), std::end(excludedBins), 0);
}

void CGatingDlg::ClearPlot() {
    wndCurve->curveSet.curves[0].Free();
    wndCurve->curveSet.curves[1].Free();
    // repaint() draws at once, so the old curves are gone before the caller goes on.
    wndCurve->repaint();
}
