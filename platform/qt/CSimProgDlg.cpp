/*
 * Shows the progress of a long operation on the GUI thread and takes the request to stop it.
 * Create builds the controls; SetPos then moves the bar, and PumpMessages runs waiting events,
 * among them the Stop click that raises the flag the pump returns. The taskbar list is held by the
 * frame, made on first need by AttachTaskbar or SetPos, and released by the destructor.
 * `stopCaption` and `hideBar` are read once, inside Create, so they have to be set before it.
 */
#include "platform/qt/CSimProgDlg.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/qt/DialogUnits.h"
#include "platform/qt/TaskbarShell.h"
#include "platform/qt/static_text_edit.h"
#include "platform/qt/UserDialogs.h"

namespace {

// A small tool window with a caption and no close box: Stop is the only way to end the work.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The window that a parentless progress window is centred on: the main window when one is
// shown.
QWidget* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) return window;
    return nullptr;
}

}  // namespace

CSimProgDlg::CSimProgDlg(QWidget* parent) : QDialog(nullptr, kWindowFlags), parent_(parent) {}

// Uses `ownerFrame` through a plain pointer, so the frame must outlive this window. The progress
// state is cleared before the list is released, as nothing could reach the button through it
// afterwards.
CSimProgDlg::~CSimProgDlg() {
    if (!ownerFrame || !ownerFrame->taskbarList) return;
    QWidget* frameWindow = ownerFrame->TaskbarWindow();
    // Draw the eye to a long operation that finished by itself.
    if (cancelled.load() == 0 && progressBar && progressBar->value() > 10)
        CurrentTaskbarShell().FlashWindow(frameWindow);
    ownerFrame->taskbarList->SetProgressState(frameWindow, TBPF_NOPROGRESS);
    ownerFrame->taskbarList.reset();
}

// A refused call changes nothing, not even the cancel flag. `created_` is set only after the
// controls exist, because the other methods use them without a check once it is true.
bool CSimProgDlg::Create(int templateId, QWidget* parent) {
    if (templateId != IDD || created_) return false;
    cancelled.exchange(0);
    parent_ = parent;
    BuildControls();
    created_ = true;
    OnInitDialog();
    return true;
}

void CSimProgDlg::BuildControls() {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral(" Please wait ... "));
    setFixedSize(du.X(236), du.Y(68));

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("1015"));
    textEdit->setReadOnly(true);
    textEdit->setFrame(false);
    BlendIntoDialog(textEdit);
    textEdit->setGeometry(du.Rect(7, 6, 222, 12));

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("1030"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setGeometry(du.Rect(7, 21, 222, 9));

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(du.Rect(7, 39, 222, 1));

    stopButton = new QPushButton(QStringLiteral("Stop"), this);
    stopButton->setObjectName(QStringLiteral("2"));
    // Click focus and no auto-default keep Tab and Enter from reaching Stop by accident.
    stopButton->setFocusPolicy(Qt::ClickFocus);
    stopButton->setAutoDefault(false);
    stopButton->setGeometry(du.Rect(179, 46, 50, 14));
    connect(stopButton, &QPushButton::clicked, this, &CSimProgDlg::OnBnClickedCancel);
}

void CSimProgDlg::OnInitDialog() {
    if (hideBar) progressBar->hide();
    if (stopCaption.size() >= 2 && stopCaption.size() <= 15) {
        stopButton->setText(stopCaption);
        stopButton->repaint();
    }
}

// Works before Create too. A list the frame already has is kept, and without `reset` its button
// goes on showing what it showed. The result is true even when no list could be made.
bool CSimProgDlg::AttachTaskbar(TaskbarOwner* frame, bool reset) {
    if (!frame) return false;
    ownerFrame = frame;
    if (!frame->taskbarList) frame->taskbarList = CurrentTaskbarShell().CreateTaskbarList();
    if (reset && frame->taskbarList) {
        frame->taskbarList->SetProgressState(frame->TaskbarWindow(), TBPF_NORMAL);
        frame->taskbarList->SetProgressValue(frame->TaskbarWindow(), 0, 100);
    }
    return true;
}

