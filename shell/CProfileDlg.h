#pragma once
// The panel of the "Profile" bar: the intensity profile along the line drawn with the right
// mouse button, its length, the "Global scale" switch and saving it as a curve file or a bitmap.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>

#include "display/CCurveWin.h"

class CTarvelDoc;

class CProfileDlg : public QWidget {
public:
    explicit CProfileDlg(CTarvelDoc* document, QWidget* parent = nullptr);

    // Reads the check box: on, the curves keep one range (taken from them when the stored one is
    // degenerate); off, the range follows the curves.
    void OnGlobalScale();
    // Asks for a file until a name is given or the person cancels; "...bmp" saves the plot's
    // picture, anything else the curves as CSV. A path under 5 characters saves nothing.
    void OnSave();
    // Places the controls for a panel of cx x cy; nothing for sizes with bit 15 set.
    void Layout(int cx, int cy);

    CCurveWin& CurveWin() { return curveWin_; }
    QLabel& Info() { return info_; }
    QCheckBox& GlobalScaleCheck() { return check_; }
    QPushButton& SaveButton() { return save_; }

    std::string strText;
    int bGlobalScale = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CTarvelDoc* document_;
    CCurveWin curveWin_;
    QLabel info_;
    QCheckBox check_;
    QPushButton save_;
};
