#pragma once
// " Image view preferences": the cross-hair, frame, view labels and layout (applied to the
// document at once), the profile averaging, the image windows' smoothing, the animation, the 3D
// and shadow-image options and the keyboard rotation step (written back by the Viewing command
// after OK). Each number with an up-down control is a spin box holding only values in range.
#include <QDialog>

#include "shell/engine/viewing_preferences.h"

class CTarvelDoc;
class DocumentFrame;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class COptionDlg : public QDialog {
public:
    enum { IDD = 134 };

    // `values` are the exchange values the caller filled; the document and frame take the
    // immediate changes (either may be null).
    COptionDlg(const ViewingPreferences& values, CTarvelDoc* document, DocumentFrame* frame,
               QWidget* parent = nullptr);

    // The values the caller gave, and the values collected by OK.
    const ViewingPreferences& Start() const { return start_; }
    const ViewingPreferences& Values() const { return current_; }

    void OnFilterChange();
    void OnCrossHairChange();
    void OnShowFrame();
    void OnViewLabels();
    void OnAltLayout();
    void accept() override;

    QCheckBox* altLayoutCheck = nullptr;      // 1064
    QComboBox* crossHairList = nullptr;       // 1049
    QCheckBox* frameCheck = nullptr;          // 1026
    QComboBox* labelList = nullptr;           // 1048
    QSpinBox* averagingSpin = nullptr;        // 1045 with 1046
    QCheckBox* linearCheck = nullptr;         // 1034
    QComboBox* filterList = nullptr;          // 1037
    QSpinBox* passesSpin = nullptr;           // 1035 with 1036
    QSpinBox* kernelSpin = nullptr;           // 1038 with 1039
    QSpinBox* rateSpin = nullptr;             // 1040 with 1041
    QRadioButton* axisButtons[4] = {};        // 1042, 1043, 1044, 1047
    QCheckBox* bidirectionalCheck = nullptr;  // 1025
    QCheckBox* shadow3DCheck = nullptr;       // 1022
    QCheckBox* glWindowCheck = nullptr;       // 1023
    QCheckBox* shadowImageCheck = nullptr;    // 1024
    QCheckBox* handModeCheck = nullptr;       // 1027
    QLineEdit* rotationEdit = nullptr;        // 1185
    QRadioButton* hiddenCross[3] = {};        // 1031, 1032, 1033

private:
    void BuildControls();
    void OnInitDialog();
    void SyncHiddenCross();
    // The views redrawn with the document's display options; with a volume the planes are cut
    // again through the current position.
    void RefreshViews(bool withLayout);

    ViewingPreferences start_;
    ViewingPreferences current_;
    CTarvelDoc* doc_;
    DocumentFrame* frame_;
};

// The Viewing command: fills the dialog from the document, runs it and, after OK, writes back and
// refreshes the views and saves the preferences.
void RunViewingPreferences(CTarvelDoc* doc, DocumentFrame* frame, QWidget* owner);
