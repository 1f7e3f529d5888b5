// The image window's mouse: drags of the ROI, the profile line, rotations and overlay shifts,
// the read-out under the pointer, and the notices that tell the embedder what the person did.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "display/MainStatusBar.h"
#include "display/engine/CROILine.h"
#include "display/engine/matrix_mapping.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

// Qt's buttons() is the state after the event, so on a release the released button is already
// missing from the flags. OnLButtonUp adds it back where it needs it.
uint32_t KeyFlags(const QMouseEvent* e) {
    uint32_t flags = 0;
    if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

POINT PointOf(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return POINT{p.x(), p.y()};
}

// The cast cuts towards zero, so half is added away from zero first: 2.4 gives 2 and -2.5 gives
// -3.
int32_t RoundAway(float v) { return static_cast<int32_t>(v < 0 ? v - 0.5f : v + 0.5f); }

// Pixel size in micrometres from a resolution in pixels per metre.
float PixelSizeOf(int32_t pelsPerMetre) {
    // 4000 pixels per metre gives 250 micrometres; a zero or negative resolution counts as unset
    // and gives 1.
    return pelsPerMetre > 0 ? 1e6f / static_cast<float>(pelsPerMetre) : 1.0f;
}

}  // namespace

// The QPointer turns null when the embedder is destroyed, and notices then go to the parent.
QObject* CImageWinEx::Embedder() const { return embedder_ ? embedder_.data() : parent(); }

LRESULT CImageWinEx::Notify(uint32_t message, WPARAM wParam, LPARAM lParam) {
    return SendRegisteredMessage(Embedder(), message, wParam, lParam);
}

