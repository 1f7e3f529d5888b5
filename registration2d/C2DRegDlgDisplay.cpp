// Showing the target, the reference or their fusion, and aligning the target by hand.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstring>

#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/engine/RegManualAlign.h"

// Modes 0 to 3 choose the image to show and are remembered; another value, such as the 4 used by
// most callers here, keeps the current one. A nonzero noControlUpdate leaves the panel's controls
// as they are, and a nonzero annotation prepares the annotation again. Returns 1 once drawn. A 0
// comes with a log text if the window is missing, but with an empty log if the images are just not
// ready.
int C2DRegDlg::DisplayImage(std::string& log, int mode, int noControlUpdate, int annotation) {
    log.clear();
    DocumentView* view = View();
    ImageWindowModel* window = view ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (!frame_ || !doc_ || !window) {
        log = "Not ready: null pointer.\n";
        return 0;
    }
    if (mode >= 0 && mode <= 3) iShownImage = mode;
    const int m = iShownImage;
    // Without a prepared pair the window is emptied and the controls are refreshed even if
    // noControlUpdate is set, so that they hide.
    if (!bReady) {
        loadButton->setEnabled(strTargetPath.size() >= 5 && strReferencePath.size() >= 5);
        window->ClearImages();
        view->RedrawWindow(ImageWindowId::TwoD);
        UpdateControls(4);
        return 0;
    }
    // The list shows the reference first while the image index starts with the target, so index 0
    // is row 1, index 1 is row 0 and the fusion is row 2.
    const int row = m == 0 ? 1 : m == 1 ? 0 : 2;
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        // Selecting the row from code must not look like a choice made by the user.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(item);
    }
    const SIZE size{grid.width, grid.height};
    if (m == 0 || m == 1) {
        const RegImage2D& image = m == 0 ? target : reference;
        uint8_t custom[4];
        const uint32_t colour = m == 0 ? targetColour : referenceColour;
        std::memcpy(custom, &colour, 4);
        window->bRgb = image.IsColour() ? 1 : 0;
        // A colour image gets a 24-bit bitmap, a grey one an 8-bit bitmap with its scheme, markers
        // and gamma. The custom colour is passed for the reference only.
        window->dib.Create(size, image.IsColour() ? 24 : 8, ColorScheme(image.colorScheme),
                           image.lowerMarker, image.upperMarker, -1, -1, image.gamma,
                           image.bytesPerPixel == 2 ? 1 : 0, m == 1 ? custom : nullptr);
        const int32_t extra = int32_t(colour);
        window->SetChannelWindow(image.windowLow, image.windowHigh, image.lowerMarker,
                                 image.upperMarker, 1, image.gamma, m, &extra);
        window->SetChannelScheme(image.colorScheme,
                                 image.palette.empty() ? nullptr : image.palette.data(), 1, m);
    } else {
        // The fusion sets just the two weights here. The grey windows and schemes of the channels
        // are those given earlier, by PrepareImages or when an image was shown alone.
        window->SetChannelWeight(target.weight, 1, 0);
        window->SetChannelWeight(reference.weight, 1, 1);
        window->bRgb = 1;
        window->dib.Create(size, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
    }
    if (!noControlUpdate) UpdateControls(m);
    window->dib.SetResolution(grid.pixelSizeX, grid.pixelSizeY);
    // The shown index goes into the second byte: 0, 256 or 512 for target, reference and fusion.
    window->iDisplayMode = m * 256;
    // The order of the terms is fixed: shifts, angle, then scales. The block is copied as raw
    // bytes, so xfOverlay must hold at least kOverlayTerms floats in the same order.
    const float pose[kOverlayTerms] = {fShiftX, fShiftY, fAngle, fScaleX, fScaleY};
    std::memcpy(window->xfOverlay, pose, sizeof pose);
    lastShown.shown = uint8_t(m);
    lastShown.channelView = 0;
    if (annotation) doc_->PrepareAnnotation(0, 1);
    float factor = 1.0f;
    // Composing comes after the bitmap, the channel settings and the pose are in place, and before
    // the redraw that shows the result.
    window->ComposeDisplay(m, 0, &factor, iBlendMode, 0, 0, 50, nullptr, nullptr);
    view->RedrawWindow(ImageWindowId::TwoD);
    if (annotation) view->Invalidate(false);
    return 1;
}

