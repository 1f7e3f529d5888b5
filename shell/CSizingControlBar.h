#pragma once
// A docking bar of the main frame: one panel filling it, three remembered sizes (docked at the
// top or bottom, docked left or right, floating) kept under "<prefix>-SCBar-<id>", a drawn
// title strip while docked, and a hook that runs after a person closed the bar: its close button
// (docked or floating), the command that toggles it, the frame's close. Other hides (a panel put
// away by the program) do not run it.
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
    // A bar that never docks: whatever docks it (a double-click of its title, a saved layout)
    // floats it again.
    void SetFloatOnly() { floatOnly_ = true; }
    bool FloatOnly() const { return floatOnly_; }
    // Sets all three sizes (the float-only bars' table sizes).
    void SetSizes(SIZE size);
    // Reads the six sizes, each raised to its minimum; writes them.
    void LoadSizes(const char* prefix);
    void SaveSizes(const char* prefix) const;

    // Hides the bar as a person's close does (its close button, its command, the frame's
    // close): the hook runs.
    void CloseByButton();

    SIZE sizeHorz{200, 200};
    SIZE sizeVert{200, 200};
    SIZE sizeFloat{200, 200};

protected:
    // After a person closed the bar.
    virtual void OnBarHidden(bool floating);

    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowPlace(bool floating);

    int id_;
    bool floatOnly_ = false;
    bool closedByPerson_ = false;  // the next hide of the bar runs the hook
    CBarCaption* caption_ = nullptr;
};
