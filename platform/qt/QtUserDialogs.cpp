/*
 * Carries out the user-dialogs calls with real Qt dialogs. MessageBox takes its buttons, default
 * and Esc result from the helpers for the type bits and translates the clicked button back into a
 * result code. Colours and fonts are converted on the way in and out, and a cancelled choice
 * leaves the caller's value untouched. The two file choosers differ in their modes and share Run,
 * which gives an empty string on cancel.
 */
#include "platform/qt/QtUserDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "platform/message_box_buttons.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/log_font.h"

namespace {

QMessageBox::Icon IconOf(uint32_t type) {
    // The icon is one value within the masked bits, not a set of flags, so it is compared as a
    // whole.
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Qt has no standard buttons for Try Again and Continue, so these are made from a text. The
// default case serves Continue and would also take any code not listed above.
QPushButton* AddButton(QMessageBox& box, int result) {
    switch (result) {
    case IDOK:
        return box.addButton(QMessageBox::Ok);
    case IDCANCEL:
        return box.addButton(QMessageBox::Cancel);
    case IDABORT:
        return box.addButton(QMessageBox::Abort);
    case IDRETRY:
        return box.addButton(QMessageBox::Retry);
    case IDIGNORE:
        return box.addButton(QMessageBox::Ignore);
    case IDYES:
        return box.addButton(QMessageBox::Yes);
    case IDNO:
        return box.addButton(QMessageBox::No);
    case IDTRYAGAIN:
        return box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole);
    default:
        return box.addButton(QStringLiteral("&Continue"), QMessageBox::AcceptRole);
    }
}

// A box without Cancel (Yes/No, Abort/Retry/Ignore) has to be answered with one of its buttons:
// Esc and closing the window do nothing, where Qt would otherwise pick No or Abort for them.
class AnswerRequired : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // Returning true keeps the event from the box, and ignoring it tells Qt that the
            // window stays open.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The filters must be set before one of them can be selected. An index outside the list, such as
// -1, selects none and leaves Qt's own choice.
QString Run(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setNameFilters(request.filters);
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters[request.filterIndex]);
    dialog.setDefaultSuffix(request.defaultExtension);
    QFileInfo proposed(request.path);
    // A file path is split: "/data/scan.txt" opens /data with scan.txt filled in. A directory is
    // left alone here, since the dialog was already constructed with it as its start.
    if (!request.path.isEmpty() && !proposed.isDir()) {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

}  // namespace

int QtUserDialogs::MessageBox(QWidget* owner, const QString& text, const QString& caption,
                              uint32_t type) {
    std::vector<int> results = MessageBoxButtons(type);
    // A type that yields no buttons gives 0 without showing a box.
    if (results.empty()) return 0;
    QMessageBox box(owner);
    // Only a null caption becomes "Error"; an empty one that is not null stays empty.
    box.setWindowTitle(caption.isNull() ? QStringLiteral("Error") : caption);
    // Keeps Qt from reading markup in a message that contains angle brackets.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(IconOf(type));
    // Remembers the code behind each button, as the box reports only which button was clicked.
    std::map<QAbstractButton*, int> resultOf;
    int defaultResult = MessageBoxDefault(type);
    int escapeResult = MessageBoxEscape(type);
    for (int result : results) {
        QPushButton* button = AddButton(box, result);
        resultOf[button] = result;
        if (result == defaultResult) box.setDefaultButton(button);
        if (result == escapeResult) box.setEscapeButton(button);
    }
    AnswerRequired answerRequired;
    // An escape result of 0 means that no button stands for Esc. The window then loses its close
    // button, and the filter, which lives until after exec, blocks the remaining ways out.
    if (!escapeResult) {
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        box.installEventFilter(&answerRequired);
    }
    box.exec();
    auto found = resultOf.find(box.clickedButton());
    // If no known button was clicked, the answer is the escape result.
    return found != resultOf.end() ? found->second : escapeResult;
}

int QtUserDialogs::AskValue(CAskValueDlg& prompt) { return prompt.RunOnScreen(); }

int QtUserDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

void QtUserDialogs::Beep() { QApplication::beep(); }

bool QtUserDialogs::ChooseColor(QWidget* owner, uint32_t& color) {
    // Red is in the lowest byte, then green, then blue: 0xFF8040 is red 0x40, green 0x80, blue
    // 0xFF. Bits above these 24 are ignored, and come back as 0 after a choice.
    const QColor start(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, owner);
    if (!chosen.isValid()) return false;
    color = static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
            static_cast<uint32_t>(chosen.blue()) << 16;
    return true;
}

bool QtUserDialogs::ChooseFont(QWidget* owner, FontChoice& choice) {
    // Qt's chooser has no colour; the text colour stays what it was.
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, FontFromLogFont(&choice.font), owner, QString(),
                             QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
    // getFont returns a font even on cancel, so only `ok` tells whether to store it.
    if (!ok) return false;
    choice.font = LogFontFromFont(chosen);
    return true;
}

QString QtUserDialogs::ChooseOpenFile(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner, request.caption, request.path);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return Run(dialog, request);
}

QString QtUserDialogs::ChooseSaveFile(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner, request.caption, request.path);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the negation: with `overwritePrompt` set, Qt asks
    // before an existing file is chosen.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    return Run(dialog, request);
}

QString QtUserDialogs::ChooseFolder(QWidget* owner, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(owner, caption, start);
}
