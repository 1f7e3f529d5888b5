// Advanced > "Rename/Copy Dataset": the prompt-based road to a new prefix, digit count or shift
// of the open dataset; the files are moved or copied by CTarvelDoc::RenameCopyDataset.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <strings.h>

#include "document/CTarvelDoc.h"
#include "export/CRenameDatasetDlg.h"
#include "export/engine/dataset_renaming.h"
#include "formats/dataset_files.h"
#include "formats/dataset_recognition.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// atoi stops at the first character that is not part of a number and gives 0 for text without one.
// An emptied step field thus arrives as 0 and is turned down by the step test in AskNumbering,
// while an emptied shift field means no shift.
int Integer(const QString& text) { return std::atoi(text.toStdString().c_str()); }

// The numbering of the open dataset as the command recognises it.
struct Numbering {
    std::string source;
    int code = 4;  // digits, kFourPlusDigits, or 0 for a dataset declared without padding
    int first = 0;
    int step = 1;
    int count = 0;
    bool zeroPadded = true;
    // With first 1, step 2 and count 5 this gives 1 + 2 * 4 = 9. It relies on count being the
    // number of files, not the distance between the end numbers.
    int Last() const { return first + step * (count - 1); }
};

// A member of the other half of a 4+ dataset: the path less its index and extension, `number`
// written with at least four digits, and the extension.
std::string ProbeName(const std::string& path, int digits, int number) {
    // The extra 4 is the dot and a three-letter extension. A path too short for that gives an
    // empty name, which ProbeSeries counts as no series. For "a_9990.bmp", 4 digits and number
    // 10000, the first 10 - 4 - 4 = 2 characters are kept and the result is "a_10000.bmp".
    if (path.size() < size_t(digits) + 4) return {};
    return path.substr(0, path.size() - digits - 4) + FormatC("%04d", number) + "." +
           path.substr(path.size() - 3);
}

// The series of `probe` counted with `digits`; zero files when it is not one of two or more.
DatasetInfo ProbeSeries(const std::string& probe, int digits) {
    DatasetInfo info{};
    std::string report;
    // The empty name is tested first, so AnalyseDataset is not run on it. Whichever test fails,
    // only iTotalSeq is cleared; the other fields may be left half filled, so a caller has to look
    // at the count before it reads them.
    if (probe.empty() ||
        !AnalyseDataset(probe, &info, report, 0, nullptr, nullptr, nullptr,
                        static_cast<int8_t>(digits), 0) ||
        info.iTotalSeq < 2)
        info.iTotalSeq = 0;
    return info;
}

// Starts from what the document holds and changes it only for a series that crosses 10000, where
// names go from four digits to five and the document knows one half. The other half is looked for
// on disk through ProbeName and ProbeSeries, and its files are added to the count.
Numbering Recognise(const CTarvelDoc& doc) {
    Numbering n;
    n.source = doc.strFilePath;
    n.code = doc.nIndexLength;
    n.first = doc.dsInfo.iFirstSeq;
    // A step of at least 1 is what lets the two search loops below come to an end; with 0 they
    // would never reach or leave the 10000 border.
    n.step = std::max(1, int(doc.dsInfo.iSeqStep));
    n.count = doc.dsInfo.iTotalSeq;
    // A four-digit series counts as near the border when its last number is within ten steps of
    // 10000: from 9990 on with step 1, from 9950 on with step 5.
    if (n.code == 4 && doc.dsInfo.iLastFound >= 10000 - 10 * n.step) {
        n.code = kFourPlusDigits;
        // The probe number stays on the grid of first plus whole steps and is raised until it
        // needs five digits. With first 1, step 1 and count 9990 it starts at 9992 and ends at
        // 10000.
        int c = n.first + n.step * (n.count + 1);
        while (c < 10000) c += n.step;
        // Only the count grows here. The open file already lies in the lower half, so source and
        // first remain right for the joined series.
        n.count += ProbeSeries(ProbeName(n.source, 4, c), 5).iTotalSeq;
    } else if (n.code == 5 && n.first > 9999 && n.first <= 10000 + 10 * n.step) {
        // The probe must land in the 4-digit half, below 10000.
        int b = n.first - n.step;
        while (b > 9999) b -= n.step;
        const DatasetInfo lower = ProbeSeries(ProbeName(n.source, 5, b), 4);
        // Here the open file lies in the upper half, so the start of the series moves to the lower
        // one. When no lower half is found, the numbering stays a plain five-digit one and the
        // command will ask about it.
        if (lower.iTotalSeq > 0) {
            n.first = lower.iFirstSeq;
            n.count += lower.iTotalSeq;
            // The call passes 5 because source still carries five digits at this point. With first
            // 1, "a_10000.bmp" becomes "a_0001.bmp", and from here on source names a four-digit
            // file, which PrefixOf counts on for a 4+ series.
            n.source = ProbeName(n.source, 5, n.first);
            n.code = kFourPlusDigits;
        }
    }
    return n;
}

