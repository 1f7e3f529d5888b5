#pragma once
// The "2D registration" bar: a docking bar filled by the 2D registration panel.
#include "registration2d/C2DRegDlg.h"
#include "shell/CSizingControlBar.h"

class C2DRegBar : public CSizingControlBar {
public:
    C2DRegBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("2D registration"), id, new C2DRegDlg(document, frame)) {}
    C2DRegDlg& Panel() { return *static_cast<C2DRegDlg*>(widget()); }
};
