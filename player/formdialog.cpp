#include "formdialog.h"

#include "dialoglook.h"
#include "passphrase.h"
#include "widgettext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout *makePassphraseForm(QDialog *dialog, const QString &objectName, const QString &title,
                                const QString &prompt)
{
    dialog->setObjectName(objectName);
    dialog->setLayoutDirection(Qt::LeftToRight);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(420);
    applyDialogLook(dialog);
    auto *layout = new QVBoxLayout(dialog);
    auto *promptLabel = new QLabel(prompt, dialog);
    promptLabel->setWordWrap(true);
    layout->addWidget(promptLabel);
    return layout;
}

QLabel *makeErrorLine(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *error = new QLabel(text, parent);
    error->setObjectName(objectName);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color:#ffadad;"));
    return error;
}

void showFormError(QLabel *errorLine, const QString &text)
{
    errorLine->setText(text);
    // A window's minimum size ignores how wrapped labels grow when they get
    // narrower, so the height the form needs at its width is asked for here.
    // Layouts and cached size hints are refreshed up to the window first:
    // left alone, they would catch up only through posted layout requests.
    QWidget *dialog = errorLine->window();
    for (QWidget *widget = errorLine->parentWidget(); widget; widget = widget->parentWidget()) {
        if (QLayout *layout = widget->layout())
            layout->invalidate();
        if (widget == dialog)
            break;
        widget->updateGeometry();
    }
    // As a minimum, which the layout keeps and the window manager honours.
    const int needed = dialog->heightForWidth(dialog->width());
    if (needed > dialog->height())
        dialog->setMinimumHeight(needed);
}

QDialogButtonBox *makeOkCancel(QDialog *dialog, const QString &okText, const QString &cancelText)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    buttons->button(QDialogButtonBox::Cancel)->setText(cancelText);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLabel *makeNameLabel(const QString &name, QWidget *parent, const QString &toolTip)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->ensurePolished();
    const QString shown = displayName(name);
    label->setText(QFontMetrics(label->font()).elidedText(shown, Qt::ElideMiddle, nameWidth));
    label->setToolTip(toolTip.isEmpty() ? shown : displayName(QDir::toNativeSeparators(toolTip)));
    return label;
}

QLineEdit *makePasswordField(const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

vcrypt::Passphrase takePassphrase(QLineEdit *field)
{
    QString typed = field->text();
    // The field lets go of the buffer before the passphrase takes it over, so
    // that the passphrase is its only holder and erases it in place.
    field->setText(QString());
    return vcrypt::Passphrase(std::move(typed));
}

void clearPasswordField(QLineEdit *field)
{
    takePassphrase(field);
}
