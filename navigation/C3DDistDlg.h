#pragma once
// The panel of the "3D dist" bar: the document's 3D-distance reference points with each one's
// distance to the highlighted point. A click highlights a point and moves the views there, a
// double-click deletes it; the list is saved to and loaded from a point list file.
#include <QWidget>
#include <string>

#include "document/DocumentPanels.h"
#include "navigation/engine/point_list.h"

class CTarvelDoc;
class DocumentFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class C3DDistDlg : public QWidget, public DistancePanel {
public:
    enum { IDD = 149 };

    C3DDistDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);

    // DistancePanel
    void UpdatePointList(int row) override;
    void GoToPoint(int row) override;
    int LoadPointList(int replace, const std::string& file) override;
    int ReadPointListFile(std::string& message, const std::string& file) override;

    int SavePointList(std::string& message, const std::string& path);
    void OnClickList();
    void OnDblClickList();
    void OnRemoveAll();
    void OnLoad();
    void OnSaveAs();
    void LayoutControls(int cx, int cy);

    // Widened from the design's 8 bits, so that every point of the document shows.
    int iHighlight = 0;
    QTreeWidget* list = nullptr;             // 1040
    QLabel* note = nullptr;                  // 1012
    QPushButton* removeAllButton = nullptr;  // 1086
    QPushButton* loadButton = nullptr;       // 1094
    QPushButton* saveButton = nullptr;       // 1083

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PointGeometry Geometry() const;
    bool Rotated() const;
    int SelectedRow() const;

    CTarvelDoc* doc_;
    DocumentFrame* frame_;
};
