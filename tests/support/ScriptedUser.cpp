/*
 * Plays back queued answers in place of real boxes, prompts and choosers. The Answer methods
 * append to answers_; a display method packs what it would have shown into a Shown and hands it to
 * Take, which records it and pops the front answer if the kind matches. The display method turns
 * that answer into its return value and out parameters, or reports nothing chosen when there is
 * none. Answers must therefore be queued in the order the boxes will appear.
 */
#include "tests/support/ScriptedUser.h"

#include <QDialog>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

#include "platform/message_box_buttons.h"
#include "platform/qt/CAskValueDlg.h"

namespace {

const char* NameOf(ScriptedUser::Kind kind) {
    switch (kind) {
    case ScriptedUser::Kind::MessageBox:
        return "message box";
    case ScriptedUser::Kind::ValuePrompt:
        return "value prompt";
    case ScriptedUser::Kind::OpenFile:
        return "open-file chooser";
    case ScriptedUser::Kind::SaveFile:
        return "save-file chooser";
    case ScriptedUser::Kind::Dialog:
        return "dialog";
    case ScriptedUser::Kind::Color:
        return "colour chooser";
    case ScriptedUser::Kind::Font:
        return "font chooser";
    // Folder lands here; a new kind without its own case would be reported under this name too.
    default:
        return "folder chooser";
    }
}

}  // namespace

ScriptedUser::ScriptedUser() : scope_(*this) {}

ScriptedUser::~ScriptedUser() {
    for (const Answer& answer : answers_)
        qCritical("scripted user: a %s was expected but never shown", NameOf(answer.kind));
}

