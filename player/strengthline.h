#pragma once

#include "passphrasestrength.h"

class QLabel;
class QLineEdit;
class QWidget;

// The line under a new passphrase that says how long one GPU would need to
// guess what is typed, coloured for weak, fair and strong; while the
// passphrase rule refuses what is typed (too short, too long, a character no
// passphrase may hold) it says what the rule asks instead. It follows every
// edit of field and is empty while the field is.
QLabel *makeStrengthLine(QLineEdit *field, const TextLookup &text, QWidget *parent);

// Asks once more before a passphrase that falls in under a day is used;
// true when the user still wants it.
bool confirmWeakPassphrase(const PassphraseStrength &strength, const TextLookup &text, QWidget *parent);
