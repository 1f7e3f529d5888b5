/*
 * Derives a message box's buttons, default and Esc result from its type bits. MessageBoxButtons
 * holds the only table, and the other two functions search its list, so a change to a set reaches
 * them as well.
 */
#include "platform/message_box_buttons.h"

#include <algorithm>

#include "platform/dialog_codes.h"

std::vector<int> MessageBoxButtons(uint32_t type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return {IDOK};
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default:
        return {};
    }
}

int MessageBoxDefault(uint32_t type) {
    std::vector<int> buttons = MessageBoxButtons(type);
    if (buttons.empty()) return 0;
    // MB_DEFBUTTON2 is 0x100 and becomes index 1, IDNO for MB_YESNO; MB_DEFBUTTON3 becomes 2, past
    // that set's end, and falls back to IDYES.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscape(uint32_t type) {
    std::vector<int> buttons = MessageBoxButtons(type);
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) return IDCANCEL;
    if (buttons.size() == 1 && buttons.front() == IDOK) return IDOK;
    return 0;
}
