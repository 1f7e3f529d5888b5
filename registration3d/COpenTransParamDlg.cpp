/*
 * Lets the user pick a log file and previews the co-registration transform stored in it, in a list
 * below an embedded Qt file chooser. Each change of selection runs through ReadSelection, which
 * clears the result fields, reads the file and refreshes the list. The same public fields then
 * hold the result for the caller, with bParamsValid telling whether they were read from a file.
 */
#include "registration3d/COpenTransParamDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/settings.h"
#include "platform/qt/DialogUnits.h"
#include "registration3d/engine/co_registration.h"
#include "registration3d/engine/reg3d_panel_rules.h"

namespace {

// Template 175 in dialog units: the chooser above, the list below it.
constexpr int kWidth = 316, kHeight = 183, kChooserHeight = 118, kMargin = 4;

}  // namespace

COpenTransParamDlg::COpenTransParamDlg(const QString& caption, const QString& fileName,
                                       const QStringList& filters, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QString::number(IDD));
    setWindowTitle(caption);
    const DialogUnits du(font());
    resize(du.X(kWidth), du.Y(kHeight) + du.Y(kChooserHeight));
    // A Qt chooser inside the dialog: the platform's own one cannot be embedded.
    fileDialog_ = new QFileDialog(this, Qt::Widget);
    fileDialog_->setObjectName("1119");
    fileDialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    fileDialog_->setWindowFlags(Qt::Widget);
    fileDialog_->setFileMode(QFileDialog::ExistingFile);
    fileDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    fileDialog_->setSizeGripEnabled(false);
    fileDialog_->setViewMode(QFileDialog::List);
    fileDialog_->setDefaultSuffix(QStringLiteral("log"));
    if (!filters.isEmpty()) fileDialog_->setNameFilters(filters);
    if (!fileName.isEmpty()) {
        fileDialog_->setDirectory(QFileInfo(fileName).absolutePath());
        fileDialog_->selectFile(fileName);
    }
    list_ = new QTreeWidget(this);
    list_->setObjectName("1180");
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Transformation"), QStringLiteral("Value")});
    list_->setColumnWidth(0, 160);
    list_->setColumnWidth(1, 200);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Creates the rows with blank values. This has to come before the height is set below, which
    // counts the rows and asks for the height of the first.
    ShowParameters(true, true);
    // The nine values are read at a glance: the list is as high as its rows, never scrolled.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFixedHeight(list_->header()->sizeHint().height() +
                          list_->topLevelItemCount() * list_->sizeHintForRow(0) +
                          2 * list_->frameWidth());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, du.Y(kMargin));
    layout->setSpacing(0);
    layout->addWidget(fileDialog_, 1);
    auto* below = new QHBoxLayout;
    below->setContentsMargins(du.X(kMargin), 0, du.X(kMargin), 0);
    below->addWidget(list_);
    layout->addLayout(below);

    // Entering a directory goes through ReadSelection as well: the path is no file, so the values
    // of the file selected before disappear.
    connect(fileDialog_, &QFileDialog::currentChanged, this,
            [this](const QString& path) { ReadSelection(path); });
    connect(fileDialog_, &QFileDialog::directoryEntered, this,
            [this](const QString& path) { ReadSelection(path); });
    // The path is stored before accept() runs, so accept() keeps it instead of asking the chooser
    // for its selection.
    connect(fileDialog_, &QFileDialog::fileSelected, this, [this](const QString& path) {
        chosenPath_ = path;
        accept();
    });
    connect(fileDialog_, &QFileDialog::rejected, this, &COpenTransParamDlg::reject);
}

COpenTransParamDlg::~COpenTransParamDlg() = default;

// The scales are set to 0 after the default transform is assigned; in the other order the
// assignment would undo them.
void COpenTransParamDlg::ClearFields() {
    params = RigidTransParams{};
    params.scale[0] = params.scale[1] = params.scale[2] = 0;
    flipX = flipY = 0;
    strReference.clear();
    bParamsValid = 0;
}

// Rows are created only with `insertRows`, which the constructor uses once; later calls rewrite
// the second column alone. With `clear` the rows are asked for without values, whatever the fields
// hold.
void COpenTransParamDlg::ShowParameters(bool clear, bool insertRows) {
    const auto rows = TransParamRows(!clear, params, flipX, flipY, strReference);
    if (insertRows) {
        list_->clear();
        for (const auto& row : rows) {
            auto* item = new QTreeWidgetItem(list_);
            item->setText(0, QString::fromStdString(row.first));
        }
    }
    for (int k = 0; k < int(rows.size()) && k < list_->topLevelItemCount(); ++k)
        list_->topLevelItem(k)->setText(1, QString::fromStdString(rows[size_t(k)].second));
}

// Only an existing file with the suffix log in either case is read: "Scan.LOG" is taken,
// "scan.log.txt" is not. The values go into locals first, so a failed read leaves the fields
// cleared rather than half filled.
void COpenTransParamDlg::ReadSelection(const QString& path) {
    ClearFields();
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() &&
        info.suffix().compare("log", Qt::CaseInsensitive) == 0) {
        RigidTransParams read;
        int fx = 0, fy = 0;
        const std::string log = path.toStdString();
        // The reference is shown as found: a section without one still shows its transform,
        // with "Unknown" for the reference.
        if (ReadCoRegistration(read, fx, fy, log, nullptr, nullptr, 4)) {
            params = read;
            flipX = fx;
            flipY = fy;
            strReference =
                ReadIniText(log.c_str(), kCoRegistrationSection, "Reference image volume", 255);
            bParamsValid = 1;
        }
    }
    ShowParameters(bParamsValid == 0, false);
    // Set after every attempt, even if nothing could be read; bParamsValid is the one that tells
    // success.
    bReady = 1;
}

// The constructor selects the given file before the signals are connected, so that file is read
// here. The flag limits this to the first showing, as Qt sends the event again whenever the dialog
// reappears.
void COpenTransParamDlg::showEvent(QShowEvent* event) {
    if (!initialised_) {
        initialised_ = true;
        const QStringList chosen = fileDialog_->selectedFiles();
        ReadSelection(chosen.isEmpty() ? QString() : chosen.front());
    }
    QDialog::showEvent(event);
}

// Without a path from fileSelected, the chooser's first selected file is taken. The path can still
// be empty afterwards, and the dialog closes as accepted even when no parameters were read, so the
// caller has to look at bParamsValid.
void COpenTransParamDlg::accept() {
    if (chosenPath_.isEmpty()) {
        const QStringList chosen = fileDialog_->selectedFiles();
        if (!chosen.isEmpty()) chosenPath_ = chosen.front();
    }
    QDialog::accept();
}
