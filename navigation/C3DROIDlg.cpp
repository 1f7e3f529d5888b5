/*
 * Lists the document's VOIs and lets the user add, remove, relabel and unify them. The records
 * live in doc_->voiList, and a row number is also an index into its pVoi array; the panel keeps
 * the current index, iCurVoi, and the option flags. An edit changes the records first, then
 * RefreshList rebuilds the rows, and SelectVoi or SetCurrentVoi restores the current one;
 * SelectVoi also passes it on to the document. List signals are blocked while code changes rows or
 * selection, so that the handlers react to the user and not to the panel itself.
 */
#include "navigation/C3DROIDlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list_extent.h"
#include "navigation/engine/multi_voi_rules.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

constexpr DialogPlace kList{4, 4, 186, 122};
constexpr DialogPlace kAdd{196, 4, 50, 14};
constexpr DialogPlace kRemove{196, 20, 50, 14};
constexpr DialogPlace kRemoveAll{196, 36, 50, 14};
constexpr DialogPlace kLoad{196, 54, 50, 14};
constexpr DialogPlace kKeep{196, 70, 50, 14};
constexpr DialogPlace kShiftAll{196, 88, 50, 10};
constexpr DialogPlace kSameVoi{196, 100, 50, 10};
constexpr DialogPlace kOptions{196, 114, 50, 14};
constexpr DialogPlace kSave{196, 130, 50, 14};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Removes leading spaces only: "  ab " becomes "ab ", and text of nothing but spaces becomes
// empty, which the label check then refuses.
std::string LeftTrimmed(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    return text.mid(i).toStdString();
}

}  // namespace