// Brings each control in line with the panel's state; a mode above 3 stands for the image now
// shown. The contrast controls need a loaded grey image shown alone, the blending controls need
// the fusion with both images loaded, and the pose controls need a prepared pair.
void C2DRegDlg::UpdateControls(int mode) {
    const int m = mode > 3 ? iShownImage : mode;
    const bool ready = bReady != 0;
    RegImage2D* image = m == 0 ? &target : m == 1 ? &reference : nullptr;
    const bool loaded = m == 0 ? bTargetLoaded : m == 1 ? bReferenceLoaded : 0;
    const bool contrast = image && ready && loaded && !image->IsColour();
    for (QWidget* w : std::initializer_list<QWidget*>{colorScale, inverse, schemeCombo, histogram})
        w->setVisible(contrast);
    const bool blending = m == 2 && ready && bTargetLoaded && bReferenceLoaded;
    for (QWidget* w : {static_cast<QWidget*>(blendSlider), static_cast<QWidget*>(blendLabel),
                       static_cast<QWidget*>(targetShare), static_cast<QWidget*>(referenceShare)})
        w->setVisible(blending);
    // Emptied on each call, so that ShowContrast adds its curve to an empty set and a hidden
    // histogram keeps no curve of another image.
    histogram->curveSet.curves.clear();
    histogram->curveSet.bDirty = 1;
    dataInfoButton->setEnabled(bTargetLoaded || bReferenceLoaded);
    for (QWidget* w : std::initializer_list<QWidget*>{
             angleEdit, shiftXEdit, shiftYEdit, zoomEdit, upButton, downButton, leftButton,
             rightButton, rotateLeftButton, rotateRightButton, saveButton, registerButton,
             shiftXSwitch, shiftYSwitch, rotationSwitch, zoomSwitch})
        w->setVisible(ready);
    // The zoom buttons disappear when scaling is switched off, whereas the shift and rotation
    // buttons are only disabled.
    zoomInButton->setVisible(ready && bZoom);
    zoomOutButton->setVisible(ready && bZoom);
    if (ready) {
        shiftXSwitch->setChecked(bShiftX);
        shiftYSwitch->setChecked(bShiftY);
        rotationSwitch->setChecked(bRotation);
        zoomSwitch->setChecked(bZoom);
        for (QWidget* w : {static_cast<QWidget*>(shiftXEdit), static_cast<QWidget*>(leftButton),
                           static_cast<QWidget*>(rightButton)})
            w->setEnabled(bShiftX);
        for (QWidget* w : {static_cast<QWidget*>(shiftYEdit), static_cast<QWidget*>(upButton),
                           static_cast<QWidget*>(downButton)})
            w->setEnabled(bShiftY);
        for (QWidget* w :
             {static_cast<QWidget*>(angleEdit), static_cast<QWidget*>(rotateLeftButton),
              static_cast<QWidget*>(rotateRightButton)})
            w->setEnabled(bRotation);
        for (QWidget* w : {static_cast<QWidget*>(zoomEdit), static_cast<QWidget*>(zoomInButton),
                           static_cast<QWidget*>(zoomOutButton)})
            w->setEnabled(bZoom);
        // The fields show rounded values while the pose keeps its precision: a shift of 1.23456
        // reads 1.235.
        shiftXEdit->setText(QString::fromStdString(FormatC("%.3f", fShiftX)));
        shiftYEdit->setText(QString::fromStdString(FormatC("%.3f", fShiftY)));
        angleEdit->setText(QString::fromStdString(FormatC("%.3f", fAngle)));
        zoomEdit->setText(QString::fromStdString(ZoomText(fScaleX)));
    }
    if (blending) {
        // One percentage describes both weights: a target share of 70 leaves 30 for the reference.
        const int share = SliderFromBlendWeights({target.weight, reference.weight});
        // Without the blocker, moving the slider to the stored share would emit its signal again.
        const QSignalBlocker quiet(blendSlider);
        blendSlider->setValue(share);
        targetShare->setText(QStringLiteral("  T \n%1%").arg(share));
        referenceShare->setText(QStringLiteral("  R \n%1%").arg(100 - share));
    }
    // The image pointer is not null here, since contrast is true only for a loaded target or
    // reference.
    if (contrast) ShowContrast(*image);
    histogram->update();
}

// Rebuilds the three rows and then redraws. Clearing the list loses the selected row, and
// DisplayImage selects it again; the blocker lasts to the end, so none of this emits list signals.
void C2DRegDlg::UpdateList(int mode) {
    const QSignalBlocker quiet(list);
    list->clear();
    auto row = [](const char* name, const std::string& path, const char* empty) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::fromUtf8(name));
        // A path shorter than four characters counts as not chosen, and the row shows the hint
        // instead.
        item->setText(2, path.size() < 4 ? QString::fromUtf8(empty)
                                         : QString::fromStdString(GetFileName(path)));
        return item;
    };
    // The row order matters: DisplayImage, ShowWindowRanges and OnListDoubleClick all take row 0
    // as the reference, row 1 as the target and row 2 as the fusion.
    list->addTopLevelItem(
        row("Reference", strReferencePath, "Double-click here to browse for reference image"));
    list->addTopLevelItem(
        row("Target", strTargetPath, "Double-click here to browse for target image"));
    ShowWindowRanges();
    auto* fusion = new QTreeWidgetItem;
    fusion->setText(0, QStringLiteral("Fusion(%1)").arg(iBlendMode ? "i" : "a"));
    fusion->setText(1, QStringLiteral("---"));
    fusion->setText(2, iBlendMode == 1
                           ? QStringLiteral("(i): Inverted colors to show differences")
                           : QStringLiteral("(a): Alpha blending with selected or contrast colors "));
    list->addTopLevelItem(fusion);
    if (mode >= 0 && mode <= 3) iShownImage = mode;
    std::string ignored;
    DisplayImage(ignored, 4, 1, 1);
}

