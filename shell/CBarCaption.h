#pragma once
// The title strip of a docked bar: the title on a caption-coloured band (active while the focus
// is inside the bar) and an 11 x 11 close button at its right end. Presses outside the button
// are left to the bar, which drags it, and double-clicks float it.
#include <QWidget>

class CSizingControlBar;

class CBarCaption : public QWidget {
public:
    static constexpr int kCaptionHeight = 12;

    explicit CBarCaption(CSizingControlBar* bar);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRect CloseButtonRect() const;
    bool IsActive() const { return active_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FollowFocus();

    CSizingControlBar* bar_;
    bool active_ = false;
    bool pushed_ = false;
    bool hot_ = false;
};

// The face of the caption font: "Tahoma" where the system has it, else "Arial".
QString CaptionFontFace();
