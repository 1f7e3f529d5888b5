#pragma once
// The frame's open road for a file that arrives by name (command line, the document's open) and
// its reload for 3D viewing, over the document and what the frame and the loading road give.
#include <cstdint>
#include <string>

class CTarvelDoc;
class QWidget;

// What the open road needs of the main frame and of the document's loading road.
class OpenRoadHost {
public:
    virtual ~OpenRoadHost() = default;
    virtual QWidget* OwnerWindow() = 0;
    // Stops a running animation (and waits one second after it); nothing when none runs.
    virtual void StopAnimation() = 0;
    // Redraws the frame and its children at once, then starts the animation.
    virtual void StartAnimation() = 0;
    // True when the caller may go on: no session, or it was closed.
    virtual bool Clear2DRegistration(int ask) = 0;
    virtual bool Clear3DRegistration(int ask) = 0;
    virtual void ShowImageControlBar() = 0;
    // The document's loading road (CTarvelDoc::LoadDataset).
    virtual int LoadDataset(const std::string& path, int openMode, int keepVois, int digits,
                            int keepWindow, int interactive) = 0;
};

// Reads the header, decides the down-sampling factors, loads (3D only when the preferences ask)
// and starts the animation of a 2D series; failures are shown in "Error!" boxes.
void OpenDataset(CTarvelDoc* doc, OpenRoadHost& host, const std::string& path, uint8_t indexLength);

// (Re)loads for 3D viewing after ending the link and registration sessions: `file` null reloads
// the open dataset. True when a volume is shown in 3D; else `report` holds the reasons, each
// beginning with a line break.
bool LoadFor3DViewing(CTarvelDoc* doc, OpenRoadHost& host, std::string& report, const char* file,
                      const uint8_t* keepInMemory, const int* resizeX, const int* resizeY,
                      const int* resizeZ, uint8_t interactive, uint8_t indexLength);
