#pragma once
// The scale bar over a pane of the main status bar: about 100 screen pixels standing for a round
// distance at the current zoom, labelled in its unit. The owner sets shown, zoom and pixel size
// and repaints.
#include <QWidget>
#include <string>

class CPaneStatic : public QWidget {
public:
    CPaneStatic();
    ~CPaneStatic() override;

    // Creates the control over pane `pane` of the main status bar, once; false while there is no
    // bar or no such pane.
    bool CreateInPane(int pane, const std::string& text);
    // Moves the control back over its pane after the bar's layout changed.
    void Reposition();

    std::string strText;
    int32_t bCreated = 0;
    int32_t bShown = 0;
    int32_t iPane = -1;
    float fZoom = 0;       // screen pixels per image pixel
    float fPixelSize = 0;  // micrometres

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pane's rectangle less one pixel left, right and top; false without one.
    bool PaneRect(int pane, QRect* rect) const;
};
