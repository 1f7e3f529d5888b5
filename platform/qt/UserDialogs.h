#pragma once
// Every place where Tarvel stops and asks a person goes through this seam: message boxes, the
// value prompt, file and folder choosers. Production asks through Qt (QtUserDialogs); tests
// install a ScriptedUser that answers from a queue and records what it was shown.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/dialog_codes.h"
#include "platform/win_types.h"

class CAskValueDlg;
class QDialog;
class QWidget;

// What a file chooser shows and what it accepts.
struct FileDialogRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString path;                  // proposed file name, or the folder to start in
    QStringList filters;           // "log Files (*.log)", in order
    int filterIndex = 0;           // the filter selected at the start (0 is the first)
    QString defaultExtension;      // added to a name typed without one ("log")
    bool mustExist = false;        // open: only an existing file is accepted
    bool overwritePrompt = false;  // save: asks before replacing an existing file
};

// The font chooser's start and, after OK, what the person chose; colours are 0x00BBGGRR.
struct FontChoice {
    LOGFONT font{};
    uint32_t color = 0;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // The message box: type is a button set with MB_ICON... and MB_DEFBUTTON... flags; the
    // result is the ID... of the button pressed, 0 when no box could be shown.
    virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                           uint32_t type) = 0;
    // Runs the value prompt modally: IDOK with the prompt's members holding what the person
    // left in it, or IDCANCEL with its members unchanged.
    virtual int AskValue(CAskValueDlg& prompt) = 0;
    // The chosen path, empty when the person cancelled.
    virtual QString ChooseOpenFile(const FileDialogRequest& request) = 0;
    virtual QString ChooseSaveFile(const FileDialogRequest& request) = 0;
    virtual QString ChooseFolder(QWidget* owner, const QString& caption, const QString& start) = 0;
    // Runs one of Tarvel's own dialogs modally and returns its result code (QDialog::Accepted,
    // QDialog::Rejected or what the dialog's done() was given).
    virtual int RunModal(QDialog& dialog) = 0;
    // The short warning sound of a refused input.
    virtual void Beep() = 0;
    // The colour chooser, fully open, starting from `color` (0x00BBGGRR); true with the chosen
    // colour in it, false (unchanged) when the person cancelled.
    virtual bool ChooseColor(QWidget* owner, uint32_t& color) = 0;
    // The font chooser over screen fonts with effects, sizes 8 to 20 points, no script choice,
    // starting from `choice`; true with the chosen font and colour in it.
    virtual bool ChooseFont(QWidget* owner, FontChoice& choice) = 0;
};

// The seam in use: the innermost UserDialogsScope's, else the Qt dialogs.
UserDialogs& CurrentUser();

// Puts a seam in use for its lifetime; scopes nest.
class UserDialogsScope {
public:
    explicit UserDialogsScope(UserDialogs& user);
    ~UserDialogsScope();
    UserDialogsScope(const UserDialogsScope&) = delete;
    UserDialogsScope& operator=(const UserDialogsScope&) = delete;

private:
    UserDialogs* previous_;
};

// Shorthands through the seam in use.
inline int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t type) {
    return CurrentUser().MessageBox(owner, text, caption, type);
}
inline QString ChooseOpenFile(const FileDialogRequest& request) {
    return CurrentUser().ChooseOpenFile(request);
}
inline QString ChooseSaveFile(const FileDialogRequest& request) {
    return CurrentUser().ChooseSaveFile(request);
}
inline QString ChooseFolder(QWidget* owner, const QString& caption, const QString& start) {
    return CurrentUser().ChooseFolder(owner, caption, start);
}
inline int RunModal(QDialog& dialog) { return CurrentUser().RunModal(dialog); }
inline void Beep() { CurrentUser().Beep(); }
inline bool ChooseColor(QWidget* owner, uint32_t& color) {
    return CurrentUser().ChooseColor(owner, color);
}
inline bool ChooseFont(QWidget* owner, FontChoice& choice) {
    return CurrentUser().ChooseFont(owner, choice);
}
