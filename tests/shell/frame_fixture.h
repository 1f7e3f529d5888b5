#pragma once
// A main frame over a real document, with the recording view and registration panels and a
// pause that only counts, built when the test has put its settings in place.
#include <QDockWidget>
#include <QList>
#include <QMainWindow>
#include <memory>
#include <vector>

#include "document/CTarvelDoc.h"
#include "shell/CMainFrame.h"
#include "tests/support/RecordingDocumentFrame.h"

namespace tq::test {

// A 2D series of `count` images numbered from 0 with step 1, shown in 2D.
inline void MakeSeries(CTarvelDoc& doc, int count = 10) {
    doc.iViewMode = kView2D;
    doc.dsInfo.iFilesFound = count;
    doc.dsInfo.iFirstFound = 0;
    doc.dsInfo.iLastFound = count - 1;
    doc.dsInfo.iSeqStep = 1;
}

// Fills a plain main window with the frame's eight bars, all docked on the left, as a layout of
// another version may hold them; their ids are returned.
inline QList<int> DockAllBars(QMainWindow& window) {
    QList<int> ids;
    for (int id = 59456; id <= 59463; ++id) {
        auto* dock = new QDockWidget;
        dock->setObjectName(QString::number(id));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        ids << id;
    }
    return ids;
}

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
