#pragma once
// The one progress window: a small modeless window with a status line, a bar and a Stop button,
// kept on the stack of a long operation that runs on the GUI thread. The operation writes the
// status into `textEdit`, calls SetPos and PumpMessages per work step and ends when the pump
// returns the cancel flag. The progress is mirrored on the main window's taskbar button.
//
// The window stays above its parent's window but is not owned by it: Qt would delete a child
// with its parent, and the object lives on the caller's stack, where the parent may go while
// the pump runs.
//
// Until Create, the object has no window: the pump returns 0 and SetPos and Stop do nothing, so an
// uncreated progress window serves as a silent one.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>

class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TaskbarOwner;

class CSimProgDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 133 };

    explicit CSimProgDlg(QWidget* parent = nullptr);
    ~CSimProgDlg() override;

    // Creates the window, hidden, on template IDD with `parent` as its parent; clears the cancel
    // flag. False for another template or when the window exists already.
    bool Create(int templateId, QWidget* parent);
    // Mirrors the progress on the frame's taskbar button; with `reset`, the button starts at 0 %.
    // False when there is no frame.
    bool AttachTaskbar(TaskbarOwner* frame, bool reset);
    // Moves the window against its parent: 1 bottom-left, 2 bottom-right, 3 top-right,
    // 4 top-left corner, anything else centred.
    void PlaceWindow(int corner);
    // Moves the bar to n percent (clamped to 0..100); the taskbar follows only for 0..100.
    void SetPos(int32_t n);
    // Handles every pending event of the thread and returns `cancelled`.
    int32_t PumpMessages();
    // Stop (button and Esc): asks first when `confirmStop` is set, then raises the cancel flag
    // and disables the button. The window stays open.
    void OnBnClickedCancel();
    void OnCancel();

    bool HasWindow() const { return created_; }

    std::atomic<int32_t> cancelled{0};
    QString stopCaption;  // replaces "Stop" when 2 to 15 characters long
    int32_t hideBar = 0;
    int32_t confirmStop = 0;
    TaskbarOwner* ownerFrame = nullptr;
    QLineEdit* textEdit = nullptr;        // 1015
    QProgressBar* progressBar = nullptr;  // 1030
    QPushButton* stopButton = nullptr;    // 2

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();

    bool created_ = false;
    // The window it stays above and is placed against; null when there is none or it has gone.
    QPointer<QWidget> parent_;
};
