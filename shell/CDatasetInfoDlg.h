#pragma once
// " About the dataset": what the document knows about the open dataset, its acquisition and its
// reconstruction, in three read-only lists. It reads the document and changes nothing.
#include <QDialog>

class CTarvelDoc;
class QLabel;
class QTreeWidget;

class CDatasetInfoDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 144 };

    // `doc` is the active document, null when there is none.
    explicit CDatasetInfoDlg(const CTarvelDoc* doc, QWidget* parent = nullptr);

    // Fills the labels and lists; 1.
    int OnInitDialog();

    QLabel* labelCurrent = nullptr;             // 1018
    QTreeWidget* listCurrent = nullptr;         // 1019
    QLabel* labelAcquisition = nullptr;         // 1020
    QTreeWidget* listAcquisition = nullptr;     // 1021
    QLabel* labelReconstruction = nullptr;      // 1022
    QTreeWidget* listReconstruction = nullptr;  // 1023
    QLabel* hint = nullptr;                     // 1024

private:
    const CTarvelDoc* doc_;
};

// The About Dataset/Image command once the frame has settled the animation: runs the dialog.
void OnAboutDataset(const CTarvelDoc* doc, QWidget* owner);