// Fills only the range column of the first two rows and skips a row that does not exist, so it may
// run while the list is still empty.
void C2DRegDlg::ShowWindowRanges() {
    auto range = [](bool loaded, const RegImage2D& image) {
        return loaded ? QStringLiteral("[%1, %2]").arg(image.windowLow).arg(image.windowHigh)
                      : QStringLiteral("---");
    };
    if (QTreeWidgetItem* row = list->topLevelItem(0))
        row->setText(1, range(bReferenceLoaded, reference));
    if (QTreeWidgetItem* row = list->topLevelItem(1)) row->setText(1, range(bTargetLoaded, target));
}

void C2DRegDlg::UpdateViewRoi(int redraw) {
    DocumentView* view = View();
    ImageWindowModel* window = view ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (!window) return;
    // A region with sign 0 is left untouched. Otherwise iRoiDisplay 1 selects sign -1, and other
    // values select 1.
    if (window->roi.iSign != 0) {
        // The bounds and size are copied first, so that SetState is not handed pointers into the
        // region it is changing.
        const RECT rect = window->roi.rcBound;
        const SIZE size = window->roi.szImage;
        window->roi.SetState(iRoiDisplay == 1 ? -1 : 1, iRoiDisplay == 1 ? 0 : 1, &rect, &size);
        if (redraw) view->Invalidate(false);
    }
    view->ShowRoiStatus(0);
}

// The third and fourth texts come back empty in each case. All four are empty for the fusion or
// before the pair is ready.
void C2DRegDlg::GetDisplayRangeText(std::string& low, std::string& high, std::string& third,
                                    std::string& fourth, int scaled) {
    low.clear();
    high.clear();
    third.clear();
    fourth.clear();
    if (!bReady || iShownImage > 1) return;
    const RegImage2D& image = iShownImage == 0 ? target : reference;
    if (scaled) {
        // Scales the window bound by its marker in whole numbers: a low bound of 100 with marker
        // 51 gives 5100 / 255 = 20.
        low = FormatC("%d", image.windowLow * image.lowerMarker / 255);
        high = FormatC("%d", image.upperMarker * image.windowHigh / 255);
    } else {
        low = '0';  // a one-character literal trips a false -Wrestrict of GCC 12 at -O3
        high = FormatC("%d", image.windowHigh);
    }
}

void C2DRegDlg::GetViewSettings() {
    // While the panel is busy the steps and blend mode must not change, so the document's values
    // are not taken over.
    if (bBusy.load() || !doc_) return;
    fShiftStep = doc_->fShiftStep;
    fRotationStep = doc_->fRotationStep;
    fScalingStep = doc_->fScalingStep;
    iBlendMode = doc_->iBlendMode;
}

// Redraws the current image and refreshes the controls, without preparing the annotation again.
void C2DRegDlg::ShowCurrent() {
    std::string ignored;
    DisplayImage(ignored, 4, 0, 0);
}

// Adds to the current pose instead of replacing it, so repeated clicks build up. The redraw also
// writes the new values into the edit fields.
void C2DRegDlg::AddTransform(float angle, float dx, float dy) {
    fAngle += angle;
    fShiftX += dx;
    fShiftY += dy;
    ShowCurrent();
}

void C2DRegDlg::OnReset() {
    if (!bReady) return;
    fShiftX = fShiftY = fAngle = 0;
    fScaleX = fScaleY = 1.0f;
    std::string ignored;
    // Mode 2 switches to the fusion, where the effect of the reset pose on both images can be
    // seen.
    DisplayImage(ignored, 2, 0, 0);
}

// A positive Y shift means up, a positive X shift right and a positive angle a turn to the left.
void C2DRegDlg::OnShiftUp() { AddTransform(0, 0, fShiftStep); }
void C2DRegDlg::OnShiftDown() { AddTransform(0, 0, -fShiftStep); }
void C2DRegDlg::OnShiftLeft() { AddTransform(0, -fShiftStep, 0); }
void C2DRegDlg::OnShiftRight() { AddTransform(0, fShiftStep, 0); }
void C2DRegDlg::OnRotateLeft() { AddTransform(fRotationStep, 0, 0); }
void C2DRegDlg::OnRotateRight() { AddTransform(-fRotationStep, 0, 0); }

