/*
 * Asks for a remote address in a form and keeps it open until the address is one the player
 * accepts. OK leads to acceptLocation, which closes the dialog only when remotelocation::isRemote
 * agrees; the caller then reads the result through location().
 */
#include "openlocationdialog.h"

#include "formdialog.h"
#include "remotelocation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

OpenLocationDialog::OpenLocationDialog(const TextLookup &lookup, QWidget *parent)
    : QDialog(parent), text(lookup)
{
    QVBoxLayout *layout = makePassphraseForm(this, QStringLiteral("openLocationDialog"),
                                             text(QStringLiteral("location.title")),
                                             text(QStringLiteral("location.prompt")));
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("location"));
    // A hint only: an untouched field still gives an empty location.
    field->setPlaceholderText(QStringLiteral("https://"));
    layout->addWidget(field);
    error = makeErrorLine(QStringLiteral("locationError"), QString(), this);
    layout->addWidget(error);
    QDialogButtonBox *buttons = makeOkCancel(this, text(QStringLiteral("common.ok")),
                                                text(QStringLiteral("common.cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenLocationDialog::acceptLocation);
    layout->addWidget(buttons);
}

QString OpenLocationDialog::location() const
{
    // Trimmed here, so that the check on OK and the caller get the same string, without spaces
    // picked up in pasting.
    return field->text().trimmed();
}

void OpenLocationDialog::acceptLocation()
{
    if (!remotelocation::isRemote(location())) {
        showFormError(error, text(QStringLiteral("location.refused")));
        return;
    }
    accept();
}
