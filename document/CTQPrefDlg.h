#pragma once
// " Preferences at loading ...": the loading preferences of the document, edited as copies. The
// caller sets the members, runs it through the user-dialogs seam and, after OK, reads them back
// (RunLoadingPreferences does all of it for the Options command).
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CTQPrefDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 142 };

    explicit CTQPrefDlg(QWidget* parent = nullptr);

    int iRgbOption = 0;
    int bResizeLarge = 0;
    int bKeepInRam = 0;
    QString strTempFolder;
    int nVoxelLimitMln = 1;
    int bAverage3D = 0;
    int bAnimate2D = 0;
    int bAutoLoad3DView = 0;
    int bCheckConsistency = 0;
    QString strSysFolder;

    void accept() override;  // OK: refused while the voxel limit is out of range

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnResizeClicked();
    void OnBrowse(QString& folder, const char* title);
    // Controls from the members, or (`save`) members from the controls; false when a value is
    // refused (the person has been told).
    bool UpdateData(bool save);

    QLineEdit* tempFolder_ = nullptr;   // 1057
    QLineEdit* sysFolder_ = nullptr;    // 1059
    QCheckBox* resizeLarge_ = nullptr;  // 1058
    QLineEdit* voxelLimit_ = nullptr;   // 1061
    QCheckBox* average3D_ = nullptr;    // 1062
    QCheckBox* keepInRam_ = nullptr;    // 1064
    QCheckBox* consistency_ = nullptr;  // 1066
    QCheckBox* autoLoad3D_ = nullptr;   // 1063
    QCheckBox* animate2D_ = nullptr;    // 1065
    QComboBox* rgbOption_ = nullptr;    // 1054
    bool initialised_ = false;
};