std::string PrefixOf(const Numbering& n) {
    // Without padding the index has no fixed width that could be cut off, so the prefix is worked
    // out by RenameSourcePrefix from a request marked as unpadded, and the folder is then taken
    // off.
    if (!n.zeroPadded) {
        RenameCopyRequest request;
        request.sourceFile = n.source;
        request.zeroPadded = false;
        return GetFileName(RenameSourcePrefix(request));
    }
    return GetDatasetPrefix(n.source, static_cast<int8_t>(n.code == kFourPlusDigits ? 4 : n.code));
}

// The first prompt for a numbering that is not 4, 4+ or 8 digits; false on Cancel.
bool AskNumbering(QWidget* owner, Numbering& n) {
    CAskValueDlg prompt(owner);
    prompt.titleText = QStringLiteral("The sequence in current dataset is not standard. ");
    prompt.messageText = QStringLiteral("Please specify.");
    prompt.labelText[0] = QStringLiteral("Number of digit in given dataset");
    prompt.labelText[1] = Q(FormatC("Starting sequence (%d)", n.first));
    prompt.labelText[2] = QStringLiteral("Last sequence");
    prompt.labelText[3] = QStringLiteral("Sequence step");
    // The fields are filled with the recognised values, so an answer of OK without edits keeps
    // them. The one dialog object serves every round of the loop below.
    prompt.valueText[0] = QString::number(n.code);
    prompt.valueText[1] = QString::number(n.first);
    prompt.valueText[2] = QString::number(n.Last());
    prompt.valueText[3] = QString::number(n.step);
    for (int i = 0; i < 4; ++i) prompt.valueShown[i] = 1;
    prompt.checkShown[0] = 1;
    prompt.checkText[0] = QStringLiteral("Zero-padded to same number of digits");
    prompt.checkState1 = 1;
    for (;;) {
        if (prompt.DoModal() != IDOK) return false;
        const int digits = Integer(prompt.valueText[0]);
        const int first = Integer(prompt.valueText[1]);
        const int last = Integer(prompt.valueText[2]);
        const int step = Integer(prompt.valueText[3]);
        // This test has to precede the division by step. A refused answer brings the prompt back
        // without a message.
        if (step < 1 || first < 0) continue;
        // Counts both ends: 1 to 9 with step 2 gives (2 + 9 - 1) / 2 = 5. A last number off the
        // grid is rounded down, so 1 to 10 also gives 5. A last number below the first gives less
        // than 2 and is refused as well.
        const int count = (step + last - first) / step;
        if (count < 2) continue;
        // The numbering is written only once the answers have passed, so Cancel leaves it as
        // Recognise made it.
        n.first = first;
        n.step = step;
        n.count = count;
        n.zeroPadded = prompt.checkState1 != 0;
        // Code 0 stands for an unpadded series, and the digit count typed in is then dropped.
        n.code = n.zeroPadded ? digits : 0;
        return true;
    }
}

// AskOutput overwrites these fields on each confirmed round, even one whose answers it then turns
// down, so they count only when it returns true.
struct Output {
    int digits = 8;
    int shift = 0;
    bool rename = false;
};

// The second prompt, repeated until its answers can be carried out; false on Cancel.
bool AskOutput(QWidget* owner, const Numbering& n, const std::string& prefix, Output& out) {
    CAskValueDlg prompt(owner);
    prompt.titleText = QStringLiteral("Rename/copy/shift the current dataset");
    if (!n.zeroPadded)
        prompt.messageText =
            Q(FormatC("Current prefix: %s, no zero-padding in sequence number", prefix.c_str()));
    else if (n.code == kFourPlusDigits)
        prompt.messageText = Q(FormatC("Current prefix: %s, sequence: 4+", prefix.c_str()));
    else
        prompt.messageText = Q(FormatC("Current prefix: %s, sequence: %d", prefix.c_str(), n.code));
    prompt.labelText[0] = Q(FormatC("Sequence length in output (preferred: 4, 8): %d", 8));
    prompt.labelText[1] = Q(FormatC("Shift the sequence by (up: +; down: -): %d", 0));
    prompt.valueText[0] = QStringLiteral("8");
    prompt.valueText[1] = QStringLiteral("0");
    prompt.valueShown[0] = prompt.valueShown[1] = 1;
    prompt.checkShown[0] = 1;
    prompt.checkText[0] = QStringLiteral("Rename, do not copy");
    prompt.checkState1 = 0;
    for (;;) {
        if (prompt.DoModal() != IDOK) return false;
        out.digits = Integer(prompt.valueText[0]);
        out.shift = Integer(prompt.valueText[1]);
        out.rename = prompt.checkState1 != 0;
        const int start = n.first + out.shift;
        // A negative start is a question, not a refusal: Yes accepts the shift with its loss, No
        // shows the prompt again. With first 5 and a shift of -8 the start is -3.
        if (start < 0) {
            const std::string text =
                FormatC(
                    "With given shift, start sequence would be negative: the first %d file(s) "
                    "will be lost.",
                    -start) +
                "\nDo you want to continue?";
            if (MessageBox(owner, Q(text), QStringLiteral("Attention!"), MB_YESNO) == IDYES)
                return true;
            continue;
        }
        // The last shifted number must stay below 10000 to fit four digits. For 9999 files from 1
        // with step 1, a shift of 1 gives 2 + 9998 = 10000 and is refused, while a shift of 0 ends
        // at 9999 and passes.
        if (out.digits == 4 && start + n.step * (n.count - 1) >= 10000) {
            MessageBox(owner,
                       QStringLiteral("With given shift and output digit, the last sequence(s) "
                                      "cann't be contained.\nPlease increase digit to 8, or "
                                      "reduce the shift."),
                       QStringLiteral("Attention!"), MB_OK);
            continue;
        }
        return true;
    }
}

}  // namespace

