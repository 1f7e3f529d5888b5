#pragma once
// The "Image control" bar: a docking bar filled by the navigation panel, which lays its controls
// out again on every resize. Header-only, so that the panel's library needs none of the shell's.
#include "navigation/CNavDlg.h"
#include "shell/CSizingControlBar.h"

class CNavBar : public CSizingControlBar {
public:
    CNavBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("Image control"), id, new CNavDlg(document, frame)) {}
    CNavDlg& Panel() { return *static_cast<CNavDlg*>(widget()); }
};
