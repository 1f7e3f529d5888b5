#pragma once
// The frame's menu bar with the two menu functions engineering mode uses: finding a popup by its
// text, and inserting or removing a popup made from one of the program's menus by that text.
#include <QMenuBar>
#include <functional>

class QMenu;

class CFrameMenuBar : public QMenuBar {
public:
    // Makes the popup of menu `resource` under `text`, owned by `parent`.
    using PopupLoader = std::function<QMenu*(int resource, const QString& text, QWidget* parent)>;

    explicit CFrameMenuBar(QWidget* parent = nullptr) : QMenuBar(parent) {}
    void SetPopupLoader(PopupLoader loader) { loader_ = std::move(loader); }

    // The position of the first item whose text is `text`; -1 when none.
    int FindItemByText(const QString& text) const;
    // remove: takes the popup named `text` away. Otherwise, when `resource` is nonzero and no
    // item has that text yet, inserts menu `resource` as a popup named `text` at `position`
    // (at the end when past it). 1 when the menu changed, else 0.
    int ModifyPopupByText(const QString& text, bool remove, int resource, int position);

private:
    PopupLoader loader_;
};
