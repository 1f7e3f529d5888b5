#include <QPaintEvent>
#include <QPainter>
#include <cstring>
#include <utility>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "display/CMyMemDC.h"
#include "display/annotation_draw.h"
#include "display/engine/AnnotationSettings.h"
#include "display/engine/CROILine.h"
#include "display/engine/image_window_marks.h"
#include "display/engine/matrix_mapping.h"
#include "display/gdi_text.h"
#include "platform/qt/RegisteredMessageEvent.h"

namespace {

void FillSegment(QPainter& dc, const LineSegment& s, const QColor& colour) {
    if (s.from.y == s.to.y) {
        if (s.to.x > s.from.x) dc.fillRect(s.from.x, s.from.y, s.to.x - s.from.x, 1, colour);
    } else if (s.to.y > s.from.y) {
        dc.fillRect(s.from.x, s.from.y, 1, s.to.y - s.from.y, colour);
    }
}

}  // namespace

void CImageWinEx::paintEvent(QPaintEvent* event) {
    QPainter screen(this);
    // The whole client area is rendered only when an embedder asked for the picture; otherwise
    // only the exposed part, since a zoomed window can be far larger than what is on screen.
    const bool whole = bRenderToBuffer || sSavePath.size() > 3;
    const QRect area = whole ? rect() : event->rect();
    if (area.isEmpty()) return;
    if (!whole && paintingShown_ && shownArea_.contains(area)) {
        // RepaintIfChanged has just rendered these pixels.
        screen.drawImage(area.topLeft(), shown_, area.translated(-shownArea_.topLeft()));
        if (!ShowsAnnotationPane()) DrawLineRoi(screen);
        return;
    }
    shownArea_ = QRect();
    if (!shown_.isNull()) spare_.swap(shown_);  // its buffer serves the next frame
    shown_ = QImage();
    QImage picture(area.size(), QImage::Format_RGB32);
    bool shown = false;
    {
        QPainter dc(&picture);
        dc.translate(-area.topLeft());
        shown = whole ? RenderWholeClient(dc) : RenderPicture(dc, &area);
    }
    screen.drawImage(area.topLeft(), picture);
    if (shown && !ShowsAnnotationPane()) DrawLineRoi(screen);
}

bool CImageWinEx::RepaintIfChanged() {
    if (!isVisible()) return false;
    const QRect area = visibleRegion().boundingRect();
    // A line ROI is drawn on the screen after the picture and reports its profile as it is
    // drawn; a rendering asked for by an embedder covers the whole client area.
    if (area.isEmpty() || pLineRoi || pLineRoiTemp || bRenderToBuffer || sSavePath.size() > 3) {
        repaint();
        return true;
    }
    // Rendered into the buffer of the frame before last: fresh memory for every frame would cost
    // a page fault every 4 KiB.
    if (spare_.size() != area.size()) spare_ = QImage(area.size(), QImage::Format_RGB32);
    {
        QPainter dc(&spare_);
        dc.translate(-area.topLeft());
        RenderPicture(dc, &area);
    }
    if (area == shownArea_ && spare_ == shown_) return false;
    shownArea_ = area;
    std::swap(shown_, spare_);
    paintingShown_ = true;
    repaint(area);
    paintingShown_ = false;
    return true;
}

bool CImageWinEx::RenderWholeClient(QPainter& dc) {
    CMyMemDC mem(&dc);
    const bool shown = RenderPicture(*mem.GetDC());
    if (shown && bRenderToBuffer) {
        bmiRender = BITMAPINFOHEADER{};
        pRenderBits = mem.GetDibBits(&bmiRender);
        bRenderToBuffer = 0;
    }
    if (shown && sSavePath.size() > 3) {
        mem.SaveBitmapBmp(sSavePath.c_str());
        sSavePath.clear();
    }
    return shown;
}

bool CImageWinEx::RenderToBuffer() {
    // Bits of an earlier rendering are not this one's.
    pRenderBits.reset();
    bmiRender = BITMAPINFOHEADER{};
    if (width() > 0 && height() > 0) {
        bRenderToBuffer = 1;
        QImage picture(size(), QImage::Format_RGB32);
        QPainter dc(&picture);
        RenderWholeClient(dc);
    }
    bRenderToBuffer = 0;
    return pRenderBits != nullptr;
}

