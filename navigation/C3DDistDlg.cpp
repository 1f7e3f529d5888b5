/*
 * Shows the document's reference points with the distance from each to one highlighted point. The
 * points live in doc_->distPoints; the panel adds just iHighlight, and a row number is also an
 * index into that vector. Clicks, deletions and loads change the vector or choose a row, then call
 * GoToPoint, which moves the views and ends in UpdatePointList, where the rows are rebuilt and
 * iHighlight is set. Distances, loading and saving share the scale and offsets that Geometry
 * collects from the document at the time of the call.
 */
#include "navigation/C3DDistDlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <cmath>
#include <vector>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

constexpr DialogPlace kList{4, 4, 190, 106};
constexpr DialogPlace kNote{4, 114, 190, 34};
constexpr DialogPlace kRemoveAll{4, 152, 58, 14};
constexpr DialogPlace kLoad{68, 152, 58, 14};
constexpr DialogPlace kSave{132, 152, 58, 14};
constexpr const char* kCsvFilter = "Text file (*.csv)";

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

C3DDistDlg::C3DDistDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    const DialogUnits du(font());
    list = new QTreeWidget(this);
    list->setObjectName("1040");
    list->setGeometry(du.Rect(kList));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Reference point (x, y, z)"),
                           QStringLiteral("Distance to highlighted point")});
    list->header()->setSectionsClickable(false);
    list->setColumnWidth(0, 160);
    list->setColumnWidth(1, 160);
    note = new QLabel(
        QStringLiteral("* Indicates the highlighted reference point \n   Click  to highlight a "
                       "reference point and repoisiton at this point \n   Double-click in a row "
                       "to delete one reference point "),
        this);
    note->setObjectName("1012");
    note->setWordWrap(true);
    note->setGeometry(du.Rect(kNote));
    removeAllButton = new QPushButton(QStringLiteral("Remove all"), this);
    removeAllButton->setObjectName("1086");
    removeAllButton->setGeometry(du.Rect(kRemoveAll));
    loadButton = new QPushButton(QStringLiteral("Load ..."), this);
    loadButton->setObjectName("1094");
    loadButton->setGeometry(du.Rect(kLoad));
    saveButton = new QPushButton(QStringLiteral("Save as ... "), this);
    saveButton->setObjectName("1083");
    saveButton->setGeometry(du.Rect(kSave));
    resize(350, 304);
    connect(list, &QTreeWidget::itemClicked, this, [this] { OnClickList(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblClickList(); });
    connect(removeAllButton, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    // Shows points the document already holds and highlights the first; the widgets must exist by
    // now.
    UpdatePointList(0);
}

// Reads doc_ without a null test, so callers make that test first. The values are collected afresh
// for each call, because the document's view mode, resize factors and sequence range may have
// changed since the last one.
PointGeometry C3DDistDlg::Geometry() const {
    PointGeometry g;
    g.pixelX = doc_->fPixelSizeX;
    g.pixelY = doc_->fPixelSizeY;
    g.pixelZ = PointZSize(doc_->fPixelSizeZ, doc_->iSeqStep);
    g.seqFirst = doc_->iSeqFirst;
    // A step of zero or less becomes 1 here, while PointZSize above is given the step as the
    // document holds it.
    g.seqStep = doc_->iSeqStep > 0 ? doc_->iSeqStep : 1;
    g.seqImages = doc_->nSeqImages;
    g.imageWidth = doc_->nImageWidth;
    g.imageHeight = doc_->nImageHeight;
    g.resize[0] = doc_->iResizeX;
    g.resize[1] = doc_->iResizeY;
    g.resize[2] = doc_->iResizeZ;
    g.voiView = doc_->iViewMode == kView3DVoi;
    for (int i = 0; i < 3; ++i) g.voiOrigin[i] = doc_->voiOrigin[i];
    return g;
}

// A w of 1 means no turn. Floats just below 1 are about 6e-8 apart, so one rounding step still
// passes as unrotated and two steps, about 1.2e-7, count as rotated.
bool C3DDistDlg::Rotated() const { return std::fabs(doc_->poseView.rotation.w - 1.0f) > 1e-7f; }

int C3DDistDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// Rebuilds the rows in two passes: the number of rows must be known before the highlight can be
// checked, and the highlight before distances can be computed. A negative row keeps the present
// highlight; one out of range falls back to 0. With no rows, iHighlight keeps its old value, and
// the next fill checks it again.
void C3DDistDlg::UpdatePointList(int row) {
    list->clear();
    if (doc_ == nullptr) return;
    const std::vector<DistPoint>& points = doc_->distPoints;
    int rows = 0;
    for (const DistPoint& p : points) {
        // Stops at the first point with a negative coordinate instead of skipping it, so that row
        // i remains point i of the vector.
        if (p.x < 0 || p.y < 0 || p.z < 0) break;
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, Text(PointRowText(rows, p, false)));
        ++rows;
    }
    // With 3 rows, row -1 and iHighlight 5, h starts as 5 and ends as 0.
    int h = row < 0 ? iHighlight : row;
    if (h < 0 || h >= rows) h = 0;
    const PointGeometry g = Geometry();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (i == h) {
            item->setText(0, Text(PointRowText(i, points[i], true)));
            item->setText(1, QStringLiteral(" 0 "));
            iHighlight = h;
        } else {
            item->setText(1, Text(DistanceText(PointDistanceUm(points[i], points[h], g))));
        }
    }
    // Selecting from code does not emit itemClicked, so this does not come back through
    // OnClickList.
    if (rows > 0) list->setCurrentItem(list->topLevelItem(h));
}

