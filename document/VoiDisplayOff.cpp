/*
 * Clears the document's VOI flag, then has the active view reapply its options; without a view
 * only the flag changes.
 */
#include "document/VoiDisplayOff.h"

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"

void TurnVoiDisplayOff(CTarvelDoc& doc) {
    doc.bShowVoi = 0;
    DocumentView* view = doc.Frame() != nullptr ? doc.Frame()->ActiveView() : nullptr;
    if (view != nullptr) view->ApplyDisplayOptions();
}
