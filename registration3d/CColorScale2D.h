#pragma once
// The 3D registration panel's key of the fused display: the two-dimensional colour scale, with
// "Tar" up the left side and "Ref" along the bottom.
#include <QWidget>

#include "registration3d/color_key_captions.h"
#include "registration3d/engine/ColorKey2D.h"

class CColorScale2D : public QWidget, public ColorKey2D {
    Q_OBJECT
public:
    explicit CColorScale2D(QWidget* parent = nullptr);

    // Mode 0..2 (above: ignored), balance and scale; the key is computed again with `rebuild`
    // and the control repainted at once with `redraw`.
    void SetMode(int mode, float balance, float scale, bool rebuild, bool redraw);
    // Where the key and its captions are painted at the control's present size.
    KeyCaptionLayout CaptionLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
