#pragma once
// "Image overlay/combine options" (template 154): a primary dataset and up to eight secondary
// datasets, their weights and ranges, the transform that brings the secondaries onto the
// primary, the combination mode, and each image or the combined overlay shown in the main
// view's "2D" window with its histogram. It is the document's OverlayDialog: the opener fills
// it, runs DoModal and reads it back. The rules without a window are
// registration2d/engine/overlay_dialog_rules.h.
#include <QDialog>
#include <cstdint>
#include <string>

#include "core/OverlaySetup.h"
#include "document/DocumentPanels.h"
#include "formats/dataset_recognition.h"
#include "formats/recon_info.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "platform/win_types.h"
#include "registration2d/engine/overlay_dialog_rules.h"

class CCurveWin;
class CTarvelDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

class CImgOverlayDlg : public QDialog, public OverlayDialog {
    Q_OBJECT
public:
    enum { IDD = 154 };

    CImgOverlayDlg(CTarvelDoc* document, QWidget* parent = nullptr);
    ~CImgOverlayDlg() override;

    // OverlayDialog: what the opener fills in and reads back.
    void SetPrimary(const std::string& path, uint16_t low, uint16_t high, uint32_t colour) override;
    void SetChannel(int index, const std::string& file, uint16_t low, uint16_t high,
                    uint32_t colour, const std::string& label) override;
    void SetChannelCount(int /*count*/) override {}  // the leading long paths count
    void SetState(const OverlaySetup& setup, int load3D) override;
    int DoModal() override;
    OverlaySetup Setup() override { return setup; }
    std::string PrimaryPath() override { return strPrimaryPath; }
    std::string ChannelName(int index) override;
    std::string ChannelLabel(int index) override;
    uint32_t ChannelColour(int index) override;
    int Choose3D() override { return bLoad3D; }
    int ShownSlice() override { return currentSlice; }

    static constexpr int histogramBins = 256;
    int bLoad3D = 0;
    int16_t currentSlice = -1;
    OverlaySetup setup;
    DatasetInfo secondaryInfo{};
    BITMAPINFOHEADER secondaryHeader{};
    uint8_t primaryDigits = 4;
    uint8_t secondaryDigits = 4;
    std::string strPrimaryPath;
    std::string strSecondaryPath[kOverlayMaxSecondaries];
    std::string strCaption[kOverlayMaxSecondaries];
    OverlayValues values;  // weights, ranges (index 0 the primary) and combineMode
    uint32_t colors[9] = {};  // 0x00RRGGBB
    int bUnify = 1;

    bool ReadSecondaryTransform(bool readLog);
    bool ApplyAndRedraw(int row, std::string& message, bool redraw);
    void RefreshList(int select, bool noApply);
    // The open-file dialog for a primary; false on Cancel.
    bool PickImageFile(std::string& path, const QString& title, const std::string& extension);
    void OnSaveTransformed();

    void accept() override;

protected:
    bool event(QEvent* e) override { return messages_.Dispatch(e) || QDialog::event(e); }

private:
    void BuildControls();
    void OnInitDialog();
    int SecondaryCount() const { return OverlaySecondaryCount(strSecondaryPath); }
    int SelectedRow() const;
    void ApplySelected();
    void ShowTransformEdits();
    void SetHistogram(const uint16_t* pixels, size_t count, int low, int high);
    void ClearHistogram();
    void OnListDoubleClick();
    void OnCombineChange(int index);
    void OnWeight(bool raise);
    void OnUnify(bool checked);
    void OnSpin(QSpinBox* spin, float& value, float step);
    void OnTransformEdited(QLineEdit* edit, float& value);
    void OnRotationTyped(const QString& text);
    void OnSliceTyped(const QString& text);
    void OnSliceEditFinished();
    void OnSliceSpin(int position);
    bool TakeSlice(int n);
    LRESULT OnCwUpdateMinmax(WPARAM wParam, LPARAM lParam);
    // The scan-log reading after a primary was loaded or removed.
    void ChangePrimary();
    void EditSecondary(int row);

    CTarvelDoc* document_;
    RecInfo secondaryRec_{};
    RecInfo primaryRec_{};
    RegisteredMessageMap messages_;
    bool filling_ = false;  // the dialog's own writes into its controls
    int spinBase_[5] = {};  // the spins' last positions: X, Y, Z, rotation, slice

    QTreeWidget* list_ = nullptr;        // 1048
    CCurveWin* histogram_ = nullptr;     // 1050
    QCheckBox* load3D_ = nullptr;        // 1052
    QComboBox* combine_ = nullptr;       // 1054
    QLineEdit* sliceEdit_ = nullptr;     // 1055
    QSpinBox* sliceSpin_ = nullptr;      // 1056
    QPushButton* weightUp_ = nullptr;    // 1057
    QPushButton* weightDown_ = nullptr;  // 1058
    QCheckBox* unify_ = nullptr;         // 1064
    QLineEdit* zEdit_ = nullptr;         // 1059
    QSpinBox* zSpin_ = nullptr;          // 1060
    QLineEdit* xEdit_ = nullptr;         // 1061
    QSpinBox* xSpin_ = nullptr;          // 1062
    QLineEdit* yEdit_ = nullptr;         // 1063
    QSpinBox* ySpin_ = nullptr;          // 1065
    QLineEdit* rotationEdit_ = nullptr;  // 1066
    QSpinBox* rotationSpin_ = nullptr;   // 1067
};
