#pragma once
// The "Profile" bar: floats only; hiding it ends the drawing of a profile line in the view's
// image windows.
#include "shell/CSizingControlBar.h"

class DocumentFrame;

class CProfileBar : public CSizingControlBar {
public:
    CProfileBar(DocumentFrame& frame, QWidget* panel);

protected:
    void OnBarHidden(bool floating) override;

private:
    DocumentFrame& frame_;
};
