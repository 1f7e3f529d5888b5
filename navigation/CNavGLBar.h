#pragma once
// The "3D navigation" bar: a docking bar filled by the 3D navigation panel. Closing it resets the
// scene but keeps the volume's geometry. Header-only, like CNavBar.
#include "navigation/CImgGLwin.h"
#include "navigation/CNavGLdlg.h"
#include "shell/CSizingControlBar.h"

class CNavGLBar : public CSizingControlBar {
public:
    CNavGLBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("3D navigation"), id,
                            new CNavGLdlg(document, frame)) {}
    CNavGLdlg& Panel() { return *static_cast<CNavGLdlg*>(widget()); }

protected:
    void OnBarHidden(bool floating) override {
        Panel().View().ResetScene(0);
        CSizingControlBar::OnBarHidden(floating);
    }
};
