#pragma once

class QDialog;
class QDialogButtonBox;
class QLabel;
class QString;
class QWidget;

// Pieces shared by the window's form dialogs, so that they look and behave alike.

// The red line of a form that explains why an entry was refused.
QLabel *makeErrorLine(const QString &objectName, const QString &text, QWidget *parent);
// OK and Cancel with the given texts. Cancel rejects the dialog; OK is left to
// the caller, which closes the dialog only once the entry is accepted.
QDialogButtonBox *makeOkCancel(QDialog *dialog, const QString &okText, const QString &cancelText);
