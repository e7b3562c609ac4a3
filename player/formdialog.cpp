#include "formdialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

QLabel *makeErrorLine(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *error = new QLabel(text, parent);
    error->setObjectName(objectName);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color:#ffadad;"));
    return error;
}

QDialogButtonBox *makeOkCancel(QDialog *dialog, const QString &okText, const QString &cancelText)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancelText);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
