#pragma once
// The four image windows of the main view, attached to a recording frame's view.
#include "display/CImageWinEx.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace tq::test {

struct DocumentWindows {
    explicit DocumentWindows(RecordingFrame& frame) {
        for (auto id : {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal,
                        ImageWindowId::TwoD})
            frame.view.windows[id] = &windows[static_cast<int>(id)];
    }

    CImageWinEx windows[4];
};

}  // namespace tq::test
