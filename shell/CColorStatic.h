#pragma once
// A colour sample: a plain swatch, or "Font + Color" in a chosen font and colour on a
// contrasting (or chosen) background. Clicking it is the owner's business (clicked()).
#include <QWidget>

#include "display/engine/color_ref.h"
#include "platform/win_types.h"

class CColorStatic : public QWidget {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);

    // The colour shown, with the automatic contrast background.
    void SetColor(COLORREF color);
    void SetBackground(COLORREF color);
    // Back to the automatic contrast background.
    void UpdateBackground();
    COLORREF GetContrastBackground() const { return ContrastTextColor(crColor, 1); }

    uint8_t bSwatch = 0;
    LOGFONT lfFont{};
    COLORREF crColor = 0;
    COLORREF crBackground = ContrastTextColor(0, 1);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
