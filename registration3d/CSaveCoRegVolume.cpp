/*
 * Runs the save dialog in three stages. The constructor builds the widgets and connections once,
 * OnInitDialog copies the public fields into them at each DoModal, and ReadControls copies the
 * widgets back into the fields when OK or Cancel is pressed. In between, the click handlers update
 * single fields and keep the check boxes consistent with each other and with the chosen
 * resolution. Those handlers decide which boxes can be ticked, but the final values come from the
 * widgets, so a new option needs a line in both OnInitDialog and ReadControls.
 */
#include "registration3d/CSaveCoRegVolume.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 177 in dialog units.
constexpr int kWidth = 253, kHeight = 292;
constexpr DialogPlace kOptionsGroup{7, 4, 239, 150};
constexpr DialogPlace kRegionLabel{15, 20, 100, 8};
// The height of 60 in the four combo box places is not used: BuildControls replaces it with the
// height the widget itself asks for.
constexpr DialogPlace kRegion{118, 18, 120, 60};
constexpr DialogPlace kResolutionLabel{15, 38, 100, 8};
constexpr DialogPlace kResolution{118, 36, 120, 60};
constexpr DialogPlace kRangeLabel{15, 56, 100, 8};
constexpr DialogPlace kRange{118, 54, 120, 60};
constexpr DialogPlace kFormatLabel{15, 74, 100, 8};
constexpr DialogPlace kFormat{118, 72, 120, 60};
constexpr DialogPlace kFolderLabel{15, 94, 100, 8};
constexpr DialogPlace kFolder{15, 104, 199, 12};
constexpr DialogPlace kBrowse{218, 104, 20, 12};
constexpr DialogPlace kImagesGroup{7, 158, 239, 72};
constexpr DialogPlace kTarget{15, 170, 100, 10};
constexpr DialogPlace kReference{15, 184, 100, 10};
constexpr DialogPlace kDiff{130, 170, 100, 10};
constexpr DialogPlace kMean{130, 184, 100, 10};
constexpr DialogPlace kSum{130, 198, 100, 10};
constexpr DialogPlace kResolutionNote{8, 122, 240, 28};
constexpr DialogPlace kNote{7, 234, 239, 34};
constexpr DialogPlace kOk{132, 272, 50, 14};
constexpr DialogPlace kCancel{192, 272, 50, 14};

// Stays hidden until OnResolutionChange finds that the chosen resolution rules out the reference
// and difference images.
constexpr char kResolutionNoteText[] =
    "* Save ref/diff option:  disabled  because of different resolution\n"
    "                                     and saving at original resolution is selected. ";
// The template's text, cut where the template cut it.
constexpr char kNoteText[] =
    "(1) Varying resolution: small discrepancy possible (loading/saving). \n"
    "      Especially when ref/tar images have different dimensions. \n"
    "(2) VOI:  touching/beyond boundary = extend  when saving.\n"
    "(3) Original range: if the input is 16-bit, it will be saved in";

// Returns the id of the button pressed, so callers that ask a question compare the result with
// IDOK.
int Attention(QWidget* owner, const char* text, uint32_t buttons) {
    return MessageBox(owner, QString::fromUtf8(text), QStringLiteral("Attention!"), buttons);
}

// A disabled box counts as unticked even if it still shows a tick, so a choice that is not
// available cannot reach the fields.
bool Ticked(const QCheckBox* box) { return box->isEnabled() && box->isChecked(); }

}  // namespace

CSaveCoRegVolume::CSaveCoRegVolume(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QString::number(IDD));
    BuildControls();
}

