#pragma once
// The one generic input prompt: a message, up to four values each with a label, and up to four
// options. The caller fills the members, runs DoModal and, after IDOK, reads the values (as
// texts, unchecked: only the caller knows what they mean) and the option states back. After
// IDCANCEL the members are as the caller left them.
//
// Rows and options are shown from the first on (row 2 only with row 1, and so on); the dialog
// closes up the space of the rows and options that are not shown.
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CAskValueDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 132 };

    explicit CAskValueDlg(QWidget* parent = nullptr);

    // Asks the person through the user-dialogs seam: IDOK or IDCANCEL.
    int DoModal();
    // Shows the prompt on the screen and waits for OK or Cancel; what the Qt seam runs.
    int RunOnScreen();
    // The window title the prompt shows: `titleText` when longer than one character.
    QString Caption() const;

    int32_t hideCancel = 0;
    int32_t checkShown[4] = {};
    QString checkText[4];
    int32_t checksExclusive = 0;  // options 1 and 2 clear each other
    int32_t valueShown[4] = {};
    QLineEdit* rowEdits[8] = {};  // labels 1016..1019, then values 1020, 1021, 1022, 1024
    QString labelText[4];
    QPlainTextEdit* messageEdit = nullptr;  // 1015
    QString messageText;
    QString titleText;
    QString valueText[4];
    // The control focused at the start: 1 value 1 (nothing selected), 2..4 that value (its text
    // selected), 11..14 that option; anything else none.
    int32_t focusItem = 0;
    QCheckBox* checkButton1 = nullptr;  // 167
    QCheckBox* checkButton2 = nullptr;  // 168
    QCheckBox* checkButton3 = nullptr;  // 169
    QCheckBox* checkButton4 = nullptr;  // 170
    int32_t checkState1 = 0;
    int32_t checkState2 = 0;
    int32_t checkState3 = 0;
    int32_t checkState4 = 0;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // Puts every control back where and as the template has it, so each run starts afresh.
    void RestoreTemplate();
    void OnInitDialog();
    void DoDataExchange(bool saveAndValidate);
    // The template was made for a narrower font: a label or option wider than its control
    // widens the prompt, and the message wraps at its words and grows downwards.
    void FitTexts();
    // Closes up the space of the rows and options not shown: R leading rows, K leading options.
    void LayOut(int rows, int options);
    // Puts the window's bottom edge 40 pixels below OK, counted from the window's top edge; the
    // window frame is known only once the window is shown.
    void FitHeightToOk();
    void SetFocusItem();
    void OnCheck1Clicked(bool checked);
    void OnCheck2Clicked(bool checked);

    QCheckBox* checkButtons_[4] = {};
    int32_t* checkStates_[4] = {};
    QLabel* newValueLabels_[4] = {};
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    bool laidOut_ = false;
};
