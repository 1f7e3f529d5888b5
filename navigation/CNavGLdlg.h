#pragma once
// The panel of the "3D navigation" bar: the 3D slice view beside a column of buttons that set
// the view's orientation ("Default", "Preset 1", "Preset 2", "Undo") and its background.
#include <QWidget>
#include <memory>

class CImgGLwin;
class CTarvelDoc;
class DocumentFrame;
class QGroupBox;
class QPushButton;

class CNavGLdlg : public QWidget {
public:
    enum { IDD = 145 };

    CNavGLdlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent = nullptr);
    ~CNavGLdlg() override;

    CImgGLwin& View() { return *view; }
    // The main frame's active view becomes the receiver of the view's slice messages.
    void AttachActiveView();
    void OnDefault();
    void OnPreset1();
    void OnPreset2();
    void OnUndo();
    void OnBackground();
    void OnSaveAs();
    // Places "Save as ...", "Background..." and the view for a panel of width x height; a
    // panel below 160 x 192 keeps its layout.
    void LayoutControls(int width, int height);
    // The template's size: a dock gives a panel without a layout what it hints.
    QSize sizeHint() const override;

    CImgGLwin* view = nullptr;              // 1070
    QPushButton* defaultButton = nullptr;   // 1020
    QPushButton* backgroundButton = nullptr;  // 1022
    QGroupBox* orientationGroup = nullptr;
    QPushButton* preset1Button = nullptr;   // 1023
    QPushButton* preset2Button = nullptr;   // 1024
    QPushButton* undoButton = nullptr;      // 1025
    QPushButton* saveButton = nullptr;      // 1026

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetOrientation(int preset);

    std::unique_ptr<CImgGLwin> detachedView_;
    CTarvelDoc* document_;
    DocumentFrame* frame_;
};