C3DROIDlg::C3DROIDlg(CTarvelDoc* document, DocumentFrame* frame, QWidget* parent)
    : QWidget(parent), doc_(document), frame_(frame) {
    setObjectName(QString::number(IDD));
    const DialogUnits du(font());
    list = new QTreeWidget(this);
    list->setObjectName("1217");
    list->setGeometry(du.Rect(kList));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("Index"), QStringLiteral("Label"),
                           QStringLiteral("Description")});
    list->header()->setSectionsClickable(false);
    list->header()->setDefaultAlignment(Qt::AlignLeft);
    list->setColumnWidth(0, 40);
    list->setColumnWidth(1, 100);
    list->setColumnWidth(2, 300);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    const auto button = [&](const char* text, const char* id, const DialogPlace& place) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(id);
        b->setGeometry(du.Rect(place));
        return b;
    };
    const auto check = [&](const char* text, const char* id, const DialogPlace& place) {
        auto* c = new QCheckBox(QString::fromUtf8(text), this);
        c->setObjectName(id);
        c->setGeometry(du.Rect(place));
        return c;
    };
    addButton = button("Add ", "1218", kAdd);
    removeButton = button("Remove", "1219", kRemove);
    removeAllButton = button("Remove all", "1086", kRemoveAll);
    loadButton = button("Load", "1094", kLoad);
    keepButton = button("Keep", "1083", kKeep);
    shiftAllCheck = check("Shift all", "1064", kShiftAll);
    sameVoiCheck = check("Same VOI", "1065", kSameVoi);
    optionsButton = button("Options ...", "1247", kOptions);
    saveButton = button("Save VOI", "1220", kSave);
    resize(du.X(250), du.Y(148));

    connect(addButton, &QPushButton::clicked, this, [this] { OnAddVoi(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(removeAllButton, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    connect(loadButton, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(keepButton, &QPushButton::clicked, this, [this] { OnKeep(); });
    connect(shiftAllCheck, &QCheckBox::clicked, this, [this] { OnShiftAll(); });
    connect(sameVoiCheck, &QCheckBox::clicked, this, [this] { OnSameVoi(); });
    connect(optionsButton, &QPushButton::clicked, this, [this] { OnOptions(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { OnSaveVoi(); });
    // A mouse press changes the selection before itemPressed arrives, so OnSelectionChanged does
    // the work and OnClickList then finds the row already current. Keyboard moves come through the
    // selection signal.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(list, &QTreeWidget::itemPressed, this, [this] { OnClickList(); });
    connect(list, &QTreeWidget::customContextMenuRequested, this, [this] { OnClickList(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblClickList(); });

    LoadOptions();
    RefreshList();
    // With -1 the selected row or else row 0 is taken, and the cross-hair stays where it is while
    // the panel is being built.
    SelectVoi(-1, false);
}

DocumentView* C3DROIDlg::View() const {
    return frame_ != nullptr ? frame_->ActiveView() : nullptr;
}

// Both are needed: the records come from the document, and SelectVoi calls the active view without
// a test of its own.
bool C3DROIDlg::Ready() const { return doc_ != nullptr && View() != nullptr; }

int C3DROIDlg::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// A row out of range clears the selection, after which SelectedRow gives -1; SetCurrentVoi relies
// on this.
void C3DROIDlg::SelectRow(int row) {
    if (row >= 0 && row < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(row));
    else
        list->clearSelection();
}

// Rebuilds the rows from the records. The selection is lost with the old rows, so callers restore
// it afterwards. The rows are cleared even when there is no document or view, which leaves an
// empty table.
void C3DROIDlg::RefreshList() {
    {
        const QSignalBlocker blocker(list);
        list->clear();
    }
    if (!Ready()) return;
    VoiList& voiList = doc_->voiList;
    // A list without storage is set up first; the same test again catches a set-up that gave none.
    if (voiList.nCapacity < 1 || voiList.pVoi == nullptr) doc_->InitVoiList(nullptr, 64, 1);
    if (voiList.nCapacity < 1 || voiList.pVoi == nullptr) return;
    const QSignalBlocker blocker(list);
    for (int i = 0; i < voiList.nVoi; ++i) {
        const VoiRecord& voi = voiList.pVoi[i];
        // A record with a side below 1 ends the list, and the document's count is cut to match: if
        // the third of 5 records has no width, nVoi becomes 2. Rows and records therefore keep the
        // same numbering.
        if (voi.nWidth < 1 || voi.nHeight < 1 || voi.nSlices < 1) {
            voiList.nVoi = i;
            break;
        }
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, Text(VoiRowIndex(i, i == iCurVoi)));
        row->setText(1, Text(VoiLabel(voi)));
        row->setText(2, Text(VoiRowDescription(voiList, voi)));
    }
}

// Makes a VOI current and reports it to the document. An index out of range means the selected
// row, or 0 if there is none. The display is on exactly when the list has VOIs, and the view is
// told only when that changes.
void C3DROIDlg::SelectVoi(int n, bool moveCrossHair) {
    if (!Ready()) return;
    VoiList& voiList = doc_->voiList;
    const int32_t show = voiList.nVoi > 0 ? 1 : 0;
    if (show != doc_->bShowVoi) {
        doc_->bShowVoi = show;
        View()->ApplyDisplayOptions();
    }
    if (!show) return;
    if (n < 0 || n >= voiList.nVoi) {
        n = SelectedRow();
        if (n < 0 || n >= voiList.nVoi) n = 0;
    }
    if (n != iCurVoi) SetCurrentVoi(n);
    // SetCurrentVoi may have ended at -1 if the row does not exist, so the index is checked again
    // before it reaches the array.
    if (iCurVoi < 0 || iCurVoi >= voiList.nVoi) return;
    doc_->UpdateStatus(voiList.pVoi[iCurVoi], voiList.iDownX, voiList.iDownY, voiList.iDownZ,
                       moveCrossHair ? 1 : 0);
}

// Selects the row with signals blocked, since OnSelectionChanged would otherwise call SelectVoi
// again from inside this change.
void C3DROIDlg::SetCurrentVoi(int n) {
    iCurVoi = n;
    {
        const QSignalBlocker blocker(list);
        SelectRow(n);
    }
    // Read back from the list instead of trusting n: a row that does not exist gives -1.
    iCurVoi = SelectedRow();
    if (iCurVoi < 0) return;
    // The row that was current and the new one both change their index text, so the whole column
    // is rewritten.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setText(0, Text(VoiRowIndex(i, i == iCurVoi)));
}

void C3DROIDlg::OnSelectionChanged() {
    const int row = SelectedRow();
    if (row >= 0 && row != iCurVoi) SelectVoi(row, true);
}

// Pressing a row that is already current, or opening the menu with nothing selected, puts the
// selection back on the current row without moving the cross-hair.
void C3DROIDlg::OnClickList() {
    const int row = SelectedRow();
    if (row >= 0 && row != iCurVoi) {
        SelectVoi(row, true);
    } else if (iCurVoi >= 0 && iCurVoi < list->topLevelItemCount()) {
        const QSignalBlocker blocker(list);
        SelectRow(iCurVoi);
    }
    list->setFocus();
}

void C3DROIDlg::OnAddVoi() {
    if (!Ready()) return;
    VoiList& voiList = doc_->voiList;
    if (voiList.nCapacity < 1 || voiList.pVoi == nullptr) doc_->InitVoiList(nullptr, 64, 1);
    if (voiList.pVoi == nullptr) return;
    // If the array is full and still has no room after the resize, nothing is added.
    if (voiList.nVoi >= voiList.nCapacity) doc_->ResizeVoiArray(64, nullptr);
    if (voiList.nVoi >= voiList.nCapacity) return;
    const int a = voiList.nVoi;
    const VoiRecord* reference = nullptr;
    // Taken after the resize, because it points into the array. The current VOI serves as the
    // model, or the last one if none is current: with 3 VOIs and iCurVoi -1 that is record 2.
    if (a > 0) reference = &voiList.pVoi[iCurVoi >= 0 && iCurVoi < a ? iCurVoi : a - 1];
    VoiRecord added{};
    // Labels count from 1, so the record at index 3 is numbered 4.
    SetVoiLabel(added, AutoVoiLabel(strLabelPrefix, a + 1));
    const int32_t cross[3] = {doc_->iCurX, doc_->iCurY, doc_->iCurZ};
    PlaceAddedVoi(voiList, reference, cross, added);
    voiList.pVoi[a] = added;
    // The first VOI has no model and takes its place from the view. Record 0 must already be
    // stored and counted when the document is asked to update it.
    if (reference == nullptr) {
        voiList.nVoi = a + 1;
        doc_->UpdateVoiFromView(0, false);
    }
    voiList.nVoi = a + 1;
    RefreshList();
    SelectVoi(a, true);
    list->setFocus();
}

void C3DROIDlg::OnRemove() {
    if (!Ready()) return;
    const int row = SelectedRow();
    if (row < 0) return;
    VoiList& voiList = doc_->voiList;
    // Brings the count in line with the rows on show before a record is taken out.
    voiList.nVoi = list->topLevelItemCount();
    const int next = RemoveVoi(voiList, row, bAutoLabel != 0, strLabelPrefix);
    // The next VOI may have the same index as the removed one. With -1 here, SelectVoi sees a
    // change and selects the row anew.
    iCurVoi = -1;
    RefreshList();
    SelectVoi(next, true);
}

void C3DROIDlg::OnRemoveAll() {
    if (!Ready()) return;
    VoiList& voiList = doc_->voiList;
    if (voiList.pVoi != nullptr)
        std::fill(voiList.pVoi, voiList.pVoi + voiList.nCapacity, VoiRecord{});
    voiList.nVoi = 0;
    RefreshList();
    // With the count at 0 this turns the VOI display off and returns before any record is used.
    SelectVoi(0, false);
}

void C3DROIDlg::OnShiftAll() { bShiftAll = shiftAllCheck->isChecked() ? 1 : 0; }

// Unticking just drops the flag; the sizes already unified stay. Ticking asks which size to take,
// and the flag is set only if GetVoiListExtent reports success.
void C3DROIDlg::OnSameVoi() {
    if (!sameVoiCheck->isChecked()) {
        bSameVoi = 0;
        return;
    }
    const int answer = MessageBox(
        this,
        QStringLiteral("Check this option will force all VOI's to have the same dimension."
                       "\nBy default: all VOI's will be extended to the largest VOI. Continue? "
                       "\n\nYes: adapt to the largest VOI. "
                       "\nNo:  adapt to the current VOI."
                       "\nCancel: do nothing; no unified VOI."),
        QStringLiteral("Attention!"), MB_YESNOCANCEL);
    if (answer != IDYES && answer != IDNO) {
        // setChecked does not emit clicked, so taking the tick back does not run this handler
        // again.
        sameVoiCheck->setChecked(false);
        bSameVoi = 0;
        return;
    }
    bSameVoi = 0;
    if (Ready())
        bSameVoi = GetVoiListExtent(doc_->voiList, answer == IDYES ? -1 : iCurVoi, 1) ? 1 : 0;
    RefreshList();
    SelectVoi(iCurVoi, true);
    list->setFocus();
    // The box follows the flag, so a failed change does not stay ticked.
    if (!bSameVoi) sameVoiCheck->setChecked(false);
}

// Edits either the common prefix or the label of one row, depending on bAutoLabel when the prompt
// opens. Each continue shows the prompt again with the text as last typed, and Cancel in the
// prompt ends the loop without a change.
void C3DROIDlg::OnDblClickList() {
    if (!Ready()) return;
    const int row = SelectedRow();
    if (row < 0 || row >= doc_->voiList.nVoi) return;
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Edit VOI: label only");
    prompt.messageText = QStringLiteral("Note: VOI's can be edited by right-click on it");
    prompt.valueShown[0] = 1;
    prompt.checkShown[0] = 1;
    prompt.checkText[0] = QStringLiteral("Automatic VOI label");
    const int32_t autoAtOpening = bAutoLabel ? 1 : 0;
    prompt.checkState1 = autoAtOpening;
    const QString initial = bAutoLabel ? Text(strLabelPrefix)
                                       : Text(VoiLabel(doc_->voiList.pVoi[row]));
    prompt.labelText[0] = bAutoLabel ? QStringLiteral("VOI label (global)")
                                     : QStringLiteral("VOI label (individual)");
    prompt.valueText[0] = initial;
    bool refocus = true;
    while (prompt.DoModal() == IDOK) {
        const std::string value = LeftTrimmed(prompt.valueText[0]);
        prompt.valueText[0] = Text(value);
        // The comparison is with the state at opening and ignores letter case, so turning "a" into
        // "A" alone counts as no change.
        if (prompt.checkState1 == autoAtOpening &&
            Text(value).compare(initial, Qt::CaseInsensitive) == 0)
            continue;
        if (prompt.checkState1) {
            const QString question =
                QString::asprintf("VOI's will be labeled automatically such as %s%d, %s%d ... "
                                  "\nIndividually defined labels, if any, will be lost. "
                                  "\nContinue?",
                                  value.c_str(), 1, value.c_str(), 2);
            const int answer =
                MessageBox(this, question, QStringLiteral("Attention"), MB_YESNOCANCEL);
            // No goes back to the prompt, Yes relabels the whole list, and Cancel leaves the
            // labels alone and does not move the focus to the list. Prefix "A" is offered as A1,
            // A2.
            if (answer == IDNO) continue;
            if (answer == IDYES) {
                strLabelPrefix = value;
                bAutoLabel = 1;
                RelabelVois(doc_->voiList, strLabelPrefix);
                RefreshList();
                // Just labels changed, so it is enough to mark the row again; the document needs
                // no new status.
                SetCurrentVoi(iCurVoi);
            } else {
                refocus = false;
            }
            break;
        }
        // The size is counted in UTF-8 bytes, so an accented letter takes two of the places.
        if (!value.empty() && value.size() <= static_cast<size_t>(kVoiLabelLetters)) {
            // One label of its own ends automatic labelling; otherwise the next removal would be
            // told to number the list again.
            bAutoLabel = 0;
            SetVoiLabel(doc_->voiList.pVoi[row], value);
            RefreshList();
            SetCurrentVoi(iCurVoi);
            break;
        }
        MessageBox(this, QStringLiteral("VOI label should have a length between 1 and 15 letters!"),
                   QStringLiteral("Attention"), MB_OK);
    }
    if (refocus) list->setFocus();
}

// The flags are reset by hand because setChecked does not emit clicked. LoadOptions comes last, so
// that these defaults do not overwrite what it sets.
void C3DROIDlg::ResetOptions() {
    shiftAllCheck->setChecked(false);
    sameVoiCheck->setChecked(false);
    bShiftAll = 0;
    bSameVoi = 0;
    bAutoLabel = 1;
    LoadOptions();
}

// Keeps the column of controls 5 pixels from the right edge and gives the list the space to its
// left. The add button's width sets the column for the others, which keep their heights on the
// panel.
void C3DROIDlg::ArrangeControls(int cx, int cy) {
    if ((cx & 0x8000) != 0 || (cy & 0x8000) != 0) return;
    const int left = cx - 5 - addButton->width();
    for (QWidget* control :
         std::initializer_list<QWidget*>{addButton, removeButton, removeAllButton, loadButton,
                                         keepButton, shiftAllCheck, sameVoiCheck, optionsButton}) {
        control->move(left, control->y());
        control->update();
    }
    // The save button alone follows the lower edge.
    saveButton->move(left, cy - 5 - saveButton->height());
    saveButton->update();
    // With cx 400, a button width of 80 and the list at x 6, left is 315 and the list is 304 wide.
    // On a very small panel the size stops at 0 instead of going negative.
    list->setGeometry(list->x(), list->y(), std::max(0, left - 5 - list->x()),
                      std::max(0, cy - 5 - list->y()));
    list->update();
}

void C3DROIDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls(event->size().width(), event->size().height());
}