void CSimProgDlg::PlaceWindow(int corner) {
    if (!created_) return;
    QWidget* parent = parent_;
    if (!parent) {
        // Without a parent there are no corners to align to: only 0 centres the window, and other
        // values leave it where it is.
        if (corner != 0) return;
        QWidget* mainWindow = MainWindow();
        QRect area = mainWindow ? mainWindow->frameGeometry() : screen()->availableGeometry();
        QRect window = frameGeometry();
        window.moveCenter(area.center());
        move(window.topLeft());
        return;
    }
    // Window rectangles with exclusive right and bottom edges.
    QRect p = parent->frameGeometry();
    QRect w = frameGeometry();
    // QRect::right() is x + width - 1, so the edges are computed by hand. A parent at x 100 and
    // 400 wide has pRight 500; a window 236 wide then goes to 264 at a right corner and to 300 -
    // 118 = 182 when centred.
    int pLeft = p.x(), pTop = p.y(), pRight = p.x() + p.width(), pBottom = p.y() + p.height();
    int left = 0, top = 0;
    switch (corner) {
    case 1:
        left = pLeft;
        top = pBottom - w.height();
        break;
    case 2:
        left = pRight - w.width();
        top = pBottom - w.height();
        break;
    case 3:
        left = pRight - w.width();
        top = pTop;
        break;
    case 4:
        left = pLeft;
        top = pTop;
        break;
    default:
        left = (pLeft + pRight) / 2 - w.width() / 2;
        top = (pTop + pBottom) / 2 - w.height() / 2;
        break;
    }
    move(left, top);
}

void CSimProgDlg::SetPos(int32_t n) {
    if (!created_) return;
    // The bar keeps to its range, as a progress control does; QProgressBar would ignore the value.
    progressBar->setValue(std::clamp(n, 0, 100));
    if (!ownerFrame) return;
    QWidget* frameWindow = ownerFrame->TaskbarWindow();
    // Reached when AttachTaskbar could not make a list or the list has been released since; the
    // new one starts in the normal state at 0.
    if (!ownerFrame->taskbarList) {
        ownerFrame->taskbarList = CurrentTaskbarShell().CreateTaskbarList();
        if (!ownerFrame->taskbarList) return;
        ownerFrame->taskbarList->SetProgressState(frameWindow, TBPF_NORMAL);
        ownerFrame->taskbarList->SetProgressValue(frameWindow, 0, 100);
    }
    // The cast turns a negative n into a huge number (-1 becomes 4294967295), so one comparison
    // refuses both sides of the range. The button then keeps its last value while the bar goes to
    // its end.
    if (static_cast<uint32_t>(n) <= 100)
        ownerFrame->taskbarList->SetProgressValue(frameWindow, n, 100);
}

int32_t CSimProgDlg::PumpMessages() {
    if (!created_) return 0;
    QCoreApplication::processEvents();
    // Read after the events have run, so a Stop click handled in this very call is reported at
    // once.
    return cancelled.load();
}

// The question has No as its default button, and any answer but Yes lets the work go on. Once the
// flag is up, nothing is asked again.
void CSimProgDlg::OnBnClickedCancel() {
    if (!created_) return;
    if (cancelled.load() == 0 && confirmStop &&
        MessageBox(this, QStringLiteral("Do you really want to cancel?"),
                   QStringLiteral("Attention"), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // This only raises the flag; the operation learns of it from its next PumpMessages.
    cancelled.exchange(1);
    stopButton->setEnabled(false);
}

void CSimProgDlg::OnCancel() { OnBnClickedCancel(); }

void CSimProgDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Stands in for Qt ownership to keep this window above the parent's. It is done here because
    // the native window handle exists by the time the window is shown; window() is needed as the
    // parent may be a widget inside another window.
    if (parent_ && windowHandle())
        windowHandle()->setTransientParent(parent_->window()->windowHandle());
}

// Esc and closing the window are Stop; neither closes the window.
void CSimProgDlg::reject() { OnCancel(); }
