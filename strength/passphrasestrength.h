#pragma once

#include <QString>

#include <functional>

// An estimate of how long one current GPU needs to guess a passphrase of a
// container, from zxcvbn's guess count and the cost of the key derivation.
struct PassphraseStrength
{
    enum Level { Weak, Fair, Strong };

    double seconds = 0; // expected time to find it: half the guesses
    Level level = Weak;
};

// Guesses per second of one high-end GPU against a container's key
// derivation (see the source for where the figure comes from).
extern const double gpuGuessesPerSecond;
// Below this many seconds a passphrase is weak and the user is asked twice.
extern const double weakBelowSeconds;
// From this many seconds on a passphrase is strong ("centuries").
extern const double strongFromSeconds;

PassphraseStrength estimatePassphraseStrength(const QString &passphrase);

// Texts are looked up by catalogue key through text, so the player and the
// tool word the estimate alike, each in its own catalogue.
using TextLookup = std::function<QString(const QString &key)>;
// "less than a minute", "about 3 hours", ..., "centuries".
QString guessTimeText(double seconds, const TextLookup &text);
// The whole strength line: "Weak: one GPU would guess it in about 3 hours."
QString strengthText(const PassphraseStrength &strength, const TextLookup &text);