// Moves the views to a point and makes it the highlight. A row out of range is replaced by
// iHighlight, and by 0 if that is out of range too: row 7 of 3 points with iHighlight 1 goes to
// point 1. An empty vector returns before the indexing below.
void C3DDistDlg::GoToPoint(int row) {
    if (doc_ == nullptr) return;
    const int n = static_cast<int>(doc_->distPoints.size());
    if (row < 0 || row >= n) row = iHighlight;
    if (row < 0 || row >= n) row = 0;
    if (n == 0) {
        UpdatePointList(row);
        return;
    }
    const DistPoint p = doc_->distPoints[static_cast<size_t>(row)];
    if (p.x >= 0 && p.y >= 0 && p.z >= 0) {
        int x = 0, y = 0, z = 0;
        // A point that PointToVolume cannot place leaves the views where they are and beeps; its
        // row is still highlighted below.
        if (PointToVolume(p, Geometry(), x, y, z))
            doc_->NavigateTo(x, y, z, 1, 255, 1);
        else
            Beep();
    }
    UpdatePointList(row);
}

void C3DDistDlg::OnClickList() {
    const int row = SelectedRow();
    // A click on the highlighted row moves nothing. It just puts the selection back, so that the
    // selected row and the highlight stay the same.
    if (row < 0 || row == iHighlight) {
        if (iHighlight < list->topLevelItemCount())
            list->setCurrentItem(list->topLevelItem(iHighlight));
        return;
    }
    GoToPoint(row);
}

void C3DDistDlg::OnDblClickList() {
    if (doc_ == nullptr) return;
    const int row = SelectedRow();
    if (row < 0) return;
    // Erasing a row above the highlight shifts the highlighted point up by one: deleting row 1
    // with the highlight at 3 gives 2. If the highlighted row itself goes, the same index now
    // means the next point; if it was the last one, GoToPoint falls back to 0.
    const int highlight = row < iHighlight ? iHighlight - 1 : iHighlight;
    if (row < static_cast<int>(doc_->distPoints.size()))
        doc_->distPoints.erase(doc_->distPoints.begin() + row);
    GoToPoint(highlight);
}

void C3DDistDlg::OnRemoveAll() {
    if (doc_ == nullptr) return;
    doc_->distPoints.clear();
    UpdatePointList(-1);
}

int C3DDistDlg::ReadPointListFile(std::string& message, const std::string& file) {
    int count = 0;
    // The null arrays make this a counting pass. The leading :: is needed, since the member of the
    // same name would otherwise hide the free function. A failed read and an empty file both give
    // 0.
    return ::ReadPointListFile(message, file, count, nullptr, nullptr, nullptr) ? count : 0;
}

// Returns the number of points the document then holds, kept ones included: 3 kept and 2 loaded
// give 5. An empty file name means the default path next to the dataset.
int C3DDistDlg::LoadPointList(int replace, const std::string& file) {
    if (doc_ == nullptr) return 0;
    const std::string path =
        file.empty() ? DefaultPointListPath(doc_->strFilePath, doc_->nIndexLength) : file;
    std::string message;
    int count = 0;
    // The first read gives the count that sizes the arrays, the second fills them. The old points
    // are cleared after both have succeeded, so an unreadable file leaves the document's list as
    // it was.
    if (!::ReadPointListFile(message, path, count, nullptr, nullptr, nullptr) || count < 1)
        return 0;
    std::vector<float> xs(static_cast<size_t>(count)), ys(xs.size()), zs(xs.size());
    if (!::ReadPointListFile(message, path, count, xs.data(), ys.data(), zs.data())) return 0;
    if (replace) doc_->distPoints.clear();
    for (const DistPoint& p : PointsInDataset(xs.data(), ys.data(), zs.data(), count, Geometry()))
        doc_->distPoints.push_back(p);
    // Loaded points are appended, so when the old ones are kept, iHighlight still means the same
    // point.
    if (!doc_->distPoints.empty()) GoToPoint(replace ? 0 : iHighlight);
    return static_cast<int>(doc_->distPoints.size());
}

