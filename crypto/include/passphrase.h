#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vcrypt {

// A passphrase that erases its characters when it goes away. It is moved,
// never copied, so the characters stay in one buffer that the last holder
// erases; a moved-from passphrase is empty. A buffer that some other string
// still shares (a caller's constant, a field that still shows it) is left to
// that string: erasing it would change that string's text.
//
// Text typed into a QLineEdit comes out through takePassphrase, which empties
// the field before the passphrase takes the buffer over, so that the
// passphrase holds the only reference. QLineEdit itself keeps internal copies
// of what was typed (its undo history, its text layout) that we can neither
// reach nor erase.
//
// text() lends the characters; a copy of it kept beyond the passphrase's life
// would keep them from being erased.
class Passphrase
{
public:
    Passphrase() = default;
    // Takes text's buffer over; erased in the end only if this was its last holder.
    explicit Passphrase(QString text);
    ~Passphrase();
    Passphrase(Passphrase &&other) noexcept;
    Passphrase &operator=(Passphrase &&other) noexcept;
    Passphrase(const Passphrase &) = delete;
    Passphrase &operator=(const Passphrase &) = delete;

    const QString &text() const { return value; }
    bool isEmpty() const { return value.isEmpty(); }

private:
    QString value;
};

// The passphrase in bytes read from a file, a terminal or a credential
// store; nothing when they are not UTF-8. Decoding with replacement would
// turn every invalid sequence into U+FFFD, so that different bytes opened
// the same container. Valid bytes give exactly the characters
// QString::fromUtf8 gives.
std::optional<Passphrase> decodePassphrase(QByteArrayView utf8);

} // namespace vcrypt
