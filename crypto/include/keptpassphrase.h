#pragma once

#include "passphrase.h"

#include <cstddef>

namespace vcrypt {

// A passphrase kept for as long as the program runs, so that it can be
// tried again later without asking. Its characters live in pages of their
// own, locked out of the swap where the system allows it and left out of
// core files, and are erased when it goes away. It is moved, never copied.
class KeptPassphrase
{
public:
    explicit KeptPassphrase(const Passphrase &passphrase);
    ~KeptPassphrase();
    KeptPassphrase(KeptPassphrase &&other) noexcept;
    KeptPassphrase &operator=(KeptPassphrase &&other) noexcept;
    KeptPassphrase(const KeptPassphrase &) = delete;
    KeptPassphrase &operator=(const KeptPassphrase &) = delete;

    // A passphrase with the kept characters for one use; it erases its
    // copy itself.
    Passphrase lend() const;
    bool holds(const Passphrase &passphrase) const;

private:
    void release();

    char16_t *characters = nullptr;
    std::size_t length = 0;
    std::size_t reserved = 0; // bytes of the pages
};

} // namespace vcrypt
