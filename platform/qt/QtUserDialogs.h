#pragma once
// The user-dialogs seam as the person at the screen sees it: Qt message boxes and file dialogs,
// and the value prompt run modally.
#include "platform/qt/UserDialogs.h"

class QtUserDialogs : public UserDialogs {
public:
    int MessageBox(QWidget* owner, const QString& text, const QString& caption,
                   uint32_t type) override;
    int AskValue(CAskValueDlg& prompt) override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    QString ChooseFolder(QWidget* owner, const QString& caption, const QString& start) override;
    int RunModal(QDialog& dialog) override;
    void Beep() override;
    bool ChooseColor(QWidget* owner, uint32_t& color) override;
    bool ChooseFont(QWidget* owner, FontChoice& choice) override;
};