// Must run once per object, since a second call would add a second set of widgets and connections.
// Creation order matters too: it gives the default tab order, and later siblings are stacked above
// earlier ones.
void CSaveCoRegVolume::BuildControls() {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Save images after registration"));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    auto place = [&](QWidget* widget, int id, const DialogPlace& p) {
        // Object names carry the control's number as decimal text, such as "1055"; id 0 leaves a
        // widget unnamed.
        if (id != 0) widget->setObjectName(QString::number(id));
        widget->setGeometry(du.Rect(p));
    };
    // The group boxes are siblings of the controls they surround, not their parents, so they are
    // created first to lie beneath them.
    place(new QGroupBox(QStringLiteral("Options "), this), 0, kOptionsGroup);
    place(new QGroupBox(this), 0, kImagesGroup);
    auto combo = [&](const char* label, const DialogPlace& labelPlace, int id,
                     const DialogPlace& p) {
        place(new QLabel(QString::fromUtf8(label), this), 0, labelPlace);
        auto* box = new QComboBox(this);
        place(box, id, p);
        box->setGeometry(box->x(), box->y(), box->width(), box->sizeHint().height());
        return box;
    };
    // The region and resolution lists stay empty here because OnInitDialog refills them at each
    // opening. The range and format lists are fixed. In all four the item's index is the value
    // stored in the field, so reordering items changes what the fields mean.
    region_ = combo("Select region (2)", kRegionLabel, 1055, kRegion);
    resolution_ = combo("Save at resolution (1)", kResolutionLabel, 1054, kResolution);
    range_ = combo("Data dynamic range (3)", kRangeLabel, 1056, kRange);
    range_->addItems({QStringLiteral("As displayed"), QStringLiteral("Original")});
    format_ = combo("Output file format(2)", kFormatLabel, 1057, kFormat);
    format_->addItems({QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg")});
    place(new QLabel(QStringLiteral("Output folder "), this), 0, kFolderLabel);
    folder_ = new QLineEdit(this);
    place(folder_, 1183, kFolder);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    place(browse, 1083, kBrowse);
    auto check = [&](const char* text, int id, const DialogPlace& p) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        place(box, id, p);
        return box;
    };
    target_ = check("Target image", 1066, kTarget);
    reference_ = check("Reference image", 1064, kReference);
    diff_ = check("Diff image", 1065, kDiff);
    mean_ = check("Mean image", 1067, kMean);
    sum_ = check("Sum image", 1068, kSum);
    resolutionNote_ = new QLabel(QString::fromUtf8(kResolutionNoteText), this);
    place(resolutionNote_, 1184, kResolutionNote);
    resolutionNote_->hide();
    auto* note = new QLabel(QString::fromUtf8(kNoteText), this);
    place(note, 0, kNote);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    place(ok, IDOK, kOk);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel, IDCANCEL, kCancel);

    connect(ok, &QPushButton::clicked, this, &CSaveCoRegVolume::accept);
    connect(cancel, &QPushButton::clicked, this, &CSaveCoRegVolume::reject);
    connect(browse, &QPushButton::clicked, this, &CSaveCoRegVolume::OnBrowse);
    // The signals activated and clicked come from the user's actions only, not from
    // setCurrentIndex or setChecked. OnInitDialog and the handlers can therefore set widgets
    // without setting off these slots again.
    connect(resolution_, &QComboBox::activated, this, &CSaveCoRegVolume::OnResolutionChange);
    connect(range_, &QComboBox::activated, this, &CSaveCoRegVolume::OnRangeChange);
    connect(diff_, &QCheckBox::clicked, this, [this] { SelectCombined(1); });
    connect(sum_, &QCheckBox::clicked, this, [this] { SelectCombined(2); });
    connect(mean_, &QCheckBox::clicked, this, [this] { SelectCombined(3); });
}

