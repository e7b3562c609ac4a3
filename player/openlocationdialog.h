#pragma once

#include "passphrasestrength.h" // TextLookup

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for the address of a medium or container on a server. OK takes an
// http, https, webdav or webdavs address; anything else is refused with
// words in the form, which stays open.
class OpenLocationDialog : public QDialog
{
    Q_OBJECT

public:
    OpenLocationDialog(const TextLookup &text, QWidget *parent);
    // The address as typed, credentials included: for the playlist only.
    QString location() const;

private:
    void acceptLocation();

    TextLookup text;
    QLineEdit *field;
    QLabel *error;
};