void CMainFrame::OnRenameCopyDataset() {
    SettleAnimation();
    CTarvelDoc* doc = document_;
    if (doc == nullptr || doc->strFilePath.size() <= 3) return;
    Numbering n = Recognise(*doc);
    std::string intro =
        "This function is provided to modify the number of digits in the sequence numbers to be "
        "Korvane software compatible.\nHowever, you can also use it to rename/copy a dataset or "
        "shift the sequence number. \n";
    // The three standard numberings only add a line to the introduction. Any other is put to the
    // user, whose answers replace those in n and are used by everything below.
    if (n.code == 4)
        intro += FormatC(
            "\nThe current dataset is a normal 4-digit dataset from %d to %d with "
            "step %d.\n",
            n.first, n.Last(), n.step);
    else if (n.code == kFourPlusDigits)
        intro += FormatC(
            "\nThe current dataset is a 4+ digit dataset from %d to %d with step %d, "
            "\nIt is not correctly recognized by Korvane software. \n",
            n.first, n.Last(), n.step);
    else if (n.code == 8)
        intro +=
            FormatC("\nThe current dataset is a 8-digit dataset from %d to %d with step %d. \n",
                    n.first, n.Last(), n.step);
    else if (!AskNumbering(this, n))
        return;
    // This has to come after AskNumbering, since the digit count and the padding confirmed there
    // decide where the prefix ends.
    const std::string prefix = PrefixOf(n);
    intro +=
        "\nPlease note: the default action is to copy the whole dataset, which may take "
        "significant time and requires more disk space. Renaming is much faster than "
        "copying, however, there is a small risk of corrupting your original dataset.\n"
        "\nContinue with this function?";
    if (MessageBox(this, Q(intro), QStringLiteral("Attention"), MB_OKCANCEL) != IDOK) return;
    Output out;
    if (!AskOutput(this, n, prefix, out)) return;

    FileDialogRequest request;
    request.owner = this;
    request.caption = QStringLiteral(
        "Select destination folder and fill in prefix (no sequence numbers, no file ext)");
    request.filters << QStringLiteral("All Files (*.*)");
    request.overwritePrompt = true;
    // Serves twice: as the path the file dialog proposes and as the name that the chosen one is
    // compared with.
    const std::string initial = GetFolder(n.source, true) + prefix;
    request.path = Q(initial);
    std::string destination;
    for (;;) {
        destination = ChooseOpenFile(request).toStdString();
        // An empty answer ends the command before a file is touched; one of up to three characters
        // opens the dialog again.
        if (destination.empty()) return;
        if (destination.size() <= 3) continue;
        // The underscore keeps the prefix apart from the index that follows. It is added before
        // the comparison and the search for existing files, so both work on the final prefix.
        if (destination.back() != '_') destination += '_';
        // Letter case is ignored, so a name that differs from the proposed one only in capitals is
        // turned down too.
        if (strcasecmp(destination.c_str(), initial.c_str()) == 0) {
            MessageBox(this,
                       QStringLiteral("Please specify a different prefix or folder. \nIt is not "
                                      "safe to rename/copy using the same file name."),
                       QStringLiteral("Attention!"), MB_OK);
            continue;
        }
        break;
    }
    std::string description;
    std::array<int32_t, 8> ranges{};
    // Any result other than 1 leads to the warning, whose text goes on from what the call put into
    // description. The search uses the output digit count, not that of the source.
    if (DescribeDatasetFiles(destination, &description, false, &ranges,
                             static_cast<int8_t>(out.digits)) != 1) {
        description +=
            FormatC("\nFiles  %s%s.%s", destination.c_str(),
                    std::string(size_t(std::max(0, out.digits)), '?').c_str(),
                    GetFileExt(n.source).c_str()) +
            "\npossibly exist (maybe partial dataset). It will be overwritten. "
            "\nTo avoid confusion, it is however recommended to use a free prefix, or remove the "
            "existing files manually first. \nContinue? ";
        if (MessageBox(this, Q(description), QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
            return;
    }
    // Source, count, first, step and code come from n and not from the document, because joining
    // the halves of a 4+ series or the first prompt may have changed them.
    doc->RenameCopyDataset(n.source, destination, n.count, n.first, n.step, n.code, out.digits,
                           out.rename ? 1 : 0, out.shift, 0, n.zeroPadded ? 1 : 0, 1);
}

void CMainFrame::OnRenameCopyShiftDataset() {
    CRenameDatasetDlg dialog(document_);
    RunModal(dialog);
}
