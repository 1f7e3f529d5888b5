#pragma once
// The "Image-based sorting" bar: the gating panel filling it, laid out again at every resize;
// hidden, it turns the VOI display off.
#include "shell/CSizingControlBar.h"

class CGatingDlg;
class CTarvelDoc;

class CGatingBar : public CSizingControlBar {
public:
    static constexpr int kId = 59463;

    explicit CGatingBar(CTarvelDoc* document);

    CGatingDlg& Panel() { return *panel_; }

protected:
    void OnBarHidden(bool floating) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CTarvelDoc* doc_;
    CGatingDlg* panel_;
};