// Refills the widgets before each showing, so an object used again starts from its current fields
// and not from leftover widget states.
int CSaveCoRegVolume::DoModal() {
    OnInitDialog();
    return RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Also normalises the fields: flags become 0 or 1, and an index outside its list selects the first
// item.
void CSaveCoRegVolume::OnInitDialog() {
    region_->clear();
    region_->addItems({QStringLiteral("No VOI (full volume) "), QStringLiteral("VOI")});
    region_->setCurrentIndex(iRegion == 1 ? 1 : 0);
    // The resolution is not remembered between openings; a reslice from disk has to be chosen anew
    // each time.
    iResolution = 0;
    resolution_->clear();
    // Without downsizing the list has one item, so index 1 cannot occur and ReadControls yields 0.
    if (bDownsized)
        resolution_->addItems({QStringLiteral("As loaded (downsized)"),
                               QStringLiteral("Original (reslice from disk!)")});
    else
        resolution_->addItem(QStringLiteral("As loaded (no resizing)"));
    resolution_->setCurrentIndex(0);
    range_->setCurrentIndex(iRange == 1 ? 1 : 0);
    format_->setCurrentIndex(iFormat >= 0 && iFormat <= 2 ? iFormat : 0);
    folder_->setText(QString::fromStdString(strFolder));
    target_->setChecked(bSaveTarget != 0);
    // Has to come before the next line, which tests for exactly 1. With bSaveReference 5 and
    // iCombined 3 both become 1; with bSaveReference 0 the difference is dropped as well.
    bSaveReference = bSaveReference > 0 ? 1 : 0;
    iCombined = iCombined > 0 && bSaveReference == 1 ? 1 : 0;
    reference_->setEnabled(true);
    reference_->setChecked(bSaveReference == 1);
    diff_->setEnabled(bCombinedAllowed != 0);
    diff_->setChecked(bCombinedAllowed != 0 && iCombined != 0);
    for (QCheckBox* box : {mean_, sum_}) {
        box->setEnabled(true);
        box->setChecked(false);
    }
    resolutionNote_->hide();
}

// Original resolution (1) needs equal pixel sizes on top of bCombinedAllowed. With
// bCombinedAllowed 1 and bSamePixelSize 0, choosing 1 unticks and disables both boxes and shows
// the note; going back to 0 enables them again but does not restore the ticks.
void CSaveCoRegVolume::OnResolutionChange(int selection) {
    iResolution = selection;
    const bool ok = selection == 1 ? bCombinedAllowed && bSamePixelSize : bCombinedAllowed != 0;
    if (!ok) {
        reference_->setChecked(false);
        diff_->setChecked(false);
    }
    reference_->setEnabled(ok);
    diff_->setEnabled(ok);
    resolutionNote_->setVisible(!ok);
}

void CSaveCoRegVolume::OnRangeChange(int selection) { iRange = selection > 1 ? 0 : selection; }

// Makes the three boxes exclusive while still letting all be off. The clicked box already has its
// new state here: clicking sum while diff is ticked gives iCombined 2 and unticks diff, and
// clicking sum again gives 0. The array order must match the kinds passed in the connections.
void CSaveCoRegVolume::SelectCombined(int kind) {
    QCheckBox* boxes[3] = {diff_, sum_, mean_};  // kinds 1, 2, 3
    if (!bCombinedAllowed) {
        for (QCheckBox* box : boxes) {
            box->setChecked(false);
            box->setEnabled(false);
        }
        iCombined = 0;
        return;
    }
    QCheckBox* clicked = boxes[kind - 1];
    iCombined = clicked->isChecked() ? kind : 0;
    if (clicked->isChecked())
        for (QCheckBox* box : boxes)
            if (box != clicked) box->setChecked(false);
}

// A cancelled chooser leaves the folder as it was. A chosen folder is stored with a closing slash,
// so "/data/out" becomes "/data/out/".
void CSaveCoRegVolume::OnBrowse() {
    const QString chosen =
        ChooseFolder(this, QStringLiteral("Select a directory"), QString::fromStdString(strFolder));
    if (chosen.isEmpty()) return;
    strFolder = chosen.toStdString();
    if (strFolder.back() != '/') strFolder += '/';
    folder_->setText(QString::fromStdString(strFolder));
}

// Overrides whatever the handlers stored. Only the difference box is read for iCombined, so a 2 or
// 3 set while the dialog was open ends as 0 or 1.
void CSaveCoRegVolume::ReadControls() {
    bSaveTarget = Ticked(target_) ? 1 : 0;
    bSaveReference = Ticked(reference_) ? 1 : 0;
    iCombined = bCombinedAllowed && Ticked(diff_) ? 1 : 0;
    strFolder = folder_->text().toStdString();
    iFormat = format_->currentIndex() > 2 || format_->currentIndex() < 0 ? 0 : format_->currentIndex();
    // An index of -1, meaning no selection, reads as 0 like the first item.
    auto pick = [](const QComboBox* box) {
        return box->currentIndex() == 1 ? 1 : 0;
    };
    iRange = pick(range_);
    iRegion = pick(region_);
    iResolution = pick(resolution_);
}

// Each early return leaves the dialog open with the fields already updated; only the last line
// closes it.
void CSaveCoRegVolume::accept() {
    ReadControls();
    if (!bSaveTarget && !bSaveReference && !iCombined) {
        Attention(this, "Please select first which file to save.", MB_OK);
        return;
    }
    if (iResolution == 1 && bDownsized && iCombined && (!bSaveTarget || !bSaveReference)) {
        if (Attention(this,
                      "To save difference image from original data, both target and reference "
                      "images need to be saved. \nCheck these options and continue?  ",
                      MB_OKCANCEL) != IDOK)
            return;
        // The fields were read above, so they are set here directly. The boxes are ticked too,
        // because the next question may keep the dialog open and a later ReadControls must find
        // the same choice.
        target_->setChecked(true);
        reference_->setChecked(true);
        bSaveTarget = bSaveReference = 1;
    }
    // The question appears only when the original range is chosen and bBoth16Bit is set. iFormat
    // keeps the chosen format even after the user agrees.
    if (iRange == 1 && bBoth16Bit &&
        Attention(this,
                  "Given output file format ignored (TIFF will be used instead): original data "
                  "range (16-bit) is chosen. \nContinue?",
                  MB_OKCANCEL) != IDOK)
        return;
    QDialog::accept();
}

// Escape and the window's close button arrive here as well. The fields change even on Cancel, so
// only DoModal's result tells the caller whether to save.
void CSaveCoRegVolume::reject() {
    ReadControls();
    QDialog::reject();
}
