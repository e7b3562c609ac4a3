#include "passphrase.h"

#include "primitives.h"

namespace vcrypt {

Passphrase::Passphrase(QString text)
    : value(std::move(text))
{
}

Passphrase::~Passphrase()
{
    erase();
}

Passphrase::Passphrase(Passphrase &&other) noexcept
    : value(std::move(other.value))
{
}

Passphrase &Passphrase::operator=(Passphrase &&other) noexcept
{
    if (this != &other) {
        erase();
        value = std::move(other.value);
    }
    return *this;
}

void Passphrase::erase()
{
    if (value.isDetached()) {
        // The whole allocation: characters deleted in a field before it was
        // taken linger beyond the end of the text, or before its start.
        QChar *allocation = value.data() - value.data_ptr().freeSpaceAtBegin();
        vcrypt::erase(allocation, size_t(value.capacity()) * sizeof(QChar));
    }
    value = QString();
}

} // namespace vcrypt
