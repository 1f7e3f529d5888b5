/*
 * Lists the recent datasets with a closing "Other ... " row and returns the chosen one as a path
 * and a digit count. The entries must be set before the dialog is first shown, because the list is
 * filled then and not again. A row's number is also its index in `entries`, which accept relies
 * on, so the list must keep the order of the entries.
 */
#include "document/CDlgRecentFile.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "document/engine/recent_files.h"
#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 193 in dialog units: the list is wide enough for its two 300-pixel columns at the
// usual font.
constexpr int kWidth = 340, kHeight = 196;
constexpr DialogPlace kList{7, 7, 326, 156};
constexpr DialogPlace kOpenInLabel{7, 174, 28, 8};
constexpr DialogPlace kOpenIn{38, 172, 110, 60};
constexpr DialogPlace kOk{222, 172, 50, 14};
constexpr DialogPlace kCancel{283, 172, 50, 14};

}  // namespace

CDlgRecentFile::CDlgRecentFile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Recently viewed images "));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Template order is the tab order.
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("1209"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({QStringLiteral("File name "), QStringLiteral("Location")});
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(0, 300);
    list_->setColumnWidth(1, 300);
    list_->setGeometry(du.Rect(kList));
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    openInLabel_ = new QLabel(QStringLiteral("Open in"), this);
    openInLabel_->setGeometry(du.Rect(kOpenInLabel));
    openIn_ = new QComboBox(this);
    openIn_->setObjectName(QStringLiteral("1054"));
    // The template height of a combo box includes its dropped list, so the 60 units are cut down
    // to 12 for the closed box.
    openIn_->setGeometry(du.Rect(kOpenIn).adjusted(0, 0, 0, -(du.Y(kOpenIn.height) - du.Y(12))));
    openIn_->setVisible(false);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("1"));
    okButton_->setDefault(true);
    okButton_->setGeometry(du.Rect(kOk));
    connect(okButton_, &QPushButton::clicked, this, &CDlgRecentFile::accept);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("2"));
    cancelButton_->setGeometry(du.Rect(kCancel));
    connect(cancelButton_, &QPushButton::clicked, this, &CDlgRecentFile::reject);
}

// Any result other than IDOK is reported as a cancel.
int CDlgRecentFile::DoModal() { return RunModal(*this) == IDOK ? IDOK : IDCANCEL; }

void CDlgRecentFile::showEvent(QShowEvent* event) {
    // Filling once keeps the rows and the selection if the dialog is shown again.
    if (!filled_) {
        FillList();
        filled_ = true;
    }
    QDialog::showEvent(event);
}

void CDlgRecentFile::FillList() {
    // With no entries the list stays empty, without even the "Other ... " row.
    if (entryCount <= 0) return;
    list_->clear();
    // The array holds ten entries, whatever entryCount says.
    const int count = std::min(entryCount, 10);
    for (int i = 0; i < count; ++i) {
        const RecentFileRow row = RecentFileRowOf(entries[i]);
        // The list owns the items made with it as parent.
        new QTreeWidgetItem(
            list_, {QString::fromStdString(row.name), QString::fromStdString(row.location)});
    }
    new QTreeWidgetItem(list_, {QStringLiteral("Other ... "), QStringLiteral("---")});
}

void CDlgRecentFile::accept() {
    // Results of an earlier run are cleared first, so a missing selection gives an empty path.
    selectedPath.clear();
    selectedDigits = 0;
    const QList<QTreeWidgetItem*> chosen = list_->selectedItems();
    if (!chosen.isEmpty()) {
        const int row = list_->indexOfTopLevelItem(chosen.front());
        // "Other ... " comes right after the entries, row 3 when there are three, so this test
        // excludes it and the path stays empty.
        if (row >= 0 && row < std::min(entryCount, 10))
            SplitRecentEntry(entries[row], selectedPath, selectedDigits);
    }
    QDialog::accept();
}
