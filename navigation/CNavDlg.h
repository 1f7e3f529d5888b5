#pragma once
// The panel of the "Image control" bar: the colour table, its scale and the display range, the
// dataset's SPR navigation image with the current slice as its cursor, and the T, X, Y and Z
// position columns (an inverted vertical slider and a quick-navigation button each). It is the
// document's NavigationPanel; it keeps no dataset state of its own and reads the document on
// every refresh.
#include <QWidget>

#include "document/DocumentPanels.h"
#include "platform/qt/RegisteredMessageMap.h"

class CColorScale;
class CImageWinEx;
class CTarvelDoc;
class DocumentFrame;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CNavDlg : public QWidget, public NavigationPanel {
public:
    enum { IDD = 130 };
    // The position columns, in the order of the panel.
    enum Axis { kT = 0, kX = 1, kY = 2, kZ = 3 };

    CNavDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);

    // NavigationPanel
    void SetBusy(int busy) override;
    void SetPosition(int setSliders, int x, int y, int z, int bin, int load) override;
    void UpdateRangeText() override;
    void UpdateNavImage() override;
    void QuickNavigate(int axis) override;
    void Invalidate() override;
    void ResetImageWindow() override;
    bool ColorScaleMarkers(int& lower, int& upper) override;
    CColorScale* ColorScale() override { return colorScale; }
    ImageWindowModel* NavigationImage() override;

    void SetColorScale(int scheme, int lower, int upper, int apply, int update, int gamma);
    void OnSchemeChange();
    LRESULT OnUpdateColorscale(WPARAM wParam, LPARAM lParam);
    LRESULT OnChangeColorscale(WPARAM wParam, LPARAM lParam);
    void OnSmooth();
    void OnRange();
    void OnCreateSpr();
    // A slider moved by the person (or the keyboard) to `position`.
    void OnVScroll(int axis, int position);
    LRESULT OnUpdateImageView(WPARAM wParam, LPARAM lParam);
    void LayoutControls(int width, int height);

    int bBusy = 0;
    QGroupBox* colorGroup = nullptr;         // 1215
    QComboBox* schemeList = nullptr;         // 1003
    QCheckBox* inverseCheck = nullptr;       // 1002
    CColorScale* colorScale = nullptr;       // 1001
    QCheckBox* smoothCheck = nullptr;        // 1010
    QPushButton* rangeButton = nullptr;      // 1011
    CImageWinEx* navImage = nullptr;         // 1021
    QPushButton* createSprButton = nullptr;  // 1083
    QGroupBox* positionGroup = nullptr;      // 1216
    QLabel* axisLabels[4] = {};              // 1036, 1039, 1038, 1037
    QPushButton* axisButtons[4] = {};        // 1214, 1213, 1212, 1211
    QSlider* sliders[4] = {};                // 1012, 1007, 1008, 1009
    QLineEdit* unusedEdits[4] = {};          // 1013, 1004, 1005, 1006

protected:
    bool event(QEvent* e) override { return messages_.Dispatch(e) || QWidget::event(e); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    bool Is2D() const;
    bool VolumeLoaded() const;
    bool ColourData() const;
    bool HasHistogram() const;
    // Sets a slider's range or position without it counting as the person's move.
    void SetSliderRange(int axis, int low, int high);
    void SetSliderPosition(int axis, int position);
    void ShowColumn(int axis, bool show);
    // The 2D image or 3D point the document shows next, the animation stopped first.
    void ShowImage2D(int image, int direction, int bin);
    void NavigateTo3D(int x, int y, int z, int bin);

    CTarvelDoc* doc_;
    DocumentFrame* frame_;
    RegisteredMessageMap messages_;
    bool settingSliders_ = false;
};
