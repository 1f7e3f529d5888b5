#pragma once
// The "3D registration" bar: a docking bar filled by the 3D registration panel.
#include "registration3d/C3DRegDlg.h"
#include "shell/CSizingControlBar.h"

class C3DRegBar : public CSizingControlBar {
public:
    C3DRegBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("3D registration"), id, new C3DRegDlg(document, frame)) {}
    C3DRegDlg& Panel() { return *static_cast<C3DRegDlg*>(widget()); }
};
