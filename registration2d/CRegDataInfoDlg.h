#pragma once
// "Data information": the file names, sizes, pixel sizes (and in 3D pixel ratios and slice
// ranges) of a registration pair, and "Modify..." to assign other pixel sizes without touching
// the files. The opener fills the pair, runs the dialog and, after OK with bModified, loads again.
#include <QDialog>

#include "registration2d/engine/RegDataInfoPair.h"

class CAskValueDlg;
class QLabel;
class QPushButton;
class QTreeWidget;

class CRegDataInfoDlg : public QDialog {
public:
    enum { IDD = 173 };

    explicit CRegDataInfoDlg(RegDataInfoPair& pair, QWidget* parent = nullptr);

    void OnModify();
    // The pixel-size prompt as "Modify..." first shows it.
    void FillPrompt(CAskValueDlg& prompt) const;

    // The x pixel sizes (µm) when the dialog opened.
    float fReferencePixelSize = 0, fTargetPixelSize = 0;

    QTreeWidget* list = nullptr;          // 1165
    QLabel* note = nullptr;               // 1168
    QPushButton* modifyButton = nullptr;  // 1083

private:
    void BuildControls();
    void FillList();

    RegDataInfoPair& pair_;
};
