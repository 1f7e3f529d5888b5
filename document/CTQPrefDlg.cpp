/*
 * Builds the loading preferences dialog in code and moves values between its controls and public
 * members. The first show fills the controls, so the caller's values must be set before then.
 * UpdateData carries most values both ways and checks the voxel limit, while bKeepInRam and
 * iRgbOption travel separately through OnInitDialog and accept. Browsing for a folder and clicking
 * the resize box already write to members before OK, so the members are the person's answer only
 * after the dialog was accepted.
 */
#include "document/CTQPrefDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "document/BrowseForFileOrFolder.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"
#include "platform/qt/static_text_edit.h"

namespace {

// Template 142 in dialog units.
constexpr int kWidth = 300, kHeight = 226;
// In millions of voxels, so the limit runs from one million to 50,000 million.
constexpr int kMinLimit = 1, kMaxLimit = 50000;

// Creates the controls at positions given in dialog units. Each gets the dialog as its Qt parent,
// which deletes it, so the returned pointers are never deleted by hand.
struct Builder {
    QDialog* dialog;
    DialogUnits du;

    template <typename W>
    W* Place(W* widget, const char* id, int x, int y, int w, int h) {
        if (id) widget->setObjectName(id);
        widget->setGeometry(du.Rect(x, y, w, h));
        return widget;
    }
    QLabel* Text(const QString& text, int x, int y, int w, int h) {
        return Place(new QLabel(text, dialog), nullptr, x, y, w, h);
    }
    QCheckBox* Check(const char* id, const QString& text, int x, int y, int w) {
        return Place(new QCheckBox(text, dialog), id, x, y, w, 10);
    }
    QLineEdit* ReadOnly(const char* id, int x, int y, int w) {
        auto* edit = Place(new QLineEdit(dialog), id, x, y, w, 14);
        edit->setReadOnly(true);
        BlendIntoDialog(edit);
        return edit;
    }
    void Icon(QStyle::StandardPixmap which, int x, int y) {
        auto* icon = Place(new QLabel(dialog), nullptr, x, y, 12, 12);
        // Dialog units scale differently across and down, so 12 by 12 units need not be square in
        // pixels. If they came to 18 by 24, the icon would be 18 on each side.
        const int side = std::min(icon->width(), icon->height());
        icon->setPixmap(dialog->style()->standardIcon(which).pixmap(side, side));
    }
    QPushButton* Button(const char* id, const QString& text, int x, int y, int w) {
        return Place(new QPushButton(text, dialog), id, x, y, w, 14);
    }
};

}  // namespace

CTQPrefDlg::CTQPrefDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(" Preferences at loading ...");
    Builder b{this, DialogUnits(font())};
    setFixedSize(b.du.X(kWidth), b.du.Y(kHeight));
    b.Icon(QStyle::SP_DirIcon, 7, 6);
    b.Text("Folders for temporary/system files :", 23, 8, 200, 8);
    QPushButton* tmp = b.Button("3", "Tmp folder...", 23, 21, 56);
    tempFolder_ = b.ReadOnly("1057", 84, 21, 209);
    QPushButton* sys = b.Button("4", "Sys folder...", 23, 39, 56);
    sysFolder_ = b.ReadOnly("1059", 84, 39, 209);

    b.Icon(QStyle::SP_DriveHDIcon, 7, 60);
    b.Text("When load a 3D dataset", 23, 62, 200, 8);
    resizeLarge_ = b.Check("1058", "Resize if dataset bigger than", 23, 75, 114);
    voxelLimit_ = b.Place(new QLineEdit(this), "1061", 140, 73, 44, 13);
    voxelLimit_->setAlignment(Qt::AlignCenter);
    // Keeps out signs and letters but lets an empty text, 0 and overlong numbers through;
    // UpdateData refuses those.
    voxelLimit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]*"), voxelLimit_));
    b.Text("Mln.voxels", 189, 75, 50, 8);
    average3D_ = b.Check("1062", "Resize by averaging in 3D*", 23, 90, 200);
    keepInRam_ = b.Check("1064", "Keep 3D data in memory when possible*", 23, 104, 200);
    consistency_ = b.Check("1066", "Always check consistency before loading", 23, 118, 200);

    b.Icon(QStyle::SP_FileIcon, 7, 136);
    b.Text("When open a dataset", 23, 138, 200, 8);
    autoLoad3D_ = b.Check("1063", "Start loading automatically for 3D viewing* ", 23, 151, 200);
    animate2D_ = b.Check("1065", "Start animation when opened in 2D mode", 23, 165, 200);
    b.Text("      Color image (RGB) option ", 7, 183, 110, 8);
    rgbOption_ = b.Place(new QComboBox(this), "1054", 120, 181, 90, 13);
    b.Text("* Suggestion: leave the options unchecked \nfor a smooth operation.", 7, 202, 170, 18);
    QPushButton* ok = b.Button("1", "OK", 184, 205, 50);
    ok->setDefault(true);
    QPushButton* cancel = b.Button("2", "Cancel", 243, 205, 50);

    connect(tmp, &QPushButton::clicked, this,
            [this] { OnBrowse(strTempFolder, "Select a folder for temporary files"); });
    connect(sys, &QPushButton::clicked, this,
            [this] { OnBrowse(strSysFolder, "Select a folder for system files"); });
    // The clicked signal comes from the person only, not from setChecked, so filling the controls
    // does not set off a transfer back into the members.
    connect(resizeLarge_, &QCheckBox::clicked, this, [this] { OnResizeClicked(); });
    connect(ok, &QPushButton::clicked, this, &CTQPrefDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CTQPrefDlg::reject);
}

