/*
 * Keeps a short list of passphrases ordered by last use, which keep and firstPassing maintain by
 * moving the one used to the front.
 */
#include "passphrasememory.h"

#include <algorithm>

void PassphraseMemory::setEnabled(bool enable)
{
    enabled = enable;
    if (!enabled)
        forget();
}

void PassphraseMemory::keep(const vcrypt::Passphrase &passphrase)
{
    if (!enabled || passphrase.isEmpty())
        return;
    const auto same = std::find_if(kept.begin(), kept.end(),
                                   [&](const vcrypt::KeptPassphrase &k) { return k.holds(passphrase); });
    // Removing the earlier entry first makes a repeat move up: keeping C in A, B, C gives C, A, B.
    if (same != kept.end())
        kept.erase(same);
    kept.emplace(kept.begin(), passphrase);
    if (kept.size() > capacity)
        kept.pop_back();
}

std::optional<vcrypt::Passphrase> PassphraseMemory::firstPassing(const Proof &prove)
{
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        vcrypt::Passphrase candidate = it->lend();
        if (!prove(candidate).ok())
            continue;
        // With C passing in A, B, C, D the order becomes C, A, B, D.
        std::rotate(kept.begin(), it, it + 1);
        return candidate;
    }
    return std::nullopt;
}

void PassphraseMemory::forget()
{
    kept.clear();
}
