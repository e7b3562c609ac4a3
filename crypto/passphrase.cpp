#include "passphrase.h"

#include "primitives.h"

#include <QStringDecoder>

namespace vcrypt {

Passphrase::Passphrase(QString text)
    : value(std::move(text))
{
}

Passphrase::~Passphrase()
{
    wipe(value);
}

Passphrase::Passphrase(Passphrase &&other) noexcept
    : value(std::move(other.value))
{
}

Passphrase &Passphrase::operator=(Passphrase &&other) noexcept
{
    if (this != &other) {
        wipe(value);
        value = std::move(other.value);
    }
    return *this;
}

std::optional<Passphrase> decodePassphrase(QByteArrayView utf8)
{
    // Stateless: a sequence cut off at the end is an error, not left pending.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const Passphrase checked(decoder.decode(utf8));
    if (decoder.hasError())
        return std::nullopt;
    // The characters every passphrase has always had (a leading byte-order
    // mark is dropped, for one), so that each keeps its key.
    return Passphrase(QString::fromUtf8(utf8));
}

} // namespace vcrypt
