/*
 * Keeps a separate size for each way the bar can be placed and tells a person's close from other
 * hides. resizeEvent records the size under the current placement, and LoadSizes and SaveSizes
 * carry the three sizes to and from the settings. The two ways of closing set closedByPerson_, and
 * hideEvent uses it up to run OnBarHidden once. Each change between docked and floating passes
 * through FollowPlace, which swaps the title strip.
 */
#include "shell/CSizingControlBar.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QMainWindow>
#include <algorithm>
#include <string>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "shell/CBarCaption.h"

namespace {

// Prefix "Main" with id 59457 gives "Main-SCBar-59457", so bars sharing a prefix need different
// ids or they overwrite each other's sizes.
std::string SizesSection(const char* prefix, int id) {
    return std::string(prefix) + "-SCBar-" + std::to_string(id);
}

}  // namespace

CSizingControlBar::CSizingControlBar(const QString& title, int id, QWidget* panel) : id_(id) {
    setObjectName(QString::number(id));
    setWindowTitle(title);
    setWidget(panel);
    caption_ = new CBarCaption(this);
    setTitleBarWidget(caption_);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        FollowPlace(floating);
        // Floated again once the docking that is under way has ended.
        if (!floating && floatOnly_)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Tested again because the call is queued: the bar may have been floated or
                    // released from float-only before it runs.
                    if (floatOnly_ && !isFloating()) setFloating(true);
                },
                Qt::QueuedConnection);
    });
}

CSizingControlBar::~CSizingControlBar() = default;

void CSizingControlBar::SetSizes(SIZE size) { sizeHorz = sizeVert = sizeFloat = size; }

void CSizingControlBar::LoadSizes(const char* prefix) {
    const std::string section = SizesSection(prefix, id_);
    auto read = [&](const char* name, int32_t& value, int32_t minimum) {
        // The current size serves as the default, and the minimum is applied afterwards: a stored
        // sizeHorzCX of 10 becomes 33.
        value = std::max(ReadRegInt(kAppName, section.c_str(), name, value), minimum);
    };
    read("sizeHorzCX", sizeHorz.cx, kMinHorz.cx);
    read("sizeHorzCY", sizeHorz.cy, kMinHorz.cy);
    read("sizeVertCX", sizeVert.cx, kMinVert.cx);
    read("sizeVertCY", sizeVert.cy, kMinVert.cy);
    read("sizeFloatCX", sizeFloat.cx, kMinFloat.cx);
    read("sizeFloatCY", sizeFloat.cy, kMinFloat.cy);
}

void CSizingControlBar::SaveSizes(const char* prefix) const {
    const std::string section = SizesSection(prefix, id_);
    WriteRegInt(kAppName, section.c_str(), "sizeHorzCX", sizeHorz.cx);
    WriteRegInt(kAppName, section.c_str(), "sizeHorzCY", sizeHorz.cy);
    WriteRegInt(kAppName, section.c_str(), "sizeVertCX", sizeVert.cx);
    WriteRegInt(kAppName, section.c_str(), "sizeVertCY", sizeVert.cy);
    WriteRegInt(kAppName, section.c_str(), "sizeFloatCX", sizeFloat.cx);
    WriteRegInt(kAppName, section.c_str(), "sizeFloatCY", sizeFloat.cy);
}

void CSizingControlBar::CloseByButton() {
    closedByPerson_ = true;
    hide();
    // Hiding a bar that is already hidden sends no hide event, so the flag is cleared here too;
    // left set, it would make a later hide by the program run the hook.
    closedByPerson_ = false;
}

void CSizingControlBar::OnBarHidden(bool) {}

void CSizingControlBar::closeEvent(QCloseEvent* event) {
    // The floating window's close box closes the bar; the hide follows the accepted event.
    QDockWidget::closeEvent(event);
    // An ignored close, or one of a bar already hidden, is followed by no hide, so the flag must
    // stay false then.
    closedByPerson_ = event->isAccepted() && !isHidden();
}

void CSizingControlBar::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    // Only a hide of the bar itself counts, not one of the frame it sits in.
    if (!isHidden() || !closedByPerson_) return;
    // Cleared before the hook, so that a hide caused by the hook itself does not run it again.
    closedByPerson_ = false;
    OnBarHidden(isFloating());
}

void CSizingControlBar::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    const SIZE now{width(), height()};
    if (isFloating()) {
        sizeFloat = now;
        return;
    }
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    if (frame == nullptr) return;
    const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
    if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
        sizeHorz = now;
    else if (area != Qt::NoDockWidgetArea)
        sizeVert = now;
}

void CSizingControlBar::FollowPlace(bool floating) {
    // A floating bar shows the title and close box of its own window, a docked one the strip.
    if (floating) {
        setTitleBarWidget(nullptr);
        // Qt does not delete a title bar widget that is replaced, so the bar must. Deletion is
        // deferred because the change may have begun in one of the strip's own event handlers.
        if (caption_ != nullptr) caption_->deleteLater();
        caption_ = nullptr;
        // SetSizes does not enforce the minimum, so it is applied here as well.
        resize(std::max(sizeFloat.cx, kMinFloat.cx), std::max(sizeFloat.cy, kMinFloat.cy));
    } else if (caption_ == nullptr) {
        caption_ = new CBarCaption(this);
        setTitleBarWidget(caption_);
    }
}
