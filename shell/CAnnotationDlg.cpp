/*
 * Builds the annotation settings dialog in code and moves values between its controls and an
 * AnnotationSettings record that it points to but does not own. SetSettings attaches the record
 * and the settings file name, and the first show fills the controls through UpdateControls, so
 * both pointers and iDocViewMode must be set before that. Edits stay in the controls and in the
 * two colour samples, raising nModifications, until OnApply has ApplyChanges write the differences
 * into the record and ask the document to save them. Loading another file replaces the record at
 * once and refills the controls.
 */
#include "shell/CAnnotationDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/annotation_file.h"
#include "platform/ReplacingFile.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"
#include "platform/qt/static_text_edit.h"
#include "shell/CColorStatic.h"

namespace {

// Template 192 in dialog units.
constexpr int kWidth = 330, kHeight = 270;
// A null id leaves the widget without an object name, as the plain labels do.
struct Place {
    const char* id;
    DialogPlace at;
};

// The record keeps a colour as three bytes in red, green, blue order; RefOf and StoreRef convert
// to and from the packed form, so two colours can be compared as one value.
COLORREF RefOf(const uint8_t (&rgb)[3]) { return MakeColorRef(rgb[0], rgb[1], rgb[2]); }
void StoreRef(uint8_t (&rgb)[3], COLORREF c) {
    rgb[0] = RedOf(c);
    rgb[1] = GreenOf(c);
    rgb[2] = BlueOf(c);
}

// The length is bounded by the field size, so a field filled to its last byte without a terminator
// is not read past its end.
QString FieldText(const char* field, size_t size) {
    return QString::fromLatin1(field, static_cast<int>(strnlen(field, size)));
}

// Compares the path text as it stands, ignoring case. Nothing is normalised, so two different
// spellings of the path to one file count as different.
bool SameFileName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Copies a file over another through a temporary file, so a failed copy leaves the old one.
bool CopyOver(const std::string& from, const std::string& to) {
    // The source is read whole before the target is touched, so an unreadable source ends the copy
    // early.
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReplacingFile out;
    // Zero means success for each step, and Commit is reached only when both Create and Write
    // returned it.
    return out.Create(to.c_str()) == 0 && out.Write(bytes.data(), bytes.size()) == 0 &&
           out.Commit(false) == 0;
}

// A change of one record field from its control: counted when it differs.
template <class T, class U>
void Take(T& field, U value, int& changes) {
    // The value is cast to the field's type before comparing, so the test is made on exactly what
    // would be stored. A field of 0 with a ticked box becomes 1 and adds one change; a field
    // already at 1 adds none.
    if (field != static_cast<T>(value)) {
        field = static_cast<T>(value);
        ++changes;
    }
}

}  // namespace

