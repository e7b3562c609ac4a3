// Help: the user guide and the about box, both small modal dialogs built
// anew on each opening so that they always speak the current language.
#include "playerwindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString programVersion = QStringLiteral("0.13.2");

const QString helpStyle = QStringLiteral(
        "QDialog { background: #101d2b; }"
        "QLabel { color: #eaf8ff; }"
        "QPushButton { background: #243e53; color: #eaf8ff; border: 1px solid #58758c;"
        " border-radius: 6px; padding: 7px 18px; }"
        "QPushButton:hover { background: #30556d; border-color: #49d9dd; }");

} // namespace

void PlayerWindow::showHelp(bool about)
{
    holdControls();

    QDialog dialog(this);
    dialog.setObjectName(about ? QStringLiteral("aboutDialog") : QStringLiteral("instructionsDialog"));
    dialog.setLayoutDirection(Qt::LeftToRight);
    dialog.setWindowTitle(text(about ? QStringLiteral("menu.about") : QStringLiteral("menu.instructions")));
    dialog.setMinimumSize(400, 220);
    dialog.setStyleSheet(helpStyle);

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
    }
    layout->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(text(QStringLiteral("common.ok")));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);

    dialog.exec();

    if (isFullScreen())
        revealControls();
}
