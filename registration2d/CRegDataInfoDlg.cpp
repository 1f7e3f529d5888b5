/*
 * Shows what is known about a reference and target pair in a four-column list and lets the user
 * correct their pixel sizes. The constructor builds the controls, takes the current sizes from the
 * pair and fills the list. Modify prompts with those sizes, repeats until the input is valid and
 * applies it to the pair; 3D data needs a further confirmation. A successful change closes the
 * dialog as accepted, so the list is not filled again, while Close rejects.
 */
#include "registration2d/CRegDataInfoDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 173 in dialog units.
constexpr int kWidth = 349, kHeight = 192;
// Left, top, width and height. The list ends at 7 + 335 = 342, which leaves the same margin of 7
// at the right of the 349 units.
constexpr DialogPlace kList{7, 7, 335, 138};
constexpr DialogPlace kNote{7, 150, 335, 10};
constexpr DialogPlace kModify{7, 171, 60, 14}, kClose{282, 171, 60, 14};

// Stands in the prompt where the size of a side without data would be.
const char* const kNotLoadedValue = "--Not loaded--";

}  // namespace

// The controls must be built first, because FillList writes into the list and the note. The two
// sizes are kept as the presets for the prompt.
CRegDataInfoDlg::CRegDataInfoDlg(RegDataInfoPair& pair, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      pair_(pair) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Data information"));
    BuildControls();
    fReferencePixelSize = CurrentReferencePixelSize(pair_);
    fTargetPixelSize = CurrentTargetPixelSize(pair_);
    FillList();
}

void CRegDataInfoDlg::BuildControls() {
    // Dialog units are converted with the dialog's font, so the whole layout scales with it.
    const DialogUnits du(font());
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("1165"));
    list->setGeometry(du.Rect(kList));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Loaded     "),
                           QStringLiteral("Target     "), QStringLiteral("Reference  ")});
    list->setColumnWidth(0, 120);
    for (int c = 1; c < 4; ++c) list->setColumnWidth(c, 140);
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("1168"));
    note->setGeometry(du.Rect(kNote));
    modifyButton = new QPushButton(QStringLiteral("Modify..."), this);
    modifyButton->setObjectName(QStringLiteral("1083"));
    // Neither button is an auto-default one, so pressing Enter in the dialog does not trigger
    // Modify or Close.
    modifyButton->setAutoDefault(false);
    modifyButton->setGeometry(du.Rect(kModify));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("2"));
    close->setAutoDefault(false);
    close->setGeometry(du.Rect(kClose));
    connect(modifyButton, &QPushButton::clicked, this, &CRegDataInfoDlg::OnModify);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Clearing deletes the old items, and each new one is appended to and owned by the list given as
// its parent.
void CRegDataInfoDlg::FillList() {
    list->clear();
    for (const auto& row : DataInfoRows(pair_)) {
        auto* item = new QTreeWidgetItem(list);
        for (int c = 0; c < 4; ++c) item->setText(c, QString::fromStdString(row[size_t(c)]));
    }
    // Columns narrower than their texts (a suffix "(orig: ...)") widen to show them.
    for (int c = 1; c < 4; ++c) {
        // Fitting to the contents can also shrink a column, so the former width is kept as the
        // minimum: a fit of 90 goes back to 140, while 200 stays.
        const int templateWidth = list->columnWidth(c);
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, std::max(templateWidth, list->columnWidth(c)));
    }
    note->setText(QString::fromStdString(DataInfoNote(pair_)));
}

// Prepares texts and presets only, without changing the pair. For 3D data the caution appears when
// at least one side is in state 2; otherwise the message keeps its default.
void CRegDataInfoDlg::FillPrompt(CAskValueDlg& prompt) const {
    const int referenceState = ReferenceState(pair_), targetState = TargetState(pair_);
    prompt.titleText =
        QStringLiteral("Assign correct pixel size (no modification in original datasets)");
    if (!pair_.b3D)
        prompt.messageText = QStringLiteral("Images will be reloaded after pixel size modification.");
    else if (referenceState == 2 || targetState == 2)
        prompt.messageText =
            QStringLiteral("Caution!!! Datasets have to be reloaded after modification!");
    prompt.valueShown[0] = prompt.valueShown[1] = 1;
    prompt.labelText[0] = QStringLiteral("New pixel size in reference image (in micron)");
    prompt.labelText[1] = QStringLiteral("New pixel size in target image (in micron)");
    // State 0 means not loaded. Other states show the size with six decimals, 1.5 as "1.500000".
    auto preset = [](int state, float size) {
        return state == 0 ? QString::fromUtf8(kNotLoadedValue)
                          : QString::fromStdString(FormatC("%.6f", size));
    };
    prompt.valueText[0] = preset(referenceState, fReferencePixelSize);
    prompt.valueText[1] = preset(targetState, fTargetPixelSize);
}

// Nothing is written to the sizes before the input is valid and, for 3D data, confirmed. One
// loaded side is enough to go on.
void CRegDataInfoDlg::OnModify() {
    const int referenceState = ReferenceState(pair_), targetState = TargetState(pair_);
    if (referenceState == 0 && targetState == 0) {
        MessageBox(this,
                   pair_.b3D ? QStringLiteral("No dataset is loaded. \nNothing to modify.")
                             : QStringLiteral("No image is loaded. \nNothing to modify."),
                   QStringLiteral("Info"), MB_OK);
        return;
    }
    CAskValueDlg prompt(this);
    FillPrompt(prompt);
    float newReference = 0, newTarget = 0;
    // Asked again until every loaded side has a size of at least 0.001 µm.
    do {
        // The same prompt object is used for each round, so a refused input is still there to be
        // corrected.
        if (prompt.DoModal() != IDOK) return;
        newReference = float(StrToDoubleC(prompt.valueText[0].toStdString().c_str()));
        newTarget = float(StrToDoubleC(prompt.valueText[1].toStdString().c_str()));
    } while (!DataInfoSizesValid(pair_, newReference, newTarget));

    // For 2D images the prompt has already announced the reload, so the sizes are applied without
    // a further question.
    if (!pair_.b3D) {
        ApplyDataInfoSizes2D(pair_, newReference, newTarget);
        accept();
        return;
    }
    const std::string question = DataInfoConfirmation3D(pair_, newReference, newTarget);
    if (MessageBox(this, QString::fromStdString(question), QStringLiteral("Attention!"),
                   MB_OKCANCEL) != IDOK) {
        // Declining clears the modified flag and leaves the dialog open with the sizes as they
        // were.
        pair_.bModified = false;
        return;
    }
    ApplyDataInfoSizes3D(pair_, newReference, newTarget);
    accept();
}
