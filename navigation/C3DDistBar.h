#pragma once
// The "3D dist" bar: a docking bar filled by the 3D distance panel. Header-only, like CNavBar.
#include "navigation/C3DDistDlg.h"
#include "shell/CSizingControlBar.h"

class C3DDistBar : public CSizingControlBar {
public:
    C3DDistBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("3D dist"), id, new C3DDistDlg(document, frame)) {}
    C3DDistDlg& Panel() { return *static_cast<C3DDistDlg*>(widget()); }
};
