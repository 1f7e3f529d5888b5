#pragma once
// A light tooltip that follows the mouse over an owner window and hides itself when the mouse
// leaves the owner. Every live tooltip is in one process-wide list; while the list is not empty
// one application event filter watches the owners' Leave events.
#include <QColor>
#include <QFont>
#include <QSize>
#include <memory>
#include <string>

class QWidget;

class CTrackTooltip {
public:
    CTrackTooltip();
    virtual ~CTrackTooltip();
    CTrackTooltip(const CTrackTooltip&) = delete;
    CTrackTooltip& operator=(const CTrackTooltip&) = delete;

    // Makes the tooltip window (a new one replaces an old one) for `owner`; whether it exists.
    bool Create(QWidget* owner);
    void SetBkColor(const QColor& colour) { crBack = colour; }
    // Shows the text below the cursor, or hides the tooltip for an empty text; nothing while
    // inactive.
    void SetText(const std::string& text);
    void Hide();

    QWidget* Window() const { return pWnd.get(); }
    const char* Text() const { return szText; }
    // The filter is installed while any tooltip lives.
    static bool FilterInstalled();

    QWidget* pOwner = nullptr;
    int32_t bActive = 0;  // the owner turns it on while the tooltip may show
    int32_t bRoundCorners = 0;
    QColor crBack;
    QColor crText;

private:
    void Detach();

    std::unique_ptr<QWidget> pWnd;
    char szText[512] = {};
    QFont font;
    QSize szVirtualScreen;
    QSize szCursor{32, 32};
};
