#pragma once
// A slider that the mouse wheel moves by exactly one position per wheel event, telling its parent
// as a scroll would: position x 65536 + code (1 for a wheel turned towards the user, else 0).
#include <QSlider>

#include "platform/registered_messages.h"

class CPreciseSlider : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;

signals:
    // Horizontal sliders stand for WM_HSCROLL, vertical ones for WM_VSCROLL.
    void Scrolled(WPARAM positionAndCode, CPreciseSlider* slider);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
