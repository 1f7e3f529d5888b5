#pragma once
// The automatic multi-VOI task that the command line asks for ("/m0", "/m1", "/C").
#include <functional>
#include <string>

class CTarvelCommandLine;
class CTarvelDoc;
class DocumentFrame;

// The frame's multi-VOI loading (CMainFrame::LoadDatasetIn3D): loads the open dataset for 3D
// viewing, finds or takes the VOI list and, with `save`, saves the VOIs. False with `failure` set
// when it fails; `cancelled` when the user stopped it.
class MultiVoiLoader {
public:
    virtual ~MultiVoiLoader() = default;
    virtual bool LoadDatasetIn3D(std::string& failure, std::string& report, bool& cancelled,
                                 int interactive, const std::string* voiListFile, bool save) = 0;
};

// What the multi-VOI panel's settings say about the task.
struct MultiVoiPanelSettings {
    std::string defaultListFile;  // empty unless the panel uses its default list
    bool removeOriginal = false;
};

// How "/m1 /C" ends the process after a successful task: at once, nothing saved. Tests replace
// it (an empty function puts the default back: flush the standard streams, end with the code).
using ProcessExit = std::function<void(int code)>;
void SetProcessExit(ProcessExit exit);
void EndProcess(int code);

// Runs the task for the dataset the document holds; returns the status text it ran under.
std::string RunAutomaticTask(CTarvelDoc& doc, DocumentFrame* frame, const CTarvelCommandLine& line,
                             MultiVoiLoader& loader, const MultiVoiPanelSettings& panel);
