/*
 * Keeps a passphrase's UTF-16 units in locked pages, from which they are lent or compared. One
 * object owns the pages at a time: a move leaves the other with null and zeros. release() ends
 * that ownership.
 */
#include "keptpassphrase.h"

#include "lockedmemory.h"

#include <cstring>
#include <new>
#include <utility>

namespace vcrypt {

KeptPassphrase::KeptPassphrase(const Passphrase &passphrase)
    : length(std::size_t(passphrase.text().size()))
{
    // Counted in bytes: 10 UTF-16 units ask for 20.
    characters = static_cast<char16_t *>(allocateLocked(length * sizeof(char16_t), reserved));
    if (!characters)
        throw std::bad_alloc();
    std::memcpy(characters, passphrase.text().utf16(), length * sizeof(char16_t));
}

KeptPassphrase::~KeptPassphrase()
{
    release();
}

KeptPassphrase::KeptPassphrase(KeptPassphrase &&other) noexcept
    : characters(std::exchange(other.characters, nullptr))
    , length(std::exchange(other.length, 0))
    , reserved(std::exchange(other.reserved, 0))
{
}

KeptPassphrase &KeptPassphrase::operator=(KeptPassphrase &&other) noexcept
{
    // Self-assignment would otherwise release the characters it must keep.
    if (this != &other) {
        release();
        characters = std::exchange(other.characters, nullptr);
        length = std::exchange(other.length, 0);
        reserved = std::exchange(other.reserved, 0);
    }
    return *this;
}

Passphrase KeptPassphrase::lend() const
{
    return Passphrase(QString(reinterpret_cast<const QChar *>(characters), qsizetype(length)));
}

bool KeptPassphrase::holds(const Passphrase &passphrase) const
{
    const QString &text = passphrase.text();
    // Without the null test, a moved-from object, whose length is 0, would match an empty
    // passphrase.
    return characters && std::size_t(text.size()) == length
        && std::memcmp(characters, text.utf16(), length * sizeof(char16_t)) == 0;
}

void KeptPassphrase::release()
{
    // A moved-from object passes null and 0 here.
    releaseLocked(characters, reserved);
    characters = nullptr;
    length = 0;
    reserved = 0;
}

} // namespace vcrypt
