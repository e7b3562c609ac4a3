#pragma once

#include "keptpassphrase.h"
#include "vcrypt.h"

#include <functional>
#include <optional>
#include <vector>

// The passphrases that opened containers while the player runs, so that a
// container one of them opens plays without asking again. Kept in memory
// only (never in settings, the credential store or a file), erased when
// forgotten or when the player quits.
class PassphraseMemory
{
public:
    // Each try derives a key, a fraction of a second: a few recent ones are
    // all a sitting needs.
    static constexpr std::size_t capacity = 4;
    using Proof = std::function<vcrypt::Result(const vcrypt::Passphrase &passphrase)>;

    // Off: forgets what it holds and keeps nothing more.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }

    // Kept first; the oldest goes when there are more than capacity.
    void keep(const vcrypt::Passphrase &passphrase);
    // The first kept passphrase, most recent first, that passes prove; it
    // becomes the most recent. Nothing when none does.
    std::optional<vcrypt::Passphrase> firstPassing(const Proof &prove);
    void forget();

private:
    std::vector<vcrypt::KeptPassphrase> kept; // most recent first
    bool enabled = true;
};
