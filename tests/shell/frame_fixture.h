#pragma once
// A main frame over a real document, with the recording view and registration panels and a
// pause that only counts, built when the test has put its settings in place.
#include <memory>
#include <vector>

#include "document/CTarvelDoc.h"
#include "shell/CMainFrame.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace tq::test {

struct FrameFixture {
    CTarvelDoc doc;
    CallLog log;
    RecordingView view{log};
    RecordingRegistration2D registration2D{log};
    RecordingRegistration3D registration3D{log};
    std::vector<int> sleeps;
    std::unique_ptr<CMainFrame> frame;

    CMainFrame& Make() {
        frame = std::make_unique<CMainFrame>(&doc);
        frame->SetSleep([this](int ms) { sleeps.push_back(ms); });
        frame->SetView(&view);
        frame->SetRegistrationPanels(&registration2D, &registration3D);
        return *frame;
    }
};

}  // namespace tq::test