void C3DDistDlg::OnLoad() {
    if (doc_ == nullptr) return;
    if (Rotated() &&
        MessageBox(this,
                   QStringLiteral("The current dataset is rotated. Points location might be "
                                  "incorrectly loaded. \nContinue anyway?"),
                   "Attention!", MB_OKCANCEL) != IDOK)
        return;
    int replace = 1;
    if (!doc_->distPoints.empty()) {
        const QString ask = Text(
            FormatC("There are %d points on the list. Do you want to keep them during loading?",
                    static_cast<int>(doc_->distPoints.size())));
        // Just an answer of No replaces the list; any other result of the box keeps the points.
        replace = MessageBox(this, ask, "Attention!", MB_YESNO) == IDNO ? 1 : 0;
    }
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Load points previously saved in a text file ( *.csv)");
    request.path = Text(DefaultPointListPath(doc_->strFilePath, doc_->nIndexLength));
    request.filters = {QString::fromLatin1(kCsvFilter)};
    request.filterIndex = 0;
    request.defaultExtension = QStringLiteral("csv");
    request.mustExist = true;
    const QString chosen = ChooseOpenFile(request);
    if (!chosen.isEmpty()) LoadPointList(replace, chosen.toStdString());
}

// Returns the number of points written, or 0 with the reason in message. Exceptions end here, so
// that OnSaveAs can report them like any other failure.
int C3DDistDlg::SavePointList(std::string& message, const std::string& path) {
    message.clear();
    if (doc_ == nullptr) {
        message += "Not ready: NULL pointer. ";
        return 0;
    }
    try {
        return SavePointListFile(message, path, doc_->distPoints, iHighlight, Geometry());
    } catch (...) {
        message += "Unknown exception caught.";
        return 0;
    }
}

void C3DDistDlg::OnSaveAs() {
    if (doc_ == nullptr) return;
    if (doc_->distPoints.empty()) {
        MessageBox(this, QStringLiteral("There is no point recorded!"), "Error!", MB_OK);
        return;
    }
    if (Rotated() &&
        MessageBox(this,
                   QStringLiteral("The current dataset is rotated. The point location may get "
                                  "confused if you want to load them back. Continue to record "
                                  "the point and distance information anyway?"),
                   "Attention!", MB_OKCANCEL) != IDOK)
        return;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Save points in a text file (*.csv)");
    request.path = Text(DefaultPointListPath(doc_->strFilePath, doc_->nIndexLength));
    request.filters = {QString::fromLatin1(kCsvFilter)};
    request.defaultExtension = QStringLiteral("csv");
    request.overwritePrompt = true;
    const QString chosen = ChooseSaveFile(request);
    if (chosen.isEmpty()) return;
    std::string message;
    // The text is appended to the reason below, so a failed save shows both.
    const int n = SavePointList(message, chosen.toStdString());
    if (n > 0)
        MessageBox(this,
                   Text(FormatC("\n%d points is recorded in %s.", n, chosen.toStdString().c_str())),
                   "Succeeded!", MB_OK);
    else
        MessageBox(this, Text(message + "\nError. No point is recorded."), "Error!", MB_OK);
}

// Keeps 20 pixels free under the save button by changing the list's height and moving the controls
// below it by the same amount. The width is left alone. The shift is worked out from where the
// controls are now, so repeated calls do not drift.
void C3DDistDlg::LayoutControls(int cx, int cy) {
    if (cx < 0 || cy < 0 || (cx & 0x8000) || (cy & 0x8000)) return;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With cy 304 and the
    // button ending at 270, delta is 14.
    const int delta = cy - (saveButton->geometry().bottom() + 1) - 20;
    const QRect listRect = list->geometry();
    // A shrink that would leave the list under 30 pixels high is refused as a whole, so the
    // controls never move without the list.
    if (delta == 0 || (delta < 0 && listRect.height() + delta < 30)) return;
    list->setGeometry(listRect.adjusted(0, 0, 0, delta));
    for (QWidget* w : {static_cast<QWidget*>(note), static_cast<QWidget*>(removeAllButton),
                       static_cast<QWidget*>(loadButton), static_cast<QWidget*>(saveButton)})
        w->move(w->x(), w->y() + delta);
}

void C3DDistDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(event->size().width(), event->size().height());
}
