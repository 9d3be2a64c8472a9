#include "ui/about_box.h"

#include <QGridLayout>
#include <string>

#include "core/view/about_text.h"
#include "ui/logo.h"
#include "ui/twips.h"

namespace mvs {
namespace {

constexpr int kLogoTwips = 540;

}  // namespace

/// Qt ends a line with a line feed alone.
QString qtLines(const std::string& text) {
    return QString::fromLatin1(text.c_str()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Image2_(this),
      lblTitle_(this),
      separator_(this),
      lblDisclaimer_(this),
      cmdOK_(tr("OK"), this) {
    setWindowTitle(QString::fromLatin1(aboutCaption().c_str()));
    setObjectName(QStringLiteral("frmAbout"));

    const int logoSize = pixelsOfTwips(this, kLogoTwips);
    Image2_.setPixmap(programLogo(logoSize));
    Image2_.setFixedSize(logoSize, logoSize);
    lblTitle_.setObjectName(QStringLiteral("lblTitle"));
    lblTitle_.setText(qtLines(aboutProductLines()));
    lblDisclaimer_.setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer_.setWordWrap(true);
    lblDisclaimer_.setText(qtLines(kAboutDescription));
    separator_.setFrameShape(QFrame::HLine);
    separator_.setFrameShadow(QFrame::Sunken);
    cmdOK_.setObjectName(QStringLiteral("cmdOK"));
    cmdOK_.setDefault(true);
    connect(&cmdOK_, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);  // NOLINT(cppcoreguidelines-owning-memory): owned by this
    grid->addWidget(&Image2_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(&lblTitle_, 0, 1);
    grid->addWidget(&separator_, 1, 0, 1, 2);
    grid->addWidget(&lblDisclaimer_, 2, 0, 1, 2);
    grid->addWidget(&cmdOK_, 3, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    lblDisclaimer_.setFixedWidth(pixelsOfTwips(this, 5400));
}

}  // namespace mvs