CAnnotationDlg::CAnnotationDlg(CTarvelDoc* doc, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      doc_(doc) {
    // All positions below are dialog units converted through the dialog's own font, so the layout
    // scales with that font.
    const DialogUnits du(font());
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Names and places a control. The controls are children of the dialog, which deletes them with
    // itself.
    auto at = [&](QWidget* w, const Place& p) {
        if (p.id) w->setObjectName(QString::fromLatin1(p.id));
        w->setGeometry(du.Rect(p.at));
    };
    auto check = [&](const Place& p, const char* text) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        at(box, p);
        return box;
    };
    auto list = [&](const Place& p, QStringList items) {
        auto* combo = new QComboBox(this);
        combo->addItems(items);
        at(combo, p);
        return combo;
    };
    auto edit = [&](const Place& p) {
        auto* line = new QLineEdit(this);
        at(line, p);
        return line;
    };
    auto label = [&](const Place& p, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setWordWrap(true);
        at(l, p);
        return l;
    };
    (new QGroupBox(QStringLiteral("Options "), this))->setGeometry(du.Rect(7, 4, 152, 258));
    (new QGroupBox(QStringLiteral("  3D viewing "), this))->setGeometry(du.Rect(11, 28, 144, 56));
    (new QGroupBox(QStringLiteral("Color, font, size "), this))
        ->setGeometry(du.Rect(165, 4, 158, 80));
    // Template order is the tab order.
    pane_ = check({"1064", 14, 15, 130, 10}, "Annotation pane");
    views_ = check({"1065", 16, 39, 130, 10}, "Annotation on views");
    // The position in each list is the value stored in the record, so 0 is Basic(1) and 2 is
    // Complete. Reordering or inserting entries here changes the meaning of settings already
    // saved.
    const QStringList levels{"Basic(1)", "Medium(1+2)", "Complete"};
    viewPlace_ = list({"1054", 16, 52, 134, 12},
                      {"At bottom of TRA(X-Y)", "At bottom of COR(X-Z)", "At bottom of SAG(Z-Y)",
                       "At top of TRA(X-Y)", "At top of COR(X-Z)", "At top of SAG(Z-Y)"});
    viewLevel_ = list({"1055", 16, 67, 134, 12}, levels);
    twoD_ = check({"1066", 14, 89, 140, 10}, "Annotation on 2D viewing");
    twoDLevel_ = list({"1056", 16, 101, 58, 12}, levels);
    twoDPlace_ = list({"1057", 78, 101, 76, 12}, {"Show at bottom", "Show at top"});
    colorBar_ = check({"1204", 14, 120, 62, 10}, "Color bar (1)");
    // Four entries, indexes 0 to 3; UpdateControls checks stored options against that upper limit.
    barOption_ = list({"1058", 78, 118, 76, 12}, {"Matched range", "Unmatched range",
                                                  "Matched, no label", "Unmatched, no label"});
    scaleBar_ = check({"1195", 14, 134, 130, 10}, "Scale bar (1)");
    fileName_ = check({"1190", 14, 146, 130, 10}, "File name + ID");
    acqCondition_ = check({"1191", 14, 158, 130, 10}, "Acquisition condition");
    acqDuration_ = check({"1201", 14, 170, 130, 10}, "Acquisition duration");
    acqTime_ = check({"1203", 14, 182, 130, 10}, "Acquisition time");
    scanner_ = check({"1192", 14, 194, 130, 10}, "Scanner info");
    manufacturer_ = check({"1202", 14, 206, 130, 10}, "Manufacturer info");
    institute_ = check({"1193", 14, 220, 70, 10}, "Organisation (2)");
    instituteEdit_ = edit({"1188", 86, 219, 68, 12});
    operator_ = check({"1197", 14, 236, 70, 10}, "Operator (2)");
    operatorEdit_ = edit({"1189", 86, 235, 68, 12});
    label({nullptr, 165, 90, 50, 40}, "Remarks* \n\n(<64-letters\n    per line)");
    // The rows are 14 units apart, at 90, 104 and 118.
    for (int i = 0; i < 3; ++i) {
        static const char* const kIds[] = {"1185", "1186", "1187"};
        remarks_[i] = edit({kIds[i], 216, 90 + 14 * i, 107, 12});
    }
    textSample = new CColorStatic(this);
    textSample->setToolTip(QStringLiteral("Text color "));
    at(textSample, {"1196", 171, 16, 100, 30});
    backSample = new CColorStatic(this);
    backSample->setToolTip(QStringLiteral("bkgrd color"));
    at(backSample, {"1198", 276, 16, 42, 30});
    userBackground_ = check({"1068", 171, 52, 148, 10}, "User-defined text bkg");
    transparent_ = check({"1067", 171, 66, 148, 10}, "Transparent text background on image");
    label({nullptr, 165, 134, 158, 18},
          "*When applying, these items will be kept for the dataset, instead of in the setting "
          "file.");
    label({nullptr, 165, 160, 100, 8}, "Annotation settings ");
    fileShown_ = edit({"1194", 165, 170, 116, 12});
    fileShown_->setReadOnly(true);
    BlendIntoDialog(fileShown_);
    auto* load = new QPushButton(QStringLiteral("..."), this);
    at(load, {"1199", 284, 170, 18, 12});
    auto* saveAs = new QPushButton(QStringLiteral("Save as ..."), this);
    at(saveAs, {"1200", 165, 188, 60, 14});
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    at(apply_, {"1083", 165, 248, 50, 14});
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    at(ok, {"1", 219, 248, 50, 14});
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    at(cancel, {"2", 273, 248, 50, 14});

    // clicked and activated are emitted for user actions but not for setChecked or
    // setCurrentIndex, so UpdateControls can fill these controls without counting modifications.
    for (QCheckBox* box : {pane_, scaleBar_, fileName_, acqCondition_, acqDuration_, acqTime_,
                           scanner_, manufacturer_, colorBar_})
        connect(box, &QCheckBox::clicked, this, &CAnnotationDlg::Count);
    for (QComboBox* combo : {viewPlace_, viewLevel_, twoDLevel_, twoDPlace_, barOption_})
        connect(combo, &QComboBox::activated, this, &CAnnotationDlg::Count);
    for (QLineEdit* line : {instituteEdit_, operatorEdit_, remarks_[0], remarks_[1], remarks_[2]})
        connect(line, &QLineEdit::editingFinished, this, [this, line] {
            // editingFinished also comes when the field merely loses focus. isModified is true
            // only after typing, since setText clears it, and resetting it below keeps one edit
            // from being counted twice.
            if (line->isModified()) Count();
            line->setModified(false);
        });
    connect(views_, &QCheckBox::clicked, this, &CAnnotationDlg::OnViewsCheck);
    connect(twoD_, &QCheckBox::clicked, this, &CAnnotationDlg::OnTwoDCheck);
    // The text field can be edited only while its box is ticked; its text is kept when the box is
    // cleared.
    connect(institute_, &QCheckBox::clicked, this, [this](bool on) {
        Count();
        instituteEdit_->setEnabled(on);
    });
    connect(operator_, &QCheckBox::clicked, this, [this](bool on) {
        Count();
        operatorEdit_->setEnabled(on);
    });
    // The lambda is needed because a direct connection would pass the checked state as `count`,
    // and unticking would then not be counted.
    connect(userBackground_, &QCheckBox::clicked, this, [this] { OnUserBackground(true); });
    connect(transparent_, &QCheckBox::clicked, this, &CAnnotationDlg::OnTransparent);
    connect(backSample, &CColorStatic::clicked, this, &CAnnotationDlg::OnBackgroundSample);
    connect(textSample, &CColorStatic::clicked, this, &CAnnotationDlg::OnTextSample);
    connect(load, &QPushButton::clicked, this, &CAnnotationDlg::OnLoad);
    connect(saveAs, &QPushButton::clicked, this, &CAnnotationDlg::OnSaveAs);
    connect(apply_, &QPushButton::clicked, this, &CAnnotationDlg::OnApply);
    // OK applies whatever nModifications says: ApplyChanges finds the differences itself by
    // comparing with the record.
    connect(ok, &QPushButton::clicked, this, [this] {
        OnApply();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &CAnnotationDlg::reject);
}

// Only the pointers are kept, so the record and the string must outlive the dialog. With a null
// record the samples keep their own colours and font.
void CAnnotationDlg::SetSettings(AnnotationSettings* settings, std::string* settingsFile) {
    pAnnot = settings;
    pstrSettingsFile = settingsFile;
    if (!settings) return;
    textSample->SetColor(RefOf(settings->rgbText));
    backSample->SetColor(RefOf(settings->rgbBack));
    if (RefOf(settings->rgbBack) != textSample->crBackground)
        textSample->SetBackground(RefOf(settings->rgbBack));
    // A record without a font leaves the sample's font as it is.
    if (settings->pFont) textSample->lfFont = *settings->pFont;
}

// The controls are filled on the first show only, not in the constructor, because the record and
// view mode are attached between the two. Hiding and showing the dialog again keeps what is in the
// controls.
void CAnnotationDlg::showEvent(QShowEvent* event) {
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

int CAnnotationDlg::OnInitDialog() {
    textSample->bSwatch = 0;
    backSample->bSwatch = 1;
    // nModifications starts at 0, so Apply is normally disabled here until Count enables it.
    apply_->setEnabled(nModifications > 0 && iDocViewMode > 0);
    UpdateControls();
    return 1;
}

// Counts user actions, not net differences: ticking a box and unticking it again gives 2, though
// ApplyChanges then finds nothing to write. In view mode 0 Apply stays disabled and OK is the way
// to store edits.
void CAnnotationDlg::Count() {
    ++nModifications;
    apply_->setEnabled(nModifications > 0 && iDocViewMode != 0);
}

// The lists are set from the record each time they appear, so a selection not yet applied is
// dropped when the box is unticked and ticked again.
void CAnnotationDlg::ShowViewLists() {
    const bool shown = views_->isChecked() && pAnnot;
    viewPlace_->setVisible(shown);
    viewLevel_->setVisible(shown);
    if (shown) {
        viewPlace_->setCurrentIndex(pAnnot->iViewPlace);
        viewLevel_->setCurrentIndex(pAnnot->iViewLevel);
    }
}

// Refills every control group from the record, replacing edits not yet applied. The colour samples
// are read here rather than set, so SetSettings or OnLoad has to give them the record's colours
// first.
void CAnnotationDlg::UpdateControls() {
    const bool record = pAnnot != nullptr;
    textSample->setEnabled(record);
    backSample->setEnabled(record);
    transparent_->setEnabled(record);
    fileShown_->setText(
        pstrSettingsFile
            ? QString::fromStdString(std::filesystem::path(*pstrSettingsFile).filename().string())
            : QString());
    // The record has no flag of its own for a user-defined background here. The box is inferred:
    // it is ticked when the background colour differs from the contrast colour the text sample
    // reports.
    const bool userBackground = backSample->crColor != textSample->GetContrastBackground();
    userBackground_->setChecked(userBackground);
    backSample->setVisible(userBackground);
    backSample->setEnabled(userBackground && record);
    // Cleared first, so that an empty field or a missing record leaves no old text behind.
    instituteEdit_->clear();
    operatorEdit_->clear();
    for (QLineEdit* line : remarks_) line->clear();
    // The first six entries must stay in the same order as `values` below, which the loop pairs by
    // index. The last two also depend on text fields and are set separately; all eight are
    // disabled together when there is no record.
    QCheckBox* items[] = {scaleBar_, fileName_,     acqCondition_, acqDuration_,
                          scanner_,  manufacturer_, institute_,    operator_};
    if (record) {
        AnnotationSettings& a = *pAnnot;
        transparent_->setChecked(a.bTransparentText);
        // When the record holds both kinds of background, the user-defined one wins:
        // OnUserBackground unticks the transparent box. Passing false keeps this from counting as
        // a user's modification.
        if (a.bTransparentText && userBackground_->isChecked()) OnUserBackground(false);
        // Any nonzero pane mode shows as ticked; which nonzero value it is cannot be seen in the
        // dialog.
        pane_->setChecked(a.nPaneMode != 0);
        views_->setChecked(a.bViewAnnotation);
        ShowViewLists();
        twoD_->setChecked(a.b2DAnnotation);
        twoDLevel_->setCurrentIndex(a.i2DLevel);
        twoDPlace_->setCurrentIndex(a.i2DPlace);
        twoDLevel_->setEnabled(a.b2DAnnotation);
        twoDPlace_->setEnabled(a.b2DAnnotation);
        colorBar_->setChecked(a.bColorBar);
        // An option past the last list entry, such as 4, is reset to 0 in the record itself,
        // without waiting for Apply and without being counted.
        if (a.iColorBarOption > 3) a.iColorBarOption = 0;
        barOption_->setCurrentIndex(a.iColorBarOption);
        const uint8_t values[] = {a.bScaleBar,    a.bObjectName, a.bAcqInfo,
                                  a.bAcqDuration, a.bScanner,    a.bManufacturer};
        for (int i = 0; i < 6; ++i) {
            items[i]->setChecked(values[i]);
            items[i]->setEnabled(true);
        }
        acqTime_->setChecked(a.bAcqStartTime);
        institute_->setChecked(a.bInstitute);
        operator_->setChecked(a.bOperator);
        instituteEdit_->setEnabled(a.bInstitute);
        operatorEdit_->setEnabled(a.bOperator);
        if (a.szInstitute[0])
            instituteEdit_->setText(FieldText(a.szInstitute, sizeof a.szInstitute));
        if (a.szOperator[0]) operatorEdit_->setText(FieldText(a.szOperator, sizeof a.szOperator));
        for (int i = 0; i < 3; ++i)
            remarks_[i]->setText(FieldText(a.szRemark[i], sizeof a.szRemark[i]));
    } else {
        transparent_->setChecked(false);
        pane_->setChecked(false);
        twoD_->setChecked(false);
        viewPlace_->setVisible(false);
        viewLevel_->setVisible(false);
        viewPlace_->setEnabled(false);
        viewLevel_->setEnabled(false);
        for (QCheckBox* item : items) item->setEnabled(false);
    }
    // Remarks can be edited only in a view mode above 0, the same condition under which
    // ApplyChanges stores them.
    for (QLineEdit* line : remarks_) line->setEnabled(iDocViewMode > 0);
}

void CAnnotationDlg::OnViewsCheck() {
    Count();
    ShowViewLists();
}

// Unlike the lists for the views, these two stay visible and are only disabled, so their selection
// survives toggling the box.
void CAnnotationDlg::OnTwoDCheck() {
    Count();
    twoDLevel_->setEnabled(twoD_->isChecked());
    twoDPlace_->setEnabled(twoD_->isChecked());
}

// `count` is true for a user's click and false when other code calls this to bring the controls
// into line. Without a record the box is unticked again, so a user background cannot be chosen
// then.
void CAnnotationDlg::OnUserBackground(bool count) {
    if (count) Count();
    if (userBackground_->isChecked() && pAnnot) {
        if (backSample->crColor != textSample->crBackground)
            textSample->SetBackground(backSample->crColor);
        backSample->setVisible(true);
        backSample->setEnabled(true);
        // Keeps the two background modes exclusive from this side; OnTransparent does it from the
        // other.
        transparent_->setChecked(false);
    } else {
        userBackground_->setChecked(false);
        textSample->UpdateBackground();
        backSample->setVisible(false);
        backSample->setEnabled(false);
    }
}

void CAnnotationDlg::OnTransparent() {
    Count();
    // The two backgrounds exclude each other.
    if (transparent_->isChecked() && userBackground_->isChecked()) {
        // The box must be unticked before the call. OnUserBackground would otherwise take its
        // first branch and untick the transparent box the user has just ticked. The action is
        // already counted, hence false.
        userBackground_->setChecked(false);
        OnUserBackground(false);
    }
}

void CAnnotationDlg::OnBackgroundSample() {
    Count();
    // The chooser starts from the current colour and works on a local variable, so cancelling
    // leaves both samples as they were.
    uint32_t color = backSample->crColor;
    if (!ChooseColor(this, color)) return;
    // Both samples take the colour, the text sample as its background, so the combination is
    // previewed. The record gets it only in ApplyChanges.
    backSample->SetColor(color);
    textSample->SetBackground(color);
}

void CAnnotationDlg::OnTextSample() {
    Count();
    const bool userBackground = userBackground_->isChecked();
    // Font and text colour are chosen together, so both are set in the sample and wait there until
    // they are applied.
    FontChoice choice{textSample->lfFont, textSample->crColor};
    if (!ChooseFont(this, choice)) return;
    textSample->lfFont = choice.font;
    textSample->crColor = choice.color;
    textSample->update();
    // With a user background, the text sample is given that colour again. Without one, the
    // background sample follows the text sample, so ticking the box later starts from the colour
    // already shown.
    if (userBackground)
        textSample->SetBackground(backSample->crColor);
    else if (pAnnot)
        backSample->SetColor(textSample->crBackground);
}

// Writes field by field into the live record, counting each difference, and returns 0 at once when
// no record is attached. List values are taken only while their box is ticked; otherwise the
// stored choice is kept.
int CAnnotationDlg::ApplyChanges() {
    if (!pAnnot) return 0;
    AnnotationSettings& a = *pAnnot;
    int changes = 0;
    bool prepare = false;
    // Only a switch between off and on counts. A record with mode 1 keeps it while the box stays
    // ticked; turning the pane on stores 100.
    if (pane_->isChecked() != (a.nPaneMode != 0)) {
        a.nPaneMode = pane_->isChecked() ? 100 : 0;
        prepare = a.nPaneMode != 0;
        ++changes;
    }
    Take(a.bViewAnnotation, views_->isChecked(), changes);
    if (views_->isChecked()) {
        Take(a.iViewPlace, viewPlace_->currentIndex(), changes);
        // Comparing the count before and after tells whether this Take changed its field. Going
        // from level 0 to 1 asks for preparation, going from 2 to 0 does not.
        const int before = changes;
        Take(a.iViewLevel, viewLevel_->currentIndex(), changes);
        prepare = prepare || (changes > before && a.iViewLevel >= 1);
    }
    // Only the switch itself is watched: turning 2D annotation on asks for preparation, while
    // changing its level or place does not.
    const int before2D = changes;
    Take(a.b2DAnnotation, twoD_->isChecked(), changes);
    prepare = prepare || (changes > before2D && a.b2DAnnotation);
    if (twoD_->isChecked()) {
        Take(a.i2DLevel, twoDLevel_->currentIndex(), changes);
        Take(a.i2DPlace, twoDPlace_->currentIndex(), changes);
    }
    // Comes after the pane, view and 2D fields are stored, and runs once however many of the tests
    // above asked for it. The frame or its active view may be absent, in which case only the
    // document is prepared.
    if (prepare && doc_) {
        doc_->PrepareAnnotation(0, 0);
        if (DocumentView* view = doc_->Frame() ? doc_->Frame()->ActiveView() : nullptr) {
            view->LayoutWindows(doc_->bFitToScreen);
            view->UpdateColorScales(1);
        }
    }
    Take(a.bScaleBar, scaleBar_->isChecked(), changes);
    Take(a.bColorBar, colorBar_->isChecked(), changes);
    if (colorBar_->isChecked()) Take(a.iColorBarOption, barOption_->currentIndex(), changes);
    Take(a.bObjectName, fileName_->isChecked(), changes);
    Take(a.bAcqInfo, acqCondition_->isChecked(), changes);
    Take(a.bAcqDuration, acqDuration_->isChecked(), changes);
    Take(a.bAcqStartTime, acqTime_->isChecked(), changes);
    Take(a.bScanner, scanner_->isChecked(), changes);
    Take(a.bManufacturer, manufacturer_->isChecked(), changes);
    Take(a.bInstitute, institute_->isChecked(), changes);
    // Compares with the field's text up to its terminator or its size, and copies only when they
    // differ. The result tells the caller whether this particular field changed, which the remarks
    // below need.
    auto takeText = [&](char* field, size_t size, const QLineEdit* edit) {
        const std::string text = edit->text().toStdString();
        if (text == std::string(field, strnlen(field, size))) return false;
        CopyAnnotationText(field, size, text);
        ++changes;
        return true;
    };
    // The text is stored even when its box is unticked, so it is still there when the box is
    // ticked again.
    takeText(a.szInstitute, sizeof a.szInstitute, instituteEdit_);
    Take(a.bOperator, operator_->isChecked(), changes);
    takeText(a.szOperator, sizeof a.szOperator, operatorEdit_);
    // Font, colours and transparency are written as one group, and only when the record has a font
    // to write into.
    if (a.pFont) {
        if (!LogFontEquals(textSample->lfFont, *a.pFont)) {
            *a.pFont = textSample->lfFont;
            ++changes;
        }
        if (textSample->crColor != RefOf(a.rgbText)) {
            StoreRef(a.rgbText, textSample->crColor);
            ++changes;
        }
        // Without a user background, the text sample's own background is stored. UpdateControls
        // later works out the box's state from this colour.
        const COLORREF back =
            userBackground_->isChecked() ? backSample->crColor : textSample->crBackground;
        if (back != RefOf(a.rgbBack)) {
            StoreRef(a.rgbBack, back);
            ++changes;
        }
        Take(a.bTransparentText, transparent_->isChecked(), changes);
    }
    // takeText stands to the left of || so that it runs for each of the three lines. In the other
    // order, the first changed remark would short-circuit the test and the following lines would
    // not be stored.
    bool remarkChanged = false;
    if (iDocViewMode > 0)
        for (int i = 0; i < 3; ++i)
            remarkChanged =
                takeText(a.szRemark[i], sizeof a.szRemark[i], remarks_[i]) || remarkChanged;
    // The file is saved only when something differed. If saving fails the user is warned, but the
    // changes remain in the record and are still returned.
    if (doc_ && changes > 0) {
        std::string message;
        if (!doc_->SaveAnnotationSettings(message, nullptr, remarkChanged && iDocViewMode > 0))
            MessageBox(this,
                       QString::fromStdString(message + "\nChanges are not saved for later use.\n"),
                       QStringLiteral("Warning"), MB_OK | MB_ICONEXCLAMATION);
    }
    return changes;
}

// The view is redrawn even when nothing differed. The count is cleared afterwards, so closing the
// dialog then asks no question.
void CAnnotationDlg::OnApply() {
    ApplyChanges();
    // && binds tighter than ?:, so the active view is asked for only when both the document and
    // its frame exist.
    if (DocumentView* view = doc_ && doc_->Frame() ? doc_->Frame()->ActiveView() : nullptr) {
        // The windows are drawn again with the colours they have, now with the new annotation.
        doc_->SetSlicePositions(-10, -1, -1, -1);
        view->Invalidate(true);
    }
    nModifications = 0;
    apply_->setEnabled(false);
}

// Qt also calls this when the window is closed by its title bar button. It discards only edits
// since the last Apply or load; what was applied before stays in the record.
void CAnnotationDlg::reject() {
    if (nModifications > 0 &&
        MessageBox(this,
                   QStringLiteral("There might be unsaved modifications. \nDiscard them and exit?"),
                   QStringLiteral("Attention!"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QDialog::reject();
}

void CAnnotationDlg::OnLoad() {
    if (!pstrSettingsFile || !doc_ || !pAnnot) return;
    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Load an existing setting file (*.ini) for annotation");
    request.filters = {QStringLiteral("INI format (*.ini)")};
    request.mustExist = true;
    request.path = QString::fromStdString(*pstrSettingsFile);
    const std::string file = ChooseOpenFile(request).toStdString();
    // An empty name means the choice was cancelled. Picking the current file again does nothing,
    // so it does not bring back the settings stored there.
    if (file.empty() || SameFileName(file, *pstrSettingsFile)) return;
    // The copy reads into a font of its own, starting from the current one.
    AnnotationSettings copy = *pAnnot;
    // Copying the record copies its font pointer too, so loading straight into the copy would
    // overwrite the live font. A record without a font uses a zeroed one, and whatever is loaded
    // into it is dropped below.
    LOGFONT font = pAnnot->pFont ? *pAnnot->pFont : LOGFONT{};
    copy.pFont = &font;
    std::string message;
    // On failure only the copy has been touched: the record, the file name and the pending edits
    // are unchanged.
    if (!doc_->LoadAnnotationSettings(message, file.c_str(), &copy, 0)) {
        MessageBox(
            this,
            QString::fromStdString(message + "\nFailed loading. Previous setting is not altered."),
            QStringLiteral("Warning!"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The record's own pointer must be put back before the copy is assigned, or the record would
    // keep the address of the local `font` after this method returns.
    copy.pFont = pAnnot->pFont;
    if (copy.pFont) *copy.pFont = font;
    *pAnnot = copy;
    *pstrSettingsFile = file;
    // From the file only on or off is used; the value itself depends on the current view. A loaded
    // 100 becomes 1 in kView3D, and a loaded 1 becomes 100 outside the three modes named here.
    if (pAnnot->nPaneMode != 0) {
        const int mode = iDocViewMode;
        pAnnot->nPaneMode =
            mode == kView3D || mode == kView3DVoi || mode == kViewOverlay3D ? 1 : 100;
    }
    // The samples are set before UpdateControls, which compares their colours to decide whether
    // the user background box is ticked.
    textSample->SetColor(RefOf(pAnnot->rgbText));
    textSample->SetBackground(RefOf(pAnnot->rgbBack));
    backSample->SetColor(RefOf(pAnnot->rgbBack));
    if (pAnnot->pFont) textSample->lfFont = *pAnnot->pFont;
    UpdateControls();
    if (DocumentView* view = doc_->Frame() ? doc_->Frame()->ActiveView() : nullptr)
        view->Invalidate(true);
    // The controls now show the loaded record, so no edit is pending.
    nModifications = 0;
    apply_->setEnabled(false);
}

// Saves through the document alone, so edits in the controls that have not been applied are not
// included.
void CAnnotationDlg::OnSaveAs() {
    if (!pAnnot || !doc_ || !pstrSettingsFile) return;
    const std::string defaultFile = doc_->strSystemFolder + "/TQ_Annotation.ini";
    FileDialogRequest request;
    request.owner = this;
    request.caption =
        QStringLiteral("Select a file name (*.ini) to keep current settings of annotation");
    request.filters = {QStringLiteral("INI file (*.ini)")};
    request.overwritePrompt = true;
    request.path = QString::fromStdString(*pstrSettingsFile);
    // A wrong extension, if the user wants to try again, and a declined confirmation both lead
    // back to the file chooser. Cancelling the chooser ends the loop, as does a save attempt,
    // successful or not.
    for (;;) {
        const std::string file = ChooseSaveFile(request).toStdString();
        if (file.empty()) return;
        // compare returns nonzero when the texts differ. A name ending in .INI passes, while
        // a.ini.txt has the extension .txt and is refused.
        if (QString::fromStdString(std::filesystem::path(file).extension().string())
                .compare(".ini", Qt::CaseInsensitive)) {
            if (MessageBox(
                    this,
                    QStringLiteral("Please select a file name with ini as extension. Try again?"),
                    QStringLiteral("Attention!"), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            continue;
        }
        // Decides both the wording of the question and whether a copy to the default file follows.
        const bool isDefault = SameFileName(file, defaultFile);
        const char* text =
            std::filesystem::exists(file)
                ? (isDefault
                       ? "The selected file is the default file.\n It will be overwritten by "
                         "current settings.\n"
                       : "The selected file will be overwritten and will be made as default.\n The "
                         "settings will also be copied to the system folder.\n")
                : (isDefault ? "The selected file is the default file.\n Current settings will be "
                               "saved there.\n"
                             : "Current settings will be saved in the selected file.\n The "
                               "settings will also be copied to the system folder.\n");
        if (MessageBox(this, QString::fromLatin1(text) + QStringLiteral("\nContinue?\n"),
                       QStringLiteral("Attention!"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            continue;
        std::string message;
        // The current file name and the name on display change only after a successful save.
        if (doc_->SaveAnnotationSettings(message, file.c_str(), 0)) {
            *pstrSettingsFile = file;
            fileShown_->setText(
                QString::fromStdString(std::filesystem::path(file).filename().string()));
            // Skipped for the default file, which would otherwise be copied onto itself.
            if (!isDefault) CopyOver(file, defaultFile);
        } else {
            MessageBox(this,
                       QString::fromStdString(message) +
                           QStringLiteral("\nFailed to save settings in: \n %1")
                               .arg(QString::fromStdString(file)),
                       QStringLiteral("Attention!"), MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
}

void OnPrefAnnotation(CTarvelDoc* doc, QWidget* owner) {
    if (doc && doc->Frame()) doc->Frame()->StopAnimation(100);
    CAnnotationDlg dialog(doc, owner);
    if (doc) {
        // The dialog works directly on the document's members. They are attached before RunModal
        // because the first show reads them.
        dialog.SetSettings(&doc->annotSettings, &doc->strAnnotationFile);
        dialog.iDocViewMode = doc->iViewMode;
    }
    RunModal(dialog);
}