void CTQPrefDlg::showEvent(QShowEvent* event) {
    // Runs at the first show because the caller sets the members after construction. Filling again
    // at a later show would overwrite what the person has changed.
    if (!initialised_) {
        OnInitDialog();
        initialised_ = true;
    }
    QDialog::showEvent(event);
}

void CTQPrefDlg::OnInitDialog() {
    UpdateData(false);
    voxelLimit_->setEnabled(bResizeLarge);
    average3D_->setEnabled(bResizeLarge);
    keepInRam_->setChecked(bKeepInRam);
    rgbOption_->clear();
    rgbOption_->addItems(
        {"Original", "Red channel", "Green channel", "Blue channel", "Luminance", "Luma"});
    // A stored value outside 0 to 5 shows an empty box, and accept then reads back -1 unless the
    // person picks an entry.
    rgbOption_->setCurrentIndex(iRgbOption >= 0 && iRgbOption <= 5 ? iRgbOption : -1);
}

// When saving, the limit is checked before the first member is written, so a refusal leaves all
// members as they were.
bool CTQPrefDlg::UpdateData(bool save) {
    if (!save) {
        tempFolder_->setText(strTempFolder);
        resizeLarge_->setChecked(bResizeLarge);
        voxelLimit_->setText(QString::number(nVoxelLimitMln));
        average3D_->setChecked(bAverage3D);
        animate2D_->setChecked(bAnimate2D);
        autoLoad3D_->setChecked(bAutoLoad3DView);
        consistency_->setChecked(bCheckConsistency);
        sysFolder_->setText(strSysFolder);
        return true;
    }
    bool isNumber = false;
    // The conversion fails for an empty text and for a number beyond int, such as 3000000000,
    // which gives the plain integer message. 0 and 60000 convert and get the message with the
    // range.
    const int limit = voxelLimit_->text().toInt(&isNumber);
    if (!isNumber || limit < kMinLimit || limit > kMaxLimit) {
        const QString text = isNumber ? QString("Please enter an integer between %1 and %2.")
                                            .arg(kMinLimit)
                                            .arg(kMaxLimit)
                                      : QString("Please enter an integer.");
        MessageBox(this, text, "Tarvel", MB_OK | MB_ICONEXCLAMATION);
        voxelLimit_->setFocus();
        voxelLimit_->selectAll();
        return false;
    }
    strTempFolder = tempFolder_->text();
    bResizeLarge = resizeLarge_->isChecked();
    nVoxelLimitMln = limit;
    bAverage3D = average3D_->isChecked();
    bAnimate2D = animate2D_->isChecked();
    bAutoLoad3DView = autoLoad3D_->isChecked();
    bCheckConsistency = consistency_->isChecked();
    strSysFolder = sysFolder_->text();
    return true;
}

// Runs the full transfer, so an invalid limit is reported at this click and the two dependent
// controls then keep their enabled state.
void CTQPrefDlg::OnResizeClicked() {
    if (!UpdateData(true)) return;
    voxelLimit_->setEnabled(bResizeLarge);
    average3D_->setEnabled(bResizeLarge);
}

// `folder` is one of the two folder members, changed in place; a nonzero result from the chooser
// leaves it untouched. The edits must be refreshed as well, since the next UpdateData(true) copies
// their text back over the members.
void CTQPrefDlg::OnBrowse(QString& folder, const char* title) {
    std::string path = folder.toStdString();
    if (BrowseForFileOrFolder(path, nullptr, true, title, this) != 0) return;
    folder = QString::fromStdString(path);
    // Only the folders are shown again: checks the person changed stay as they are.
    tempFolder_->setText(strTempFolder);
    sysFolder_->setText(strSysFolder);
}

// A refused limit returns before QDialog::accept, so the dialog stays open with the number
// selected for correction.
void CTQPrefDlg::accept() {
    if (!UpdateData(true)) return;
    bKeepInRam = keepInRam_->isChecked();
    iRgbOption = rgbOption_->currentIndex();
    QDialog::accept();
}
