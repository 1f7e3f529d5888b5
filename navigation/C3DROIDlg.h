#pragma once
// The multi-VOI panel (dialog 194) of the "Multiple Volumes Of Interest " bar: the document's VOI
// list, whose boxes the main view's three orthogonal windows draw, with adding, removing,
// relabelling, moving and resizing them together, the panel's options, list files and the save
// of every VOI as a dataset. It is the document's MultiVoiPanel.
#include <QWidget>
#include <functional>
#include <string>

#include "document/DocumentPanels.h"
#include "navigation/engine/multi_voi_options.h"
#include "platform/available_memory.h"

class CTarvelDoc;
class DocumentFrame;
class DocumentView;
class QCheckBox;
class QPushButton;
class QTreeWidget;
struct VoiList;
struct VoiRecord;

class C3DROIDlg : public QWidget, public MultiVoiPanel {
public:
    enum { IDD = 194 };

    C3DROIDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);

    // MultiVoiPanel
    int CurrentVoi() override { return iCurVoi; }
    bool ShiftAll() override { return bShiftAll != 0; }
    bool SameVoi() override { return bSameVoi != 0; }
    void RefreshList() override;
    void SelectVoi(int n, bool moveCrossHair) override;
    void SetCurrentVoi(int n) override;

    void OnAddVoi();
    void OnRemove();
    void OnRemoveAll();
    void OnShiftAll();
    void OnSameVoi();
    void OnDblClickList();
    void OnOptions();
    void OnLoad();
    void OnKeep();
    void OnSaveVoi();
    void ResetOptions();
    void LoadOptions();
    // Saves every VOI as a dataset of its own; false when a VOI failed or the labels clash.
    bool SaveAllVois(std::string& message, bool& cancelledOut, bool interactive);
    // Lays the buttons out in a column at the right edge and the list beside them.
    void ArrangeControls(int cx, int cy);
    // Applies the rotation read with a list file, or resets the document's own when the file has
    // none; the message of either, empty when nothing changed.
    std::string TakeListRotation(bool fileRotated, const struct RegPose& filePose);
    // Takes a list read from a file into the document's list: the label prefix and automatic
    // labelling follow it. False when not every VOI arrived.
    bool TakeVoiList(const VoiList& read, int count, const std::string& prefix);

    // The frame's reload of the open dataset for 3D viewing at full resolution, in memory (a
    // failed reload returns false with the reason); the save uses it before cutting the VOIs.
    std::function<bool(std::string& reason, bool interactive)> reloadFor3D;
    // The free memory that the VOI saves plan their runs by (tests tell of little, to reach the
    // low-memory question).
    uint64_t (*availableMemory)() = AvailablePhysicalMemory;

    int iCurVoi = -1;
    MultiVoiOptions options;
    std::string strDefaultVlf;
    std::string strLabelPrefix = "VOI";
    int bAutoLabel = 1;
    int bShiftAll = 0;
    int bSameVoi = 0;

    QTreeWidget* list = nullptr;                // 1217
    QPushButton* addButton = nullptr;           // 1218
    QPushButton* removeButton = nullptr;        // 1219
    QPushButton* removeAllButton = nullptr;     // 1086
    QPushButton* loadButton = nullptr;          // 1094
    QPushButton* keepButton = nullptr;          // 1083
    QCheckBox* shiftAllCheck = nullptr;         // 1064
    QCheckBox* sameVoiCheck = nullptr;          // 1065
    QPushButton* optionsButton = nullptr;       // 1247
    QPushButton* saveButton = nullptr;          // 1220

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    DocumentView* View() const;
    bool Ready() const;
    int SelectedRow() const;
    void SelectRow(int row);
    void OnSelectionChanged();
    void OnClickList();
    // Configures the default list; the options prompt's step for "Use default VOI's".
    void ConfigureDefaultList();
    bool DefaultListExists() const;
    // One VOI's series through the document's VOI save: > 0 when written, with its first
    // sequence number and last output index; `cancelled` when the person stopped it.
    int SaveVoiSeries(const std::string& prefix, int typeIndex, const int* size, const int* start,
                      bool useMemory, bool sixteenBit, bool interactive, int index, int count,
                      int* first, int* last, int* cancelled);

    CTarvelDoc* doc_;
    DocumentFrame* frame_;
};