ScriptedUser& ScriptedUser::AnswerMessageBox(int result) {
    answers_.push_back({Kind::MessageBox, result, {}, {}, {}, {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerPrompt(const PromptAnswer& answer) {
    answers_.push_back({Kind::ValuePrompt, answer.result, answer, {}, {}, {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerOpenFile(const QString& path) {
    answers_.push_back({Kind::OpenFile, 0, {}, path, {}, {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerSaveFile(const QString& path) {
    answers_.push_back({Kind::SaveFile, 0, {}, path, {}, {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerFolder(const QString& path) {
    answers_.push_back({Kind::Folder, 0, {}, path, {}, {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerDialog(DialogAction action) {
    answers_.push_back({Kind::Dialog, 0, {}, {}, std::move(action), {}, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerColor(std::optional<uint32_t> color) {
    answers_.push_back({Kind::Color, 0, {}, {}, {}, color, {}});
    return *this;
}

ScriptedUser& ScriptedUser::AnswerFont(std::optional<FontChoice> choice) {
    answers_.push_back({Kind::Font, 0, {}, {}, {}, {}, choice});
    return *this;
}

// A mismatch leaves the queue as it was: with an open-file answer in front of a message box
// answer, a message box is recorded and reported but gets nothing, and both answers stay for later
// boxes.
std::optional<ScriptedUser::Answer> ScriptedUser::Take(const Shown& shown) {
    shown_.push_back(shown);
    if (answers_.empty() || answers_.front().kind != shown.kind) {
        qCritical("scripted user: unexpected %s \"%s\": \"%s\"", NameOf(shown.kind),
                  qUtf8Printable(shown.caption), qUtf8Printable(shown.text));
        return std::nullopt;
    }
    // Copied before pop_front, which destroys the element that front refers to.
    Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

int ScriptedUser::MessageBox(QWidget*, const QString& text, const QString& caption, uint32_t type) {
    std::optional<Answer> answer = Take({Kind::MessageBox, caption, text, type, {}, {}});
    if (!answer) return 0;
    std::vector<int> buttons = MessageBoxButtons(type);
    // The answer is already popped here, so one that names no button of this box is used up, not
    // kept for the next.
    if (std::find(buttons.begin(), buttons.end(), answer->result) == buttons.end()) {
        qCritical("scripted user: the message box \"%s\" has no button for the answer %d",
                  qUtf8Printable(caption), answer->result);
        return 0;
    }
    return answer->result;
}

int ScriptedUser::AskValue(CAskValueDlg& prompt) {
    QStringList labels;
    // Labels of hidden rows are skipped: with only rows 1 and 3 shown, details holds two labels
    // and row 3's is at index 1.
    for (int row = 0; row < 4; ++row)
        if (prompt.valueShown[row]) labels << prompt.labelText[row];
    std::optional<Answer> answer =
        Take({Kind::ValuePrompt, prompt.Caption(), prompt.messageText, 0, labels, {}});
    if (!answer) return IDCANCEL;
    // Any result but IDOK counts as Cancel, and the prompt's fields stay untouched.
    if (answer->result != IDOK) return IDCANCEL;
    int32_t* states[4] = {&prompt.checkState1, &prompt.checkState2, &prompt.checkState3,
                          &prompt.checkState4};
    for (int i = 0; i < 4; ++i) {
        const PromptAnswer& typed = answer->prompt;
        if (typed.values[i] && !prompt.valueShown[i])
            qCritical("scripted user: value row %d of \"%s\" is not shown", i + 1,
                      qUtf8Printable(prompt.Caption()));
        if (typed.checks[i] && !prompt.checkShown[i])
            qCritical("scripted user: option %d of \"%s\" is not shown", i + 1,
                      qUtf8Printable(prompt.Caption()));
        if (typed.values[i]) prompt.valueText[i] = *typed.values[i];
        // An unset check keeps the prompt's state, while one set to false writes 0.
        if (typed.checks[i]) *states[i] = *typed.checks[i] ? 1 : 0;
    }
    return IDOK;
}

QString ScriptedUser::ChooseFile(Kind kind, const FileDialogRequest& request) {
    std::optional<Answer> answer =
        Take({kind, request.caption, request.path, 0, request.filters, {}});
    // An empty path stands for both Cancel and an unexpected chooser; only the latter was reported
    // by Take.
    return answer ? answer->path : QString();
}

QString ScriptedUser::ChooseOpenFile(const FileDialogRequest& request) {
    return ChooseFile(Kind::OpenFile, request);
}

QString ScriptedUser::ChooseSaveFile(const FileDialogRequest& request) {
    return ChooseFile(Kind::SaveFile, request);
}

QString ScriptedUser::ChooseFolder(QWidget*, const QString& caption, const QString& start) {
    std::optional<Answer> answer = Take({Kind::Folder, caption, start, 0, {}, {}});
    return answer ? answer->path : QString();
}

int ScriptedUser::RunModal(QDialog& dialog) {
    std::optional<Answer> answer =
        Take({Kind::Dialog, dialog.windowTitle(), dialog.objectName(), 0, {}, {}});
    if (!answer) return QDialog::Rejected;
    // The dialog is on the screen while the person works in it, as it would be under exec().
    dialog.show();
    // The answer has left the queue by now, so boxes opened by the action take the answers that
    // follow it. The action must not be empty, since calling an empty std::function throws.
    const int result = answer->action(dialog);
    dialog.hide();
    return result;
}

bool ScriptedUser::ChooseColor(QWidget*, uint32_t& color) {
    std::optional<Answer> answer = Take({Kind::Color, {}, {}, color, {}, {}});
    // The outer optional is empty for an unexpected chooser, the inner one for a scripted Cancel.
    // Either way the caller's colour is unchanged.
    if (!answer || !answer->color) return false;
    color = *answer->color;
    return true;
}

bool ScriptedUser::ChooseFont(QWidget*, FontChoice& choice) {
    // strnlen stops at 32 characters, so a face name that fills them without a terminator is not
    // read past.
    const QString face = QString::fromLatin1(choice.font.lfFaceName,
                                             static_cast<int>(strnlen(choice.font.lfFaceName, 32)));
    std::optional<Answer> answer = Take({Kind::Font, {}, face, choice.color, {}, choice.font});
    if (!answer || !answer->font) return false;
    choice = *answer->font;
    return true;
}
