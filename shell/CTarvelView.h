#pragma once
// The main view: a scrolling area whose content holds the five image windows (transaxial,
// coronal, sagittal, 2D, annotation; object names "1000" to "1004"). It places them for the view
// mode and zoom (shell/engine/view_layout.h), answers their notices and carries the view
// commands. The document reaches it as its DocumentView.
#include <QScrollArea>
#include <functional>
#include <memory>
#include <string>

#include "display/CImageWinEx.h"
#include "document/CommandState.h"
#include "document/DocumentView.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "platform/registered_messages.h"
#include "shell/engine/view_layout.h"
#include "shell/engine/voi_box.h"

class CTarvelDoc;
class DocumentFrame;
class DragStepLog;

class CTarvelView : public QScrollArea, public DocumentView {
    Q_OBJECT
public:
    explicit CTarvelView(QWidget* parent = nullptr);
    ~CTarvelView() override;

    void SetDocument(CTarvelDoc* doc) { doc_ = doc; }
    CTarvelDoc* GetDocument() const { return doc_; }
    CImageWinEx* Window(ViewWindow which) { return windows_[which]; }
    // The client area: the viewport's size.
    SIZE ClientSize() const;
    POINT ScrollPosition() const;
    void ScrollTo(POINT p);

    // DocumentView.
    ImageWindowModel* ImageWindow(ImageWindowId window) override;
    void CancelTracking(ImageWindowId window) override;
    void UpdateImageView(int x, int y, int z) override;
    void RedrawWindow(ImageWindowId window) override;
    void Invalidate(bool erase) override;
    void LayoutWindows(int fit) override;
    void UpdateWindowVisibility(int redraw) override;
    void RefreshAll() override;
    void ClearWindows(int hideProfile) override;
    void UpdateColorScales(int redraw) override;
    void ApplyDisplayOptions() override;
    void EnableInput(int enable, int showWait, int reason1, int reason2, int reason3) override;
    void ShowRoiStatus(int which) override;
    void UpdateRoiWindows(int x0, int x1, int y0, int y1, int z0, int z1) override;

    void ResetWindows(int clear);
    // Scroll sizes and position after a layout.
    void OnUpdate();

    // Image window notices (each returns 0 but the navigation's result).
    LRESULT OnUpdateImageView(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateHighlightStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateCurveWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnUpdateRoiView(WPARAM wParam, LPARAM lParam);
    LRESULT OnShiftImageView(WPARAM wParam, LPARAM lParam);
    LRESULT OnModifyZoomAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnModifyVoiAll(WPARAM wParam, LPARAM lParam);
    LRESULT OnRotateImageView(WPARAM wParam, LPARAM lParam);
    void ShowTurnedVolume(int lParam) override { OnRotateImageView(0, lParam); }

    // Zoom, fit, actual size, hand mode, navigate.
    void OnZoomIn();
    void OnZoomOut();
    void OnFitToScreen();
    void OnActualSize();
    void OnHandMode();
    void OnNavigate();
    void OnUpdateZoomIn(CommandState& state);
    void OnUpdateZoomOut(CommandState& state);
    void OnUpdateFitToScreen(CommandState& state);
    void OnUpdateActualSize(CommandState& state);
    void OnUpdateHandMode(CommandState& state);
    void OnUpdateNavigate(CommandState& state);
    void SetHandMode(int mode);
    // The view's mouse, also as the image windows forward it (view client coordinates).
    void OnLButtonDown(POINT point);
    void OnLButtonUp(POINT point);
    void OnMouseMove(POINT point);
    void OnMouseWheel(int delta);

    // Rotation commands.
    void OnResetRotation();
    void OnRotate90Left();
    void OnRotate180();
    void OnRotate90Right();
    void OnRotateAny();
    void OnUpdateResetRotation(CommandState& state);
    void OnUpdateRotate(CommandState& state);
    void OnUpdateRotateAny(CommandState& state);

    // The VOI box as the three windows' ROI rectangles.
    VoiRects CurrentVoiRects() const;

    int iHandMode = 0;
    int bWaitCursor = 0;
    // Takes the place of CTarvelDoc::NavigateTo (x, y, z, redraw, bin, link) where set, so that
    // the view's own reactions can be watched without a volume behind them.
    std::function<int(int, int, int, int, int, int)> navigateTo;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DocumentFrame* Frame() const;
    bool Ready() const { return doc_ && Frame(); }
    // The annotation has a window of its own.
    bool AnnotationPane() const;
    void RegisterHandlers();
    void MoveWindow(ViewWindow which, const RECT& client);
    void SetZoomStatus(const std::string& zoom, const std::string& rotation, bool scaleBar,
                       float px);
    void SetPane(int pane, const std::string& text);
    void CancelTrackingOf(int code);
    void ApplyVoiRects(const VoiRects& r);
    void SetVoiSigns();
    void RedrawThree();
    int Navigate(int x, int y, int z, int redraw, int bin, int link);
    int RotateCommand(int thousandths);
    void EditRoi2D();
    void EditVoiBox();
    void LoadVoiFile();
    void SaveVoiFile();

    CTarvelDoc* doc_ = nullptr;
    QWidget* content_ = nullptr;
    CImageWinEx* windows_[kViewWindows] = {};  // children of the content widget
    RegisteredMessageMap messages_;
    POINT dragStart_{0, 0};
    POINT dragScroll_{0, 0};
    bool dragging_ = false;
    float px_ = 0;  // the x pixel size of the last layout, for the scale bar
    std::unique_ptr<DragStepLog> dragStepLog_;  // only when the environment asks for it
};
