#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"

void CTarvelDoc::ShowIdleStatus() {
    if (frame_ == nullptr) return;
    // The 2D comparison of two images steers with the arrow keys; the status line says how.
    const bool comparing = EffectiveViewMode(iViewMode) == kViewRegistration2D;
    frame_->SetPaneText(
        0, comparing ? "CTL SHF UpArrow to load/switch, SHF arrow to shift" : "For Help, press F1",
        false);
}
