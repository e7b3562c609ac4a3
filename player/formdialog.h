#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace vcrypt {
class Passphrase;
}

// Pieces shared by the window's form dialogs, so that they look and behave alike.

// A passphrase form's frame: named and titled, left to right whatever the
// interface language, wide enough for its prompt, in the dialogs' look; its
// layout starts with the prompt.
QVBoxLayout *makePassphraseForm(QDialog *dialog, const QString &objectName, const QString &title,
                                const QString &prompt);

// The red line of a form that explains why an entry was refused.
QLabel *makeErrorLine(const QString &objectName, const QString &text, QWidget *parent);
// Puts text in a form's error line; the dialog grows where needed so that
// no wrapped line of the form is cut off.
void showFormError(QLabel *errorLine, const QString &text);
// OK and Cancel with the given texts. Cancel rejects the dialog; OK is left to
// the caller, which closes the dialog only once the entry is accepted.
QDialogButtonBox *makeOkCancel(QDialog *dialog, const QString &okText, const QString &cancelText);
// A file name or path on one line, shown as displayName shows it, never wider than nameWidth pixels: a
// longer one, which cannot wrap without spaces, loses its middle, so its start
// and its end stay readable. The tool tip shows toolTip the same way, or the
// full name when there is none.
constexpr int nameWidth = 480;
QLabel *makeNameLabel(const QString &name, QWidget *parent, const QString &toolTip = QString());
// A passphrase field: what is typed stays hidden.
QLineEdit *makePasswordField(const QString &objectName, QWidget *parent);
// The field's text as a passphrase, the field emptied; setting the text,
// unlike clear(), also drops the undo history that would keep what was typed.
vcrypt::Passphrase takePassphrase(QLineEdit *field);
// Empties a passphrase field, erasing the text it held.
void clearPasswordField(QLineEdit *field);
