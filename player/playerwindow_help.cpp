// Help: the user guide and the about box, modal dialogs built anew on each
// opening so that they always speak the current language.
#include "playerwindow.h"

#include "dialoglook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString programVersion = QStringLiteral("0.13.2");

// The guide of the language, from the resource beside its catalogue.
QString guideText(const QString &code)
{
    QFile file(QStringLiteral(":/languages/guide_%1.md").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

void PlayerWindow::showHelp(bool about)
{
    const ModalHold hold(this);
    QDialog dialog(this);
    dialog.setObjectName(about ? QStringLiteral("aboutDialog") : QStringLiteral("instructionsDialog"));
    dialog.setLayoutDirection(Qt::LeftToRight);
    dialog.setWindowTitle(text(about ? QStringLiteral("menu.about") : QStringLiteral("menu.instructions")));
    dialog.setMinimumSize(400, 220);
    if (!about)
        dialog.resize(620, 560);
    applyDialogLook(&dialog);

    auto *layout = new QVBoxLayout(&dialog);
    if (about) {
        auto *icon = new QLabel(&dialog);
        icon->setPixmap(QIcon(QStringLiteral(":/assets/cinevault-icon-1024.png")).pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);

        auto *info = new QLabel(&dialog);
        info->setObjectName(QStringLiteral("aboutInfo"));
        // A translation's markup is shown as it stands, never interpreted.
        info->setTextFormat(Qt::PlainText);
        info->setAlignment(Qt::AlignCenter);
        info->setWordWrap(true);
        info->setText(text(QStringLiteral("about.info")).arg(programVersion, QString::fromLatin1(qVersion())));
        layout->addWidget(info);
        layout->addStretch();
    } else {
        auto *guide = new QTextBrowser(&dialog);
        guide->setObjectName(QStringLiteral("guideText"));
        guide->setOpenLinks(false);
        guide->setMarkdown(guideText(languageCode));
        layout->addWidget(guide, 1);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(text(QStringLiteral("common.ok")));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);

    dialog.exec();
}
