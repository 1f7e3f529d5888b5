/*
 * Builds the About dialog in code, with fixed geometry in dialog units, and then fills its labels
 * from the program's version information.
 */
#include "shell/CAboutDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "core/version_info.h"
#include "platform/qt/DialogUnits.h"

namespace {

// The rectangle is in dialog units and is converted here. The dialog is the label's parent and
// deletes it, so the returned pointer is valid only as long as the dialog lives.
QLabel* AddStatic(QDialog* dialog, const DialogUnits& du, const char* id, const QString& text,
                  const QRect& rect) {
    auto* label = new QLabel(text, dialog);
    label->setObjectName(id);
    label->setGeometry(du.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(const QString& programPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      productFont_(QStringLiteral("System")) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral(" About Tarvel"));
    productFont_.setPointSize(8);
    // The units come from the dialog's own font, so the layout scales with it; the product font
    // plays no part.
    const DialogUnits du(font());
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    icon->setGeometry(du.Rect(11, 17, 20, 20));
    productName_ = AddStatic(this, du, "1030", QStringLiteral("Tarvel"), QRect(40, 10, 180, 8));
    version_ = AddStatic(this, du, "1027", QStringLiteral("Version"), QRect(40, 22, 180, 8));
    legalNotice_ =
        AddStatic(this, du, "1026", QStringLiteral("Copyright (C)"), QRect(40, 34, 180, 8));
    homeDir_ = AddStatic(this, du, "1031", QStringLiteral("Home dir: "), QRect(40, 46, 230, 8));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.Rect(229, 7, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(du.X(290), du.Y(62));
    // Must come last, because it writes into the labels created above.
    OnInitDialog(programPath);
}

void CAboutDlg::OnInitDialog(const QString& programPath) {
    FileVersionInfo info{};
    // Without version information the constructor's texts stay, and the program path is not shown
    // either.
    if (!GetVersionInfo(&info, nullptr, 4)) return;
    version_->setText(QString::fromLatin1(info.versionText) + QStringLiteral(" 64-bit"));
    productName_->setFont(productFont_);
    productName_->setText(QString::fromLatin1(info.productName));
    legalNotice_->setText(QString::fromLatin1(info.legalNotice));
    // An empty path blanks the whole line, caption included.
    homeDir_->setText(programPath.isEmpty() ? QString()
                                            : QStringLiteral("Home dir.: ") + programPath);
}
