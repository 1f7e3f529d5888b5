/*
 * Builds and runs a panel with a column of buttons beside an OpenGL scene view. The button
 * handlers pass orientation, undo, background and save requests to the view and then repaint it; a
 * chosen background colour is also copied to the document. The view is reached through one raw
 * pointer, while its owner changes: first detachedView_, then the panel as Qt parent once it is
 * shown with OpenGL available. A non-null detachedView_ therefore also means that the view is not
 * in the panel, and showEvent and paintEvent both branch on it.
 */
#include "navigation/CNavGLdlg.h"

#include <QGuiApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "navigation/CImgGLwin.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

QPushButton* Button(QWidget* parent, const char* id, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(id);
    button->setGeometry(place);
    // Enter in the panel presses no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A window that shows an OpenGL widget cannot be drawn on the offscreen platform.
bool OpenGLAvailable() { return QGuiApplication::platformName() != "offscreen"; }

}  // namespace

// Defined where CImgGLwin is a complete type, since detachedView_ must delete the view if the
// panel was never shown with OpenGL. After the handover, Qt deletes it as a child.
CNavGLdlg::~CNavGLdlg() = default;

CNavGLdlg::CNavGLdlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), document_(document), frame_(frame) {
    setObjectName("145");
    const DialogUnits units(font());
    defaultButton = Button(this, "1020", "Default", units.Rect(7, 7, 50, 14));
    orientationGroup = new QGroupBox("Orientation", this);
    orientationGroup->setGeometry(units.Rect(4, 26, 56, 70));
    preset1Button = Button(this, "1023", "Preset 1", units.Rect(7, 38, 50, 14));
    preset2Button = Button(this, "1024", "Preset 2", units.Rect(7, 56, 50, 14));
    undoButton = Button(this, "1025", "Undo", units.Rect(7, 74, 50, 14));
    backgroundButton = Button(this, "1022", "Background...", units.Rect(7, 150, 50, 14));
    saveButton = Button(this, "1026", "Save as ...", units.Rect(7, 169, 50, 14));
    // The view joins the panel when the panel is first shown: until then the main window draws
    // without OpenGL. Without OpenGL (offscreen) it keeps its state for the buttons but stays
    // outside the panel, whose window could not be drawn with it.
    detachedView_ = std::make_unique<CImgGLwin>();
    view = detachedView_.get();
    view->CreateOffscreenBitmap();
    view->setGeometry(units.Rect(66, 7, 218, 176));
    // Evaluated at each call, so the result follows the frame's current active view. It is null
    // without a frame, without an active view, or when that view is not also a QObject.
    view->activeViewLookup = [this]() -> QObject* {
        DocumentView* active = frame_ != nullptr ? frame_->ActiveView() : nullptr;
        return dynamic_cast<QObject*>(active);
    };
    connect(defaultButton, &QPushButton::clicked, this, &CNavGLdlg::OnDefault);
    connect(preset1Button, &QPushButton::clicked, this, &CNavGLdlg::OnPreset1);
    connect(preset2Button, &QPushButton::clicked, this, &CNavGLdlg::OnPreset2);
    connect(undoButton, &QPushButton::clicked, this, &CNavGLdlg::OnUndo);
    connect(backgroundButton, &QPushButton::clicked, this, &CNavGLdlg::OnBackground);
    connect(saveButton, &QPushButton::clicked, this, &CNavGLdlg::OnSaveAs);
    resize(units.X(291), units.Y(190));
    // Has to follow the creation of the view, which AttachActiveView dereferences whenever there
    // is a frame.
    AttachActiveView();
}

// Repeats the constructor's initial size in dialog units. The width is the view's right edge plus
// a margin, 66 + 218 + 7 = 291, and the height is 7 + 176 + 7 = 190, so these numbers change
// together.
QSize CNavGLdlg::sizeHint() const {
    const DialogUnits units(font());
    return {units.X(291), units.Y(190)};
}

void CNavGLdlg::AttachActiveView() {
    if (frame_ != nullptr) view->AttachActiveView();
}

void CNavGLdlg::SetOrientation(int preset) {
    view->SetViewOrientation(preset);
    view->repaint();
}

void CNavGLdlg::OnDefault() { SetOrientation(0); }
void CNavGLdlg::OnPreset1() { SetOrientation(1); }
void CNavGLdlg::OnPreset2() { SetOrientation(2); }

void CNavGLdlg::OnUndo() {
    view->UndoOrientation();
    view->repaint();
}

void CNavGLdlg::OnBackground() {
    uint32_t colour = view->crBackground;
    // Cancelling leaves both the view and the document untouched.
    if (!ChooseColor(this, colour)) return;
    view->SetBackground(colour);
    view->repaint();
    // Written with the preferences.
    if (document_ != nullptr) document_->crGLBackground = colour;
}

void CNavGLdlg::OnSaveAs() {
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save the 3D navigation image as a color BMP file");
    request.filters = {QStringLiteral("(24-bit)BMP (*.bmp)")};
    request.defaultExtension = QStringLiteral("bmp");
    request.overwritePrompt = true;
    const QString chosen = ChooseSaveFile(request);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.toStdString();
    std::string error;
    if (!view->SaveScene(path.c_str(), error)) {
        // An error text of under three characters is treated as no message and replaced by one
        // naming the path.
        if (error.size() < 3) error = "Failed saving image to " + path;
        MessageBox(this, QString::fromStdString(error), "Error!", MB_OK);
    }
    view->repaint();
}

// Pins the two lower buttons to the bottom edge and gives the view the remaining width. Below 160
// by 192 pixels the previous layout stays.
void CNavGLdlg::LayoutControls(int width, int height) {
    if (width < 160 || height < 192) return;
    const int bottom = height - 5;
    const int h = defaultButton->height();
    const QRect save = saveButton->geometry();
    saveButton->setGeometry(save.x(), bottom - h, save.width(), h);
    const QRect background = backgroundButton->geometry();
    backgroundButton->setGeometry(background.x(), bottom - 2 * h - 4, background.width(), h);
    int left = defaultButton->geometry().right() + 10;
    int right = width - 5;
    // At least 64 pixels wide.
    if (width - 69 < left) right = defaultButton->geometry().right() + 74;
    view->setGeometry(left, 5, right - left, bottom - 5);
    update();
}

void CNavGLdlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!detachedView_ || !OpenGLAvailable()) return;
    // Saved first because setParent moves the widget to the new parent's origin and hides it,
    // which is also why show() is needed below.
    const QRect place = view->geometry();
    view->setParent(this);
    // Given up only after the panel has become the parent, so the view always has one owner. Later
    // show events then return early.
    detachedView_.release();
    // Still matters before LayoutControls, which changes nothing when the panel is too small.
    view->setGeometry(place);
    view->show();
    LayoutControls(width(), height());
}

// Without OpenGL the view stays outside the panel; its place says why.
void CNavGLdlg::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!detachedView_) return;
    const QRect place = view->geometry();
    QPainter painter(this);
    painter.drawText(QPoint((place.left() + place.right()) / 2 - 20,
                            (place.top() + place.bottom()) / 2 + 10),
                     QStringLiteral("failed to enable GL window"));
}

void CNavGLdlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(event->size().width(), event->size().height());
}
