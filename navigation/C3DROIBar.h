#pragma once
// The "Multiple Volumes Of Interest " bar: a docking bar filled by the multi-VOI panel. Hidden
// by a person, it turns the VOI display off. Header-only, like CNavBar.
#include "document/VoiDisplayOff.h"
#include "navigation/C3DROIDlg.h"
#include "shell/CSizingControlBar.h"

class C3DROIBar : public CSizingControlBar {
public:
    C3DROIBar(CTarvelDoc* document, DocumentFrame* frame, int id)
        : CSizingControlBar(QStringLiteral("Multiple Volumes Of Interest "), id,
                            new C3DROIDlg(document, frame)),
          doc_(document) {}
    C3DROIDlg& Panel() { return *static_cast<C3DROIDlg*>(widget()); }

protected:
    void OnBarHidden(bool) override {
        if (doc_ != nullptr) TurnVoiDisplayOff(*doc_);
    }

private:
    CTarvelDoc* doc_;
};