bool CImageWinEx::ShowsAnnotationPane() const {
    return iViewType == 4 && pAnnotation && pAnnotation->nPaneMode == 1;
}

bool CImageWinEx::RenderPicture(QPainter& dc, const QRect* keptArea) {
    const RECT client{0, 0, width(), height()};
    const CDib& bitmap = dib;  // read only: a write access would count as a change of picture
    const BITMAPINFOHEADER* header = bitmap.GetHeader();
    if (ShowsAnnotationPane() || !header || !bitmap.GetBits() || header->biWidth < 1 ||
        header->biHeight == 0) {
        dc.fillRect(rect(), palette().color(QPalette::Base));
        if (!ShowsAnnotationPane()) return false;
        DrawAnnotationPane(dc, *pAnnotation, client);
        return true;
    }
    const SIZE size{header->biWidth, std::abs(header->biHeight)};
    RECT image;
    GetImageRect(&image);
    if (keptArea) {
        DrawKeptPicture(dc, *keptArea, image);
    } else {
        dc.fillRect(rect(), palette().color(QPalette::Base));
        bitmap.Draw(dc, POINT{image.left, image.top},
                    SIZE{image.right - image.left, image.bottom - image.top}, POINT{0, 0},
                    SIZE{0, 0});
    }
    if (roi.iSign >= 1) {
        // Each axis at its own scale: the coronal and sagittal windows stretch their rows by
        // the voxel sizes, and the box must stay on the picture's slices.
        const int w = image.right - image.left, h = image.bottom - image.top;
        const ScreenScale scale(static_cast<double>(w) / size.cx, static_cast<double>(h) / size.cy);
        const int mode = 2;
        roi.DrawAt(dc, POINT{image.left, image.top}, scale, &mode, roi.bEditable);
        // A move or resize under way: the outline where the mouse has taken it so far.
        RECT dragged;
        if (iRoiHit > 0 && GetHandleRect(&dragged, POINT{image.left, image.top}, iRoiHit))
            roi.Draw(dc, dragged, scale, &mode, 0);
    }
    DrawMarkedRegion(dc, image, size);
    DrawCrossHair(dc, image, size);
    if (pAnnotation) DrawInformationBand(dc, *pAnnotation, image, iViewType, b3DView);
    DrawLabelAndCaptions(dc, image);
    return true;
}

void CImageWinEx::DrawKeptPicture(QPainter& dc, const QRect& area, const RECT& image) {
    const QRgb background = palette().color(QPalette::Base).rgb();
    const bool holds = !kept_.picture.isNull() && kept_.revision == dib.Revision() &&
                       std::memcmp(&kept_.image, &image, sizeof image) == 0 &&
                       kept_.background == background && kept_.area.contains(area);
    if (!holds) {
        // The whole visible part, so that exposing or scrolling within it scales nothing again.
        const QRect want = (area | visibleRegion().boundingRect()) & rect();
        if (kept_.picture.size() != want.size())
            kept_.picture = QImage(want.size(), QImage::Format_RGB32);
        ++kept_.scalings;
        QPainter p(&kept_.picture);
        p.translate(-want.topLeft());
        p.fillRect(want, QColor::fromRgb(background));
        std::as_const(dib).Draw(p, POINT{image.left, image.top},
                                SIZE{image.right - image.left, image.bottom - image.top},
                                POINT{0, 0}, SIZE{0, 0});
        kept_.revision = dib.Revision();
        kept_.image = image;
        kept_.background = background;
        kept_.area = want;
    }
    dc.drawImage(area.topLeft(), kept_.picture, area.translated(-kept_.area.topLeft()));
}

