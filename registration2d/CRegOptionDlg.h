#pragma once
// "Registration options": the manual steps, the search ranges and the options only the 3D
// registration has. The opener fills `options`, runs the dialog and reads the fields back after
// OK; the dialog stores nothing itself. The keep/load and view options change at their combo
// boxes' selection, the rest on OK.
#include <QDialog>

#include "registration2d/engine/RegOptions.h"

class QComboBox;
class QLineEdit;

class CRegOptionDlg : public QDialog {
public:
    enum { IDD = 174 };

    explicit CRegOptionDlg(QWidget* parent = nullptr);

    // Writes the numeric fields into the edits; the opener's values are read when shown.
    void FillEdits();
    void OnKeepLoadChange(int index);
    void OnViewOptionChange(int index);
    // Validates and stores; closes only when every value is valid.
    void accept() override;

    RegOptions options;

    QComboBox* viewOptionCombo = nullptr;
    QLineEdit* shiftStepEdit = nullptr;
    QLineEdit* rotationStepEdit = nullptr;
    QLineEdit* scalingStepEdit = nullptr;
    QComboBox* strategyCombo = nullptr;
    QComboBox* rotationRange3DCombo = nullptr;
    QComboBox* keepLoadCombo = nullptr;
    QLineEdit* maxIterationEdit = nullptr;
    QLineEdit* previewDimEdit = nullptr;
    QLineEdit* shiftRangeEdit = nullptr;
    QLineEdit* rotationRangeEdit = nullptr;
    QLineEdit* scalingRangeEdit = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
};
