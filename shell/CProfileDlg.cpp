/*
 * Holds a curve plot, a caption, a scale switch and a save button, and places them again on each
 * resize. The constructor gives the plot nine empty curves, which code outside the panel reaches
 * through CurveWin(). The switch and the save button work on that same curve set: OnGlobalScale
 * decides whether its fixed range holds, and OnSave writes the curves as text or the plot as a
 * picture.
 */
#include "shell/CProfileDlg.h"

#include <QFileInfo>
#include <QResizeEvent>

#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/profile_panel_rules.h"

namespace {

constexpr int kCurveCount = 9;
constexpr float kMinSpan = 1e-5f;

// Right and bottom lie one past the last pixel, so MoveTo gets the same size back by subtraction:
// x = 250 with width 70 gives right = 320, and 320 - 250 is 70 again.
RECT RectOf(const QWidget& w) { return RECT{w.x(), w.y(), w.x() + w.width(), w.y() + w.height()}; }

void MoveTo(QWidget& w, const RECT& r) {
    w.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

CProfileDlg::CProfileDlg(CTarvelDoc* document, QWidget* parent)
    : QWidget(parent),
      document_(document),
      curveWin_(this),
      info_(QStringLiteral("Profile information"), this),
      check_(QStringLiteral("Global scale"), this),
      save_(QStringLiteral("Save"), this) {
    // The sizes the controls keep when the panel is laid out; the curve window and the text
    // get their widths from the panel.
    info_.setGeometry(5, 4, 200, 16);
    check_.setGeometry(5, 150, 100, 20);
    save_.setGeometry(250, 150, 70, 24);
    curveWin_.setGeometry(5, 28, 300, 117);
    check_.setChecked(bGlobalScale != 0);
    curveWin_.strNoCurve = "Profile/line not available\nDraw with right mouse button\n";
    for (int i = 0; i < kCurveCount; ++i) {
        curveWin_.curveSet.bDirty = 1;
        curveWin_.curveSet.curves.emplace_back();
    }
    curveWin_.bXAxis = curveWin_.bYAxis = 1;
    curveWin_.margins[0] = 60;
    curveWin_.margins[1] = 6;
    curveWin_.margins[2] = 6;
    curveWin_.margins[3] = 16;
    // Qt emits clicked for a click but not for setChecked, so code that sets the box itself must
    // also call OnGlobalScale for the curve set to follow.
    connect(&check_, &QCheckBox::clicked, this, &CProfileDlg::OnGlobalScale);
    connect(&save_, &QPushButton::clicked, this, &CProfileDlg::OnSave);
}

void CProfileDlg::OnGlobalScale() {
    bGlobalScale = check_.isChecked() ? 1 : 0;
    CCurveSet& set = curveWin_.curveSet;
    if (bGlobalScale != 0) {
        const float* fixed = set.fFixedRange;
        // The four values are two low/high pairs. One span of 1e-5 or less, a negative one
        // included, is enough to replace both pairs: with 0, 120, 0, 0 the second span is 0, so
        // all four are read from the curves again. Otherwise the earlier fixed range is kept.
        if (fixed[1] - fixed[0] <= kMinSpan || fixed[3] - fixed[2] <= kMinSpan) {
            float r[4] = {};
            set.GetRange(&r[0], &r[1], &r[2], &r[3]);
            set.SetFixedRange(0, r[0], r[1], r[2], r[3]);
        }
        set.bFixed = 1;
    } else {
        set.bFixed = 0;
        set.bDirty = 1;
    }
    curveWin_.update();
    update();
}

void CProfileDlg::OnSave() {
    const std::string dataset = document_ != nullptr ? document_->strFilePath : std::string();
    const int digits = document_ != nullptr ? document_->nIndexLength : 0;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save the curve in text format (*.csv) or BMP format (*.bmp)");
    request.path = QString::fromStdString(ProposedProfileName(dataset, digits));
    request.filters = {QStringLiteral("Save curve in text(*.csv)"),
                       QStringLiteral("Save curve in BMP(*.bmp)")};
    request.defaultExtension = QStringLiteral("csv");
    request.overwritePrompt = true;
    // Only a choice without a file name, such as a path ending in a slash, brings the file dialog
    // up again. A named file gets one attempt, and the return below ends the loop even when that
    // attempt fails.
    for (QString chosen = ChooseSaveFile(request); !chosen.isEmpty();
         chosen = ChooseSaveFile(request)) {
        if (QFileInfo(chosen).fileName().isEmpty()) continue;
        const std::string path = chosen.toStdString();
        int written = 1;
        switch (ProfileSaveKindOf(path)) {
        case ProfileSaveKind::None:
            break;
        case ProfileSaveKind::Bitmap:
            written = curveWin_.SaveAsBitmap(path.c_str());
            break;
        case ProfileSaveKind::Curves:
            // SaveCurveFile reports success as 0 while SaveAsBitmap reports it as non-zero; the
            // comparison brings both to the same sense for the test below.
            written = curveWin_.curveSet.SaveCurveFile(path.c_str(), 0, 1) == 0;
            break;
        }
        // A save that wrote nothing must not look like one that did.
        if (!written)
            MessageBox(this, QStringLiteral("Failed to save the profile in %1").arg(chosen),
                       QStringLiteral("Error!"), MB_OK);
        return;
    }
}

void CProfileDlg::Layout(int cx, int cy) {
    // The present rectangles go in because the layout keeps some of their sizes. When it refuses
    // the panel size, no control is moved.
    ProfileControls controls{RectOf(check_), RectOf(save_), RectOf(curveWin_), RectOf(info_)};
    if (!LayoutProfileControls(RECT{0, 0, cx, cy}, cx, cy, controls)) return;
    MoveTo(check_, controls.check);
    MoveTo(save_, controls.save);
    MoveTo(curveWin_, controls.curves);
    MoveTo(info_, controls.info);
}

void CProfileDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout(event->size().width(), event->size().height());
}
