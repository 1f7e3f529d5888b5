/*
 * Runs a two-value prompt again and again until ValidContrast takes the pair or the person
 * cancels. The same prompt object serves each round, and the caller's numbers are replaced only
 * after a valid pair, so a cancel leaves them untouched.
 */
#include "registration2d/DisplayContrastPrompt.h"

#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "registration2d/engine/RegManualAlign.h"

bool AskDisplayContrast(QWidget* parent, int& low, int& high) {
    CAskValueDlg prompt(parent);
    prompt.titleText = QStringLiteral("Adjust manually the display contrast");
    prompt.messageText = QStringLiteral("Contrast is defined by [low, high] (value: 0...255)");
    prompt.valueShown[0] = prompt.valueShown[1] = 1;
    prompt.labelText[0] = QStringLiteral("Low limit(%d)");
    prompt.labelText[1] = QStringLiteral("High limit(%d)");
    prompt.valueText[0] = QString::number(low);
    prompt.valueText[1] = QString::number(high);
    int typedLow = 0, typedHigh = 0;
    do {
        if (prompt.DoModal() != IDOK) return false;
        // The cast drops any fraction before the check: 12.7 is tested as 12.
        typedLow = int(StrToDoubleC(prompt.valueText[0].toStdString().c_str()));
        typedHigh = int(StrToDoubleC(prompt.valueText[1].toStdString().c_str()));
    } while (!ValidContrast(typedLow, typedHigh));
    low = typedLow;
    high = typedHigh;
    return true;
}
