#pragma once
// The person at the screen, scripted for tests. Installed for its lifetime, it answers every
// box, prompt and chooser from a queue in order and records what each one showed. A box the
// script did not expect (queue empty, another kind of box next, an answer that is not one of
// the box's buttons) and an answer left unused at the end are reported as Qt critical messages,
// which the test main turns into test failures.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/UserDialogs.h"

class ScriptedUser : public UserDialogs {
public:
    enum class Kind { MessageBox, ValuePrompt, OpenFile, SaveFile, Folder, Dialog, Color, Font };

    // What one box showed: its caption and main text (message box and prompt text, proposed
    // path of a chooser, a dialog's object name), the message box type, and the prompt's labels
    // or the chooser's filters; the colour and font choosers' starting colour in type, and the
    // font chooser's starting font with its face name as the text.
    struct Shown {
        Kind kind = Kind::MessageBox;
        QString caption;
        QString text;
        uint32_t type = 0;
        QStringList details;
        LOGFONT font{};
    };

    // The answer to a value prompt: IDOK or IDCANCEL, and after IDOK what the person typed into
    // value rows 1 to 4 and left in options 1 to 4 (unset: left as the prompt showed it).
    struct PromptAnswer {
        int result = IDOK;
        std::array<std::optional<QString>, 4> values;
        std::array<std::optional<bool>, 4> checks;
    };

    ScriptedUser();
    ~ScriptedUser() override;

    ScriptedUser& AnswerMessageBox(int result);
    ScriptedUser& AnswerPrompt(const PromptAnswer& answer);
    ScriptedUser& AnswerOpenFile(const QString& path);  // empty: Cancel
    ScriptedUser& AnswerSaveFile(const QString& path);
    ScriptedUser& AnswerFolder(const QString& path);
    // What the person does in the next modal dialog: the action works on the real dialog (fills
    // its controls, clicks) and returns the dialog's result code.
    using DialogAction = std::function<int(QDialog&)>;
    ScriptedUser& AnswerDialog(DialogAction action);
    // The colour or font the person picks; nothing: Cancel.
    ScriptedUser& AnswerColor(std::optional<uint32_t> color);
    ScriptedUser& AnswerFont(std::optional<FontChoice> choice);

    const std::vector<Shown>& shown() const { return shown_; }
    size_t pending() const { return answers_.size(); }
    int beeps() const { return beeps_; }

    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   uint32_t type) override;
    int AskValue(CAskValueDlg& prompt) override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& caption, const QString& start) override;
    int RunModal(QDialog& dialog) override;
    void Beep() override { ++beeps_; }
    bool ChooseColor(QWidget* owner, uint32_t& color) override;
    bool ChooseFont(QWidget* owner, FontChoice& choice) override;

private:
    struct Answer {
        Kind kind = Kind::MessageBox;
        int result = 0;
        PromptAnswer prompt;
        QString path;
        DialogAction action;
        std::optional<uint32_t> color;
        std::optional<FontChoice> font;
    };
    // Records what was shown and takes the next answer when it is of the same kind.
    std::optional<Answer> Take(const Shown& shown);
    QString ChooseFile(Kind kind, const FileDialogRequest& request);

    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
    int beeps_ = 0;
    UserDialogsScope scope_;
};
