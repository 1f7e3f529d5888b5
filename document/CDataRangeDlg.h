#pragma once
// "Adjust display range": the histogram of the current image or volume in a curve window whose
// selection edges are the display window, and the window's two limits in the current pixel-value
// unit. Dragging an edge, typing a limit or "Reset" applies the range to the document at once;
// "OK" only closes.
#include <QDialog>
#include <functional>

#include "display/CCurveWin.h"
#include "platform/qt/RegisteredMessageMap.h"

class CTarvelDoc;
class QLineEdit;

class CDataRangeDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 143 };

    // How a range reaches the document: low, high, force.
    using RangeApplier = std::function<void(float, float, int)>;

    CDataRangeDlg(const CTarvelDoc& doc, RangeApplier setDisplayRange, QWidget* parent = nullptr);

    int OnInitDialog();
    void SetRange(float a, float b, int updateEdits, int updateSelection, int apply);
    void OnReset();
    // A limit typed by the person (not the dialog's own writes).
    void OnEditChange();
    void OnHistogramDblClk();
    LRESULT OnCwUpdateMinmax(WPARAM wParam, LPARAM lParam);

    int32_t bUnitValid = 0;
    float fUnitScale = 1.0f;
    float fUnitOffset = 0;
    float fLow = 0;
    float fHigh = 0;
    float fDataMin = 0;
    float fDataMax = 0;
    CCurveWin* histogram = nullptr;  // 1013
    QLineEdit* leftEdit = nullptr;   // 1014
    QLineEdit* rightEdit = nullptr;  // 1015

protected:
    bool event(QEvent* e) override { return messages_.Dispatch(e) || QDialog::event(e); }

private:
    const CTarvelDoc& doc_;
    RangeApplier setDisplayRange_;
    RegisteredMessageMap messages_;
};
