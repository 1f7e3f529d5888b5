#pragma once
// The user-interface thread's wait for the reslicing worker. Events keep being dispatched so the
// windows repaint, except "Update_Image_View", which would start a navigation inside this one; a
// right-button release or double-click on a watched window raises the stop word. The wait ends
// as soon as the worker says it is done, from whatever thread.
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <vector>

class ResliceWait : public QObject {
public:
    ResliceWait(std::atomic<int32_t>& stop, std::vector<QObject*> watched);
    ~ResliceWait() override;

    // Dispatches events until Finish has been called (at once when it already was).
    void Run();
    // Ends Run; safe from the worker thread.
    void Finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<int32_t>& stop_;
    std::vector<QObject*> watched_;
    QEventLoop loop_;
    std::atomic<bool> finished_{false};
};
