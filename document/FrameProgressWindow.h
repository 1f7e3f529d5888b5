#pragma once
// A progress window owned by the main window (when there is one), shown with its first text,
// and the relay that lets an engine loop drive it.
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "platform/qt/CSimProgDlg.h"

struct FrameProgressWindow {
    CSimProgDlg window;
    ProgressWindowRelay relay{window};

    FrameProgressWindow(DocumentFrame* frame, const char* text) {
        window.Create(CSimProgDlg::IDD, frame != nullptr ? frame->OwnerWindow() : nullptr);
        if (frame != nullptr) window.AttachTaskbar(frame->Taskbar(), true);
        window.PlaceWindow(0);
        window.show();
        relay.SetText(text);
    }
};