// The point travels through global coordinates into the target's own, and a new event is built
// from the flags. An embedder that is not a widget gets nothing. sendEvent delivers at once, so
// the target's handler has run when this returns.
void CImageWinEx::Forward(int eventType, uint32_t flags, POINT point) {
    auto* target = qobject_cast<QWidget*>(Embedder());
    if (!target) return;
    const QPoint global = mapToGlobal(QPoint(point.x, point.y));
    const QPointF at = target->mapFromGlobal(global);
    Qt::MouseButtons buttons;
    if (flags & MK_LBUTTON) buttons |= Qt::LeftButton;
    if (flags & MK_RBUTTON) buttons |= Qt::RightButton;
    Qt::KeyboardModifiers modifiers;
    if (flags & MK_SHIFT) modifiers |= Qt::ShiftModifier;
    if (flags & MK_CONTROL) modifiers |= Qt::ControlModifier;
    const auto type = static_cast<QEvent::Type>(eventType);
    // A move has no button that caused it; the presses and releases passed on here are the left
    // button's.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, QPointF(global), button, buttons, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

void CImageWinEx::ShowCursorSlot(int slot) { setCursor(cursors[slot]); }

// Besides the cursor this records the kind of handle under the pointer. OnRButtonUp reads it
// later: kind 1, inside the ROI, lets a plain right click ask for the VOI change.
void CImageWinEx::CursorForHandle(int handle) {
    int kind = 0, slot = kCursorArrow;
    switch (handle) {
    case kRoiHitInside:
        kind = 1;
        slot = kCursorSizeAll;
        break;
    case kRoiHitTopLeft:
    case kRoiHitBottomRight:
        kind = 3;
        slot = kCursorSizeNwSe;
        break;
    case kRoiHitTopRight:
    case kRoiHitBottomLeft:
        kind = 2;
        slot = kCursorSizeNeSw;
        break;
    case kRoiHitLeft:
    case kRoiHitRight:
        kind = 5;
        slot = kCursorSizeWE;
        break;
    case kRoiHitTop:
    case kRoiHitBottom:
        kind = 4;
        slot = kCursorSizeNS;
        break;
    default:
        break;
    }
    iHoverKind = kind;
    ShowCursorSlot(slot);
}

// Bits 8 and 9 of iDisplayMode hold the mode: 0x200 gives 2 and counts as blending, 0x300 gives 3
// and does not.
bool CImageWinEx::BlendMode() const { return bChannelsLoaded && ((iDisplayMode >> 8) & 3) == 2; }

void CImageWinEx::Recompose() {
    // The overlay transform as the drag has it: a centre handed over here would reset it.
    ComposeDisplay(2, -1, &fBlendScale, iBlendType, 65535, 0, 50, nullptr, nullptr);
}

// The current window limits and gamma are handed back unchanged, so the angle is the one new
// value.
void CImageWinEx::RotationPreview(float angle) {
    SetDisplayWindow(wWindowLow, wWindowHigh, bGammaPercent, angle);
}

// Gives screen pixels per ROI image pixel for each axis. A 512 x 512 ROI image shown 1024 wide and
// 768 high gives 2 across and 1.5 down. Without a picture rectangle or a ROI width the scale is 1.
ScreenScale CImageWinEx::RoiScale() const {
    RECT rect;
    if (!GetImageRect(&rect) || roi.szImage.cx < 1) return 1.0;
    // The coronal and sagittal windows stretch their rows by the voxel sizes: the ROI goes
    // with the picture on each axis, as the cross-hair does.
    const float across =
        static_cast<float>(std::abs(rect.right - rect.left)) / static_cast<float>(roi.szImage.cx);
    const float down = roi.szImage.cy < 1 ? across
                                          : static_cast<float>(std::abs(rect.bottom - rect.top)) /
                                                static_cast<float>(roi.szImage.cy);
    return ScreenScale(across, down);
}

// Turns a client point into a position in the volume, where the fixed coordinate of the view is
// iSlice. For view type 2 at slice 40, matrix point (12, 7) sends 12 as the third coordinate and
// (40, 7) as the pair. A point that does not map to the matrix sends nothing.
void CImageWinEx::SendImagePoint(POINT point) {
    RECT rect;
    SIZE size;
    if (!GetImageRect(&rect) || !GetImageSize(&size)) return;
    POINT m;
    if (!ClientToMatrix(&m, &point, &rect, &size)) return;
    int32_t xy[2];
    int32_t third;
    if (iViewType == 1 || iViewType == 3) {
        third = m.y;
        xy[0] = m.x;
        xy[1] = iSlice;
    } else if (iViewType == 2) {
        third = m.x;
        xy[0] = iSlice;
        xy[1] = m.y;
    } else {
        third = iSlice;
        xy[0] = m.x;
        xy[1] = m.y;
    }
    Notify(msgUpdateImageView, WParamOf(third), PointParam(xy));
}

void CImageWinEx::DragLine(POINT point) {
    // The old temporary line goes first, so if either end fails to map, no outdated line is left
    // for OnRButtonUp to adopt.
    pLineRoiTemp.reset();
    ptLineEnd = point;
    RECT rect;
    SIZE size;
    if (!GetImageRect(&rect) || !GetImageSize(&size)) return;
    POINT a, b;
    if (!ClientToMatrix(&a, &ptLineStart, &rect, &size) ||
        !ClientToMatrix(&b, &ptLineEnd, &rect, &size))
        return;
    const BITMAPINFOHEADER* header = std::as_const(dib).GetHeader();
    const float sx = header ? PixelSizeOf(header->biXPelsPerMeter) : 1.0f;
    const float sy = header ? PixelSizeOf(header->biYPelsPerMeter) : 1.0f;
    pLineRoiTemp = std::make_unique<CROILine>(size, a, b, 1, sx, sy);
    update();
    // The curve window is told just when the profile was recomputed, which needs automatic
    // profiles and a curve.
    if (bAutoProfile && pCurve && UpdateLineProfile(&a, &b, nullptr))
        Notify(msgUpdateCurveWindow, static_cast<WPARAM>(iViewType + kCurveMove), 0);
}

// Common path for hovering and for the drags: it updates whichever drag state the press handlers
// set up, then the hover cursor and the status bar. The press and release handlers also call it
// directly to treat their own point as a move.
void CImageWinEx::OnMouseMove(uint32_t flags, POINT point) {
    if (iBusyFlags) {
        ShowCursorSlot(kCursorWait);
        return;
    }
    // This goes out on each move until bHighlighted is set, and before the mouse is forwarded.
    if (!bHighlighted) Notify(msgUpdateHighlightStatus, static_cast<WPARAM>(iViewType), 0);
    if (bForwardMouse) {
        Forward(QEvent::MouseMove, flags, point);
        return;
    }
    if (iRoiHit <= 0 && !testAttribute(Qt::WA_SetCursor)) ShowCursorSlot(kCursorArrow);
    SIZE size;
    if (!GetImageSize(&size)) return;
    RECT rect;
    GetImageRect(&rect);
    std::string readout;
    // When no read-out can be made for the point, the move ends here and a running drag stays at
    // its last state.
    if (!FormatPixelValue(readout, point, &size, &rect, nullptr)) return;

    if (flags & MK_CONTROL) {
        if (bRotating > 0) {
            const float a = GetPointAngle(point, size, rect);
            fRotAngle = a;
            // A negative start angle means none has been taken yet: the first move after the press
            // supplies it, and the turn is measured from there.
            if (fRotStartAngle < 0) {
                fRotStartAngle = a;
            } else {
                float d = a - fRotStartAngle;
                // Turns up to fMinRotation are not previewed, so a slight tremble of the hand does
                // not rotate the picture.
                if (std::fabs(d) > fMinRotation) {
                    if (BlendMode()) {
                        // The angle is built from the copy saved at the press plus the whole turn,
                        // not added to the last preview, so repeated moves do not pile up.
                        xfOverlay[kAngle] = xfOverlayStart[kAngle] + d;
                        Recompose();
                    } else if (!bChannelsLoaded) {
                        // The value 10 marks the right-button rotation, whose turn is limited to
                        // fMaxRotationStep each way; the left-button one is not limited.
                        if (bRotating == 10) d = std::clamp(d, -fMaxRotationStep, fMaxRotationStep);
                        RotationPreview(d);
                    }
                    repaint();
                }
            }
        } else if (bShifting) {
            ptShiftCur = point;
            const POINT pair[2] = {ptShiftStart, ptShiftCur};
            float dx, dy;
            // As with the angle, the shift is the full distance from the press point added to the
            // saved start. A pointer back at its start point recomposes nothing.
            if ((ptShiftCur.x != ptShiftStart.x || ptShiftCur.y != ptShiftStart.y) &&
                GetImageDelta(&dx, &dy, pair)) {
                xfOverlay[kShiftX] = xfOverlayStart[kShiftX] + dx;
                xfOverlay[kShiftY] = xfOverlayStart[kShiftY] + dy;
                Recompose();
                repaint();
            }
        }
    }
    // The left button alone either drags the ROI handle caught at the press or, with none caught,
    // moves the image point.
    if ((flags & MK_LBUTTON) && !(flags & (MK_RBUTTON | MK_CONTROL))) {
        if (iRoiHit > 0 && captured_ && roi.nShape != 0 && roi.bEditable) {
            if (point.x != ptMouseStart.x || point.y != ptMouseStart.y) {
                // The outline is painted from the drag state: the handle rectangle at ptRoiStart.
                ptRoiStart.x += point.x - ptMouseStart.x;
                ptRoiStart.y += point.y - ptMouseStart.y;
                // The reference point follows the pointer, so the next move adds just its own step
                // to ptRoiStart.
                ptMouseStart = point;
                update();
            }
        } else {
            SendImagePoint(point);
        }
    }
    if ((flags & MK_RBUTTON) && iViewType != 3 && captured_ && bDrawingLine) DragLine(point);
    // The hover test runs with no button or Control held, so it cannot change the cursor or
    // iHoverKind during a drag. The ROI is tested in coordinates relative to the picture's top
    // left corner.
    if (!(flags & (MK_LBUTTON | MK_RBUTTON | MK_CONTROL)) && roi.nShape != 0 && roi.iSign != 0) {
        const POINT local{point.x - rect.left, point.y - rect.top};
        CursorForHandle(roi.HitTest(local, RoiScale(), nullptr, nullptr));
    }
    if (iViewType != 3)
        if (MainStatusBar* bar = GetMainStatusBar())
            bar->SetPaneText(3, QString::fromStdString(readout));
}

// Decides which drag begins: Control with Shift shifts the overlay when blending, Control
// otherwise rotates, and a hit on an editable ROI drags it. A press that starts none of these goes
// to the embedder.
void CImageWinEx::OnLButtonDown(uint32_t flags, POINT point) {
    if (iBusyFlags & 2) return;
    if (bForwardMouse) {
        Forward(QEvent::MouseButtonPress, flags, point);
        return;
    }
    if (iViewType != 3) {
        CancelTracking();
        Notify(msgUpdateCurveWindow, static_cast<WPARAM>(iViewType + kCurveClick), 0);
    }
    iRoiHit = 0;
    if ((flags & MK_CONTROL) && !(flags & MK_RBUTTON)) {
        const MessageParams start = RotateDragStartParams();
        if ((flags & MK_SHIFT) && BlendMode()) {
            Notify(msgRotateImageView, start.wParam, start.lParam);
            bShifting = 1;
            ptShiftStart = point;
            // The start values are copied after the notice, so a change the embedder makes to the
            // overlay in answer is part of them. Moves add to this copy, and a cancelled drag is
            // restored from it.
            std::copy(std::begin(xfOverlay), std::end(xfOverlay), xfOverlayStart);
        } else {
            Notify(msgRotateImageView, start.wParam, start.lParam);
            bRotating = 1;
            // Clearing the start angle lets the OnMouseMove call below take it from the press
            // point itself.
            fRotStartAngle = -1;
            if (BlendMode()) std::copy(std::begin(xfOverlay), std::end(xfOverlay), xfOverlayStart);
            Capture();
        }
        OnMouseMove(flags, point);
        return;
    }
    RECT rect;
    if (roi.nShape != 0 && roi.iSign != 0 && roi.bEditable && GetImageRect(&rect)) {
        const POINT local{point.x - rect.left, point.y - rect.top};
        const int hit = roi.HitTest(local, RoiScale(), nullptr, nullptr);
        if (hit != kRoiHitNone) {
            iRoiHit = hit;
            // The drag begins at the picture's own corner, so a press without movement leaves the
            // handle rectangle in place.
            ptRoiStart = POINT{rect.left, rect.top};
            ptMouseStart = point;
            CursorForHandle(hit);
            Capture();
            OnMouseMove(flags, point);
            return;
        }
    }
    Forward(QEvent::MouseButtonPress, flags, point);
}

// Converts the screen drag to ROI image pixels, applies it, pulls the ROI back if it left the
// image and tells the embedder. iRoiHit is cleared near the end because GetHandleRect still needs
// it to know which handle was dragged.
void CImageWinEx::EndRoiDrag() {
    ReleaseCapture();
    RECT rect;
    const SIZE ref = roi.szImage;
    if (GetImageRect(&rect) && roi.nShape != 0 && ref.cx > 0 && ref.cy > 0) {
        const ScreenScale s = RoiScale();
        const auto sx = static_cast<float>(s.x), sy = static_cast<float>(s.y);
        RECT handle;
        GetHandleRect(&handle, POINT{rect.left, rect.top}, iRoiHit);
        // Screen distances from the picture's corner are divided by the scale of their axis: 30
        // pixels at scale 2 become 15, and -5 become -2.5, rounded to -3.
        const RECT travel{RoundAway(static_cast<float>(handle.left - rect.left) / sx),
                          RoundAway(static_cast<float>(handle.top - rect.top) / sy),
                          RoundAway(static_cast<float>(handle.right - rect.left) / sx),
                          RoundAway(static_cast<float>(handle.bottom - rect.top) / sy)};
        roi.Offset(travel);
        RECT b = roi.rcBound;
        // An ROI that is inside the image and not empty stays as it is. Otherwise an empty side is
        // given 4 pixels, and the box is moved, keeping its size, until at least 10 pixels overlap
        // the image. In an image 512 wide, a box 40 wide at left 510 moves to 502, and one at -36
        // moves to -30.
        if (!(b.left >= 0 && b.top >= 0 && b.right <= ref.cx && b.bottom <= ref.cy &&
              b.left != b.right && b.top != b.bottom)) {
            if (b.left == b.right) b.right = b.left + 4;
            if (b.top == b.bottom) b.bottom = b.top + 4;
            const int32_t w = b.right - b.left, h = b.bottom - b.top;
            if (b.left > ref.cx - 10)
                b.left = ref.cx - 10;
            else if (b.right < 10)
                b.left = 10 - w;
            b.right = b.left + w;
            if (b.bottom < 10)
                b.top = 10 - h;
            else if (b.top > ref.cy - 10)
                b.top = ref.cy - 10;
            b.bottom = b.top + h;
            roi.SetRect(b);
        }
        Notify(msgUpdateRoiView, static_cast<WPARAM>(iViewType), 0);
    }
    iRoiHit = 0;
    repaint();
}

// Ends the drag that is under way, tested in the order shift, rotation, ROI. With none of them the
// release counts as a last left move, which sends the final image point.
void CImageWinEx::OnLButtonUp(uint32_t flags, POINT point) {
    if (iBusyFlags & 2) return;
    if (bForwardMouse) {
        Forward(QEvent::MouseButtonRelease, flags, point);
        return;
    }
    if (bShifting) {
        ptShiftCur = point;
        const POINT pair[2] = {ptShiftStart, ptShiftCur};
        float dx, dy;
        // The notice carries the whole shift since the press; a release at the press point sends
        // none.
        if ((ptShiftCur.x != ptShiftStart.x || ptShiftCur.y != ptShiftStart.y) &&
            GetImageDelta(&dx, &dy, pair)) {
            const MessageParams p = ShiftParams(iViewType, dx, dy);
            Notify(msgShiftImageView, p.wParam, p.lParam);
        }
        CancelTracking();
        return;
    }
    if (bRotating) {
        ReleaseCapture();
        float d = fRotAngle - fRotStartAngle;
        // A start angle still below zero means no move has set it, so there is no turn to report.
        if (fRotStartAngle >= 0 && std::fabs(d) > fMinRotation) {
            if (bRotating == 10) d = std::clamp(d, -fMaxRotationStep, fMaxRotationStep);
            const MessageParams p = RotateDragEndParams(d, iViewType);
            Notify(msgRotateImageView, p.wParam, p.lParam);
        }
        CancelTracking();
        return;
    }
    if (iRoiHit > 0) {
        EndRoiDrag();
        return;
    }
    // The released button is put back into the flags, as OnMouseMove would otherwise take this for
    // hovering.
    OnMouseMove(flags | MK_LBUTTON, point);
    ReleaseCapture();
    CancelTracking();
}

// Control with a left double-click ends any tracking and asks the embedder to reset the rotation.
void CImageWinEx::OnLButtonDblClk(uint32_t flags, POINT /*point*/) {
    if ((flags & MK_CONTROL) && !(flags & MK_RBUTTON)) {
        CancelTracking();
        ReleaseCapture();
        const MessageParams p = RotateResetParams(iViewType);
        Notify(msgRotateImageView, p.wParam, p.lParam);
    }
}

void CImageWinEx::OnRButtonDown(uint32_t flags, POINT point) {
    // A rotation in progress must survive this press: the matching release is what cancels it in
    // OnRButtonUp, so the test stands before CancelTracking.
    if (bRotating) return;
    CancelTracking();
    if (iBusyFlags || bForwardMouse) return;
    SIZE size;
    if (iViewType > 2 || !GetImageSize(&size)) return;
    if (flags & MK_CONTROL) {
        // The right-button rotation is refused when channels are loaded or the left button is
        // down.
        if (bChannelsLoaded || (flags & MK_LBUTTON)) return;
        bRotating = 10;
        // No move is made here, so the first one that follows sets the start angle.
        fRotStartAngle = -1;
    } else {
        ptLineStart = point;
        bDrawingLine = 1;
    }
    Capture();
    Notify(msgUpdateCurveWindow, static_cast<WPARAM>(iViewType + kCurveRightPress), 0);
    update();
}

// Its meaning depends on the state: it finishes a right-button rotation, cancels a left-button
// rotation or shift, adopts a newly drawn line, or acts as a plain right click.
void CImageWinEx::OnRButtonUp(uint32_t /*flags*/, POINT /*point*/) {
    if ((iBusyFlags & 4) || bForwardMouse) return;
    ReleaseCapture();
    if (bRotating == 10) {
        float d = fRotAngle - fRotStartAngle;
        if (std::fabs(d) > fMinRotation) {
            d = std::clamp(d, -fMaxRotationStep, fMaxRotationStep);
            const MessageParams p = RotateDragEndParams(d, iViewType);
            Notify(msgRotateImageView, p.wParam, p.lParam);
        }
        CancelTracking();
        return;
    }
    if (bRotating == 1 || bShifting) {
        CancelTracking();
        // Cancelling takes the preview back: blending restores the overlay saved at the press, and
        // otherwise the picture is shown again at angle 0.
        if (BlendMode()) {
            std::copy(std::begin(xfOverlayStart), std::end(xfOverlayStart), xfOverlay);
            Recompose();
        } else {
            RotationPreview(0);
        }
        repaint();
        return;
    }
    bDrawingLine = 0;
    SIZE size;
    if (iViewType == 3 || !GetImageSize(&size)) return;
    if (pLineRoiTemp) {
        pLineRoi = std::move(pLineRoiTemp);
        update();  // the paint draws the line and tells the embedder
    } else if (pLineRoi) {
        CancelTracking();
        Notify(msgUpdateCurveWindow, static_cast<WPARAM>(iViewType + kCurveClick), 0);
    } else if (roi.nShape != 0 && iHoverKind == 1) {
        // iHoverKind is from the last hover test, so the request goes out when the pointer was
        // last seen inside the ROI.
        Notify(msgModifyVoiAll, 0, 0);
    }
}

// Each call ends a running line drag and rebuilds the flags from zero. Bit 1 is waiting, 2 blocks
// the left button, 4 the right release and 8 is the mark. Any of them also stops OnMouseMove and
// OnRButtonDown; with all four arguments zero, busy mode is on but the mouse still works.
void CImageWinEx::SetBusyMode(int done, int wait, int blockRightUp, int blockLeft, int mark) {
    ReleaseCapture();
    bDrawingLine = 0;
    if (pLineRoiTemp) {
        pLineRoiTemp.reset();
        update();
    }
    iBusyFlags = 0;
    if (done) {
        bBusyMode = 0;
        unsetCursor();
        return;
    }
    bBusyMode = 1;
    if (wait) {
        iBusyFlags = 1;
        ShowCursorSlot(kCursorWait);
    } else {
        ShowCursorSlot(kCursorArrow);
    }
    if (blockLeft) iBusyFlags |= 2;
    if (blockRightUp) iBusyFlags |= 4;
    if (mark) iBusyFlags |= 8;
}

void CImageWinEx::CancelTracking() {
    EndTracking();
    update();
}

// Buttons other than left and right are dropped here and in the release handler.
void CImageWinEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(KeyFlags(event), PointOf(event));
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(KeyFlags(event), PointOf(event));
}

void CImageWinEx::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(KeyFlags(event), PointOf(event));
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(KeyFlags(event), PointOf(event));
}

void CImageWinEx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(KeyFlags(event), PointOf(event));
}

void CImageWinEx::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(KeyFlags(event), PointOf(event));
}

void CImageWinEx::wheelEvent(QWheelEvent* event) {
    QObject* target = Embedder();
    if (!target) {
        event->ignore();
        return;
    }
    QWheelEvent handed(event->position(), event->globalPosition(), event->pixelDelta(),
                       event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                       event->inverted());
    // The copy starts out ignored, so it ends up accepted just when the target takes it. That
    // answer is passed back to the original event, which Qt hands on to the parent widget if it
    // stays unaccepted.
    handed.ignore();
    QCoreApplication::sendEvent(target, &handed);
    event->setAccepted(handed.isAccepted());
}
