/*
 * Sets up the image window's cursors and mouse tracking, passes size changes on to the model and
 * stores the region that stays untinted.
 */
#include "display/CImageWinEx.h"

#include <QResizeEvent>

CImageWinEx::CImageWinEx(QWidget* parent)
    : QWidget(parent), cursors{QCursor(Qt::WaitCursor),      QCursor(Qt::ArrowCursor),
                               QCursor(Qt::SizeAllCursor),   QCursor(Qt::SizeBDiagCursor),
                               QCursor(Qt::SizeFDiagCursor), QCursor(Qt::SizeVerCursor),
                               QCursor(Qt::SizeHorCursor)} {
    SetClientSize({width(), height()});
    // Without tracking, Qt sends moves just while a button is held, and hovering would give no
    // read-out.
    setMouseTracking(true);
}

CImageWinEx::~CImageWinEx() = default;

void CImageWinEx::resizeEvent(QResizeEvent* event) {
    SetClientSize({event->size().width(), event->size().height()});
    QWidget::resizeEvent(event);
}

void CImageWinEx::SetBand(int show, int left, int right, int top, int bottom, int mode) {
    // Dropping the old region first means a call without show leaves none.
    pMarkedRegion.reset();
    iMarkedMode = mode;
    if (show) pMarkedRegion.reset(new int32_t[4]{left, top, right, bottom});
}
