/*
 * Steps the slider once per wheel event, reversed on a vertical one, and signals only positions
 * within its range.
 */
#include "display/CPreciseSlider.h"

#include <QWheelEvent>

void CPreciseSlider::wheelEvent(QWheelEvent* event) {
    event->accept();
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const int d = orientation() == Qt::Vertical ? -delta : delta;
    const int position = d < 0 ? value() - 1 : value() + 1;
    if (position < minimum() || position > maximum()) return;
    setValue(position);
    // Position 7 with a negative delta is sent as 458753.
    emit Scrolled(static_cast<WPARAM>(position) * 65536 + (delta < 0 ? 1 : 0), this);
}
