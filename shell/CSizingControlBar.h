#pragma once
// A docking bar of the main frame: one panel filling it, three remembered sizes (docked at the
// top or bottom, docked left or right, floating) kept under "<prefix>-SCBar-<id>", a drawn
// title strip while docked, and a hook that runs after the bar was hidden by its own close
// button or, while floating, by anything.
#include <QDockWidget>

#include "platform/win_types.h"

class CBarCaption;

class CSizingControlBar : public QDockWidget {
public:
    static constexpr SIZE kMinHorz{33, 32};
    static constexpr SIZE kMinVert{33, 32};
    static constexpr SIZE kMinFloat{37, 32};

    CSizingControlBar(const QString& title, int id, QWidget* panel);
    ~CSizingControlBar() override;

    int BarId() const { return id_; }
    bool IsFloating() const { return isFloating(); }
    // Sets all three sizes (the float-only bars' table sizes).
    void SetSizes(SIZE size);
    // Reads the six sizes, each raised to its minimum; writes them.
    void LoadSizes(const char* prefix);
    void SaveSizes(const char* prefix) const;

    // Hides the bar as its close button does: the hook runs.
    void CloseByButton();

    SIZE sizeHorz{200, 200};
    SIZE sizeVert{200, 200};
    SIZE sizeFloat{200, 200};

protected:
    // After the bar was hidden by its close button, or while floating by any hide.
    virtual void OnBarHidden(bool floating);

    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowPlace(bool floating);

    int id_;
    bool closedByButton_ = false;
    CBarCaption* caption_ = nullptr;
};
