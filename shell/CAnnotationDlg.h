#pragma once
// The editor of the document's annotation settings: which items the information band shows,
// where and how, the text font and colours, the operator and institute and the open dataset's
// remark lines. It edits the document's record in place on Apply and OK, saves the settings file
// (and the remarks into the dataset's scan log), and loads or saves other settings files.
#include <QDialog>
#include <string>

#include "display/engine/AnnotationSettings.h"

class CColorStatic;
class CTarvelDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CAnnotationDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 192 };

    // `doc` is the active document (null: none), for the files, the view and the remarks.
    explicit CAnnotationDlg(CTarvelDoc* doc, QWidget* parent = nullptr);

    void SetSettings(AnnotationSettings* settings, std::string* settingsFile);
    int OnInitDialog();
    void UpdateControls();
    // Writes what differs from the record into it; the number of changes.
    int ApplyChanges();
    void OnApply();
    void OnLoad();
    void OnSaveAs();
    void OnBackgroundSample();
    void OnTextSample();
    void reject() override;  // Cancel and Esc

    AnnotationSettings* pAnnot = nullptr;
    std::string* pstrSettingsFile = nullptr;
    int nModifications = 0;
    int iDocViewMode = 0;
    CColorStatic* textSample = nullptr;  // 1196
    CColorStatic* backSample = nullptr;  // 1198

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Count();
    void OnViewsCheck();
    void OnTwoDCheck();
    void OnUserBackground(bool count);
    void OnTransparent();
    void ShowViewLists();

    CTarvelDoc* doc_;
    bool initialised_ = false;
    QCheckBox* pane_ = nullptr;            // 1064
    QCheckBox* views_ = nullptr;           // 1065
    QComboBox* viewPlace_ = nullptr;       // 1054
    QComboBox* viewLevel_ = nullptr;       // 1055
    QCheckBox* twoD_ = nullptr;            // 1066
    QComboBox* twoDLevel_ = nullptr;       // 1056
    QComboBox* twoDPlace_ = nullptr;       // 1057
    QCheckBox* colorBar_ = nullptr;        // 1204
    QComboBox* barOption_ = nullptr;       // 1058
    QCheckBox* scaleBar_ = nullptr;        // 1195
    QCheckBox* fileName_ = nullptr;        // 1190
    QCheckBox* acqCondition_ = nullptr;    // 1191
    QCheckBox* acqDuration_ = nullptr;     // 1201
    QCheckBox* acqTime_ = nullptr;         // 1203
    QCheckBox* scanner_ = nullptr;         // 1192
    QCheckBox* manufacturer_ = nullptr;    // 1202
    QCheckBox* institute_ = nullptr;       // 1193
    QLineEdit* instituteEdit_ = nullptr;   // 1188
    QCheckBox* operator_ = nullptr;        // 1197
    QLineEdit* operatorEdit_ = nullptr;    // 1189
    QLineEdit* remarks_[3] = {};           // 1185, 1186, 1187
    QCheckBox* userBackground_ = nullptr;  // 1068
    QCheckBox* transparent_ = nullptr;     // 1067
    QLineEdit* fileShown_ = nullptr;       // 1194
    QPushButton* apply_ = nullptr;         // 1083
};

// The Options > Annotation command: stops the animation at once, then runs the dialog on the
// document's record, settings file and view mode (nothing attached without a document).
void OnPrefAnnotation(CTarvelDoc* doc, QWidget* owner);