void CImageWinEx::DrawMarkedRegion(QPainter& dc, const RECT& I, SIZE size) const {
    if (!pMarkedRegion) return;
    const int32_t* m = pMarkedRegion.get();
    std::vector<RECT> tinted;
    POINT a, b;
    if (iMarkedMode == 1) {
        const POINT pa{0, m[3]}, pb{size.cx - 1, m[1]};
        if (!MatrixToClient(&pa, &a, &I, &size) || !MatrixToClient(&pb, &b, &I, &size)) return;
        tinted = {RECT{I.left, I.top, I.right, a.y}, RECT{I.left, b.y, I.right, I.bottom}};
    } else if (iMarkedMode == 0) {
        const POINT pa{m[0], m[3]}, pb{m[2] - 1, m[1]};
        if (!MatrixToClient(&pa, &a, &I, &size) || !MatrixToClient(&pb, &b, &I, &size)) return;
        tinted = {
            RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}};
    }
    // Masking with pure green keeps only the green of what is under the region.
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    for (const RECT& r : tinted)
        if (r.right > r.left && r.bottom > r.top) dc.fillRect(RectOf(r), QColor(0, 255, 0));
    dc.restore();
}

void CImageWinEx::DrawCrossHair(QPainter& dc, const RECT& I, SIZE size) const {
    if (iCrossMode == 0 || ptCross[0] < 0 || ptCross[0] >= size.cx || ptCross[1] < 0 ||
        ptCross[1] >= size.cy)
        return;
    const POINT cross{ptCross[0], ptCross[1]};
    POINT c;
    if (!MatrixToClient(&cross, &c, &I, &size)) return;
    const CrossHairColors colours = CrossHairColorsOf(iViewType);
    const CrossHairPieces pieces = CrossHairPiecesOf(iCrossMode, c, I);
    for (const LineSegment& s : pieces.horizontal)
        FillSegment(dc, s, ColorFromRef(colours.horizontal));
    for (const LineSegment& s : pieces.vertical) FillSegment(dc, s, ColorFromRef(colours.vertical));
    if ((bHighlighted || bShowFrame) && iCrossMode != 3) {
        const int left = std::max(0, I.left), top = std::max(0, I.top);
        const int right = std::max(0, I.right - 1), bottom = std::max(0, I.bottom - 1);
        const int half = bHighlighted ? 1 : 0;
        const QColor colour = ColorFromRef(colours.frame);
        const int thick = 2 * half + 1;
        dc.fillRect(left - half, top - half, right - left + thick, thick, colour);
        dc.fillRect(left - half, bottom - half, right - left + thick, thick, colour);
        dc.fillRect(left - half, top - half, thick, bottom - top + thick, colour);
        dc.fillRect(right - half, top - half, thick, bottom - top + thick, colour);
    }
}

void CImageWinEx::DrawLabelAndCaptions(QPainter& dc, const RECT& I) const {
    if (const std::string label = ViewLabelText(iViewType, iViewLabel); !label.empty()) {
        const POINT at = ViewLabelPosition(I);
        dc.setFont(PointFont("Arial", 12));
        dc.setPen(ColorFromRef(ViewLabelColor(iViewType)));
        dc.drawText(QRect(at.x, at.y, 1000, 100), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(label));
    }
    if (!bCaptionsOn || !nCaptionLines || (bCompareSaved && !bShowingSaved)) return;
    const int count = std::min<int>(nCaptionLines, kCaptionSlots);
    const std::vector<int> tops = CaptionTops(I, strCaption, count);
    dc.setFont(PointFont("Arial", 6));
    for (int i = 0; i < count; ++i) {
        if (tops[i] < 0) continue;
        const int32_t rgb = pCaptionValue ? pCaptionValue[i] : 0;
        dc.setPen(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        dc.drawText(QRect(CaptionX(I), tops[i], 1000, 100), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(strCaption[i]));
    }
}

void CImageWinEx::DrawLineRoi(QPainter& screen) {
    // The line still being drawn by a right drag; its profile went out with the move.
    if (const auto* drawing = dynamic_cast<const CROILine*>(pLineRoiTemp.get()))
        drawing->Draw(screen, iProfileHalfWidth);
    const auto* line = dynamic_cast<const CROILine*>(pLineRoi.get());
    if (!line) return;
    line->Draw(screen, iProfileHalfWidth);
    // Qt allows no synchronous repaint inside a paint: the embedder hears of the new profile
    // after this paint has ended.
    if (pCurve && UpdateLineProfile(&line->ptStart, &line->ptEnd, nullptr))
        PostRegisteredMessage(Embedder(), msgUpdateCurveWindow,
                              static_cast<WPARAM>(iViewType + kCurvePaint), 0);
}
