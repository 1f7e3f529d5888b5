/*
 * Checks how the type bits of a message box choose its buttons, the default result and the escape
 * result.
 */
#include <gtest/gtest.h>

#include "platform/dialog_codes.h"
#include "platform/message_box_buttons.h"

TEST(MessageBoxButtons, ButtonSetsDefaultsAndEscape) {
    struct Case {
        uint32_t type;
        std::vector<int> buttons;
        int defaultResult;
        int escapeResult;
    };
    // The escape result is IDCANCEL where the set has that button and IDOK where OK is the only
    // one; otherwise it is 0, as for MB_YESNO. Type 0x7 selects no button set, so its list is
    // empty and both results are 0.
    const Case cases[] = {
        {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0},
        // A default beyond the last button falls back to the first.
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, 0},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3,
         {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
         IDCONTINUE,
         IDCANCEL},
        {0x7, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxButtons(c.type), c.buttons);
        EXPECT_EQ(MessageBoxDefault(c.type), c.defaultResult);
        EXPECT_EQ(MessageBoxEscape(c.type), c.escapeResult);
    }
}