void C2DRegDlg::OnZoomIn() {
    // The step is worked out from the present factor, so it is asked for anew on each click. The Y
    // factor then follows X to keep the zoom equal in both directions.
    fScaleX += ZoomInStep(fScaleX, fZoomStep);
    fScaleY = fScaleX;
    ShowCurrent();
}

void C2DRegDlg::OnZoomOut() {
    fScaleX -= ZoomOutStep(fScaleX, fZoomStep);
    fScaleY = fScaleX;
    ShowCurrent();
}

void C2DRegDlg::OnBlendSlider(int position) {
    if (position > 100 || !bTargetLoaded || !bReferenceLoaded || iShownImage != 2) return;
    const BlendWeights w = BlendWeightsFromSlider(position);
    // A position that gives the stored weights changes nothing, so the redraw is spared.
    if (w.target == target.weight && w.reference == reference.weight) return;
    target.weight = w.target;
    reference.weight = w.reference;
    ShowCurrent();
}

void C2DRegDlg::OnEdit(QLineEdit* edit) {
    const QString text = edit->text();
    if (text.isEmpty()) return;
    const double value = text.toDouble();
    bool taken = false;
    // The shift limits are the grid's width and height, set by OnLoad. A value that is not
    // accepted leaves the pose and the picture as they are.
    if (edit == shiftXEdit && AcceptShift(fShiftX, value, nShiftLimitX)) {
        fShiftX = float(value);
        taken = true;
    } else if (edit == shiftYEdit && AcceptShift(fShiftY, value, nShiftLimitY)) {
        fShiftY = float(value);
        taken = true;
    } else if (edit == angleEdit && AcceptAngle(fAngle, value, fRotationStep)) {
        fAngle = float(value);
        taken = true;
    } else if (edit == zoomEdit) {
        // AcceptZoom writes to a local copy, so the pose changes only if the entry is accepted,
        // and then in both directions.
        float scale = fScaleX;
        if (AcceptZoom(fScaleX, value, fScalingRange, scale)) {
            fScaleX = fScaleY = scale;
            taken = true;
        }
    }
    if (taken) {
        std::string ignored;
        // The controls are not refreshed, because that would rewrite the field with rounded text
        // while the user is typing in it.
        DisplayImage(ignored, 4, 1, 0);
    }
}

void C2DRegDlg::OnSwitch(QCheckBox* box) {
    const bool on = box->isChecked();
    // Ties each check box to its flag, the pose value it governs, that value's neutral setting,
    // the question to ask and the field that shows it. The neutral setting is 0 for shifts and
    // angle, but 1 for the scale.
    struct Switch {
        QCheckBox* box;
        int* field;
        float* value;
        float rest;
        const char* message;
        QLineEdit* edit;
    } switches[] = {
        {shiftXSwitch, &bShiftX, &fShiftX, 0,
         "Shifting in X direction is disabled during matching.\nDo you want to reset current "
         "value to 0?\n",
         shiftXEdit},
        {shiftYSwitch, &bShiftY, &fShiftY, 0,
         "Shifting in Y direction is disabled during matching.\nDo you want to reset current "
         "value to 0?\n",
         shiftYEdit},
        {rotationSwitch, &bRotation, &fAngle, 0,
         "Rotation is disabled during matching.\nDo you want to reset current value to 0?\n",
         angleEdit},
        {zoomSwitch, &bZoom, &fScaleX, 1,
         "Scaling/Zooming is disabled during matching.\nDo you want to reset current value to "
         "100%?\n",
         zoomEdit},
    };
    for (Switch& s : switches) {
        if (s.box != box) continue;
        *s.field = on ? 1 : 0;
        // The question appears only when an axis is switched off while its value is away from
        // neutral. The flag is already changed by then, so answering No keeps the value but still
        // leaves the axis off.
        if (!on && bReady && std::fabs(*s.value - s.rest) > 0.000001f &&
            MessageBox(this, QString::fromUtf8(s.message), QStringLiteral("Attention"),
                       MB_YESNO) == IDYES) {
            *s.value = s.rest;
            // The Y scale has no entry of its own in the table and has to be reset together with
            // X.
            if (s.value == &fScaleX) {
                fScaleY = 1;
                s.edit->setText(QString::fromStdString(ZoomText(1)));
            } else {
                s.edit->setText(QString::fromStdString(FormatC("%.3f", *s.value)));
            }
        }
    }
    UpdateControls(4);
}
