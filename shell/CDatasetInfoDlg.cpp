/*
 * Builds a fixed-size dialog from tables of places in dialog units and fills it once, from the
 * document, during construction. The constructor creates the widgets first and then calls
 * OnInitDialog, which relies on all their pointers being set. The rows arrive as description and
 * value pairs from the dataset row functions. A section whose record is absent is disabled and
 * labelled as not available.
 */
#include "shell/CDatasetInfoDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "document/engine/dataset_info_rows.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 144 in dialog units.
constexpr int kWidth = 260, kHeight = 298;
// The id becomes the widget's object name. The numbers are left, top, width and height: a list at
// 7 with width 246 ends at 253, which leaves the same margin of 7 in the 260 wide dialog.
struct Place {
    const char* id;
    DialogPlace at;
};
constexpr Place kClose{"1", {203, 277, 50, 14}};
// Index 0 is the current dataset, 1 the acquisition and 2 the reconstruction, here and in kLists;
// each list starts 10 units below its label (97 and 107).
constexpr Place kLabels[3] = {
    {"1018", {7, 7, 246, 8}}, {"1020", {7, 97, 246, 8}}, {"1022", {7, 187, 246, 8}}};
constexpr Place kLists[3] = {
    {"1019", {7, 17, 246, 76}}, {"1021", {7, 107, 246, 76}}, {"1023", {7, 197, 246, 74}}};
// Shares the bottom row with the button: 7 + 190 = 197 stops short of the button's left edge at
// 203.
constexpr Place kHint{"1024", {7, 280, 190, 8}};

QTreeWidget* MakeList(QWidget* parent, const DialogUnits& du, const Place& p) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(p.id));
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row select
    list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Value      ")});
    // Has to be off for the 300 pixel column to hold, since a stretched last section takes
    // whatever width is left.
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 120);
    list->setColumnWidth(1, 300);
    list->setGeometry(du.Rect(p.at));
    return list;
}

QLabel* MakeLabel(QWidget* parent, const DialogUnits& du, const Place& p, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(p.id));
    label->setGeometry(du.Rect(p.at));
    return label;
}

// Each item adds itself to the list, which then owns it. Nothing is cleared first, so running
// OnInitDialog again would add the same rows twice.
void Fill(QTreeWidget* list, const std::vector<InfoRow>& rows) {
    for (const InfoRow& row : rows)
        new QTreeWidgetItem(
            list, {QString::fromStdString(row.first), QString::fromStdString(row.second)});
}

}  // namespace

CDatasetInfoDlg::CDatasetInfoDlg(const CTarvelDoc* doc, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      doc_(doc) {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral(" About the dataset"));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Template order is the tab order.
    auto* close = new QPushButton(QStringLiteral("close"), this);
    close->setObjectName(QString::fromLatin1(kClose.id));
    close->setDefault(true);
    close->setGeometry(du.Rect(kClose.at));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    labelCurrent = MakeLabel(this, du, kLabels[0], "Current dataset:");
    listCurrent = MakeList(this, du, kLists[0]);
    labelAcquisition = MakeLabel(this, du, kLabels[1], "Acquisition information:");
    listAcquisition = MakeList(this, du, kLists[1]);
    labelReconstruction = MakeLabel(this, du, kLabels[2], "Reconstruction information:");
    listReconstruction = MakeList(this, du, kLists[2]);
    // The asterisk answers the one printed after the config file name in the two record labels, so
    // the hint stays hidden until one of those records is present.
    hint = MakeLabel(this, du, kHint, "* In case of doubt, check in this text file. ");
    hint->setVisible(false);
    OnInitDialog();
}

int CDatasetInfoDlg::OnInitDialog() {
    // The null test must come first. A path under four characters, such as "a.b", counts as no
    // dataset: the constructor's label texts stay and the lists remain empty.
    if (!doc_ || doc_->strFilePath.size() < 4) {
        hint->setVisible(false);
        return 1;
    }
    const std::string name = std::filesystem::path(doc_->strFilePath).filename().string();
    labelCurrent->setText(QStringLiteral("Dataset: (%1)").arg(QString::fromStdString(name)));
    Fill(listCurrent, CurrentDatasetRows(*doc_));
    const bool acquisition = AcquisitionRecordPresent(doc_->acqInfo);
    const bool reconstruction = ReconstructionRecordPresent(doc_->recInfo);
    // A stored date that is no date ends the filling with the rows made so far.
    [&] {
        labelAcquisition->setText(acquisition
                                      ? QStringLiteral("Acquisition information(%1*)")
                                            .arg(QString::fromLatin1(doc_->acqInfo.configFile))
                                      : QStringLiteral("Acquisition information: not available"));
        listAcquisition->setEnabled(acquisition);
        if (acquisition) {
            std::vector<InfoRow> rows;
            const bool complete =
                AppendAcquisitionRows(doc_->acqInfo, doc_->dsInfo.iTotalSeq, rows);
            // Filled before the test, so the rows made up to a bad date are still shown. The
            // return leaves only the lambda: the reconstruction section keeps its initial state,
            // but the hint is still updated.
            Fill(listAcquisition, rows);
            if (!complete) return;
        }
        labelReconstruction->setText(
            reconstruction ? QStringLiteral("Reconstruction information(%1*)")
                                 .arg(QString::fromLatin1(doc_->recInfo.configFile))
                           : QStringLiteral("Reconstruction information: not available"));
        listReconstruction->setEnabled(reconstruction);
        if (reconstruction) Fill(listReconstruction, ReconstructionRows(doc_->recInfo));
    }();
    hint->setVisible(acquisition || reconstruction);
    return 1;
}

void OnAboutDataset(const CTarvelDoc* doc, QWidget* owner) {
    CDatasetInfoDlg dialog(doc, owner);
    RunModal(dialog);
}
