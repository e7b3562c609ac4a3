#include "passphrasestrength.h"

#include "vcrypt.h"

#include <QByteArray>
#include <QtMath>

#include <zxcvbn.h>

#include <iterator>

// hashcat 6.2.6 on one RTX 4090 (Chick3nman's published benchmark, October
// 2022) runs mode 10900, PBKDF2-HMAC-SHA256 at 999 iterations, at about
// 8.8 million guesses per second. Each guess here costs 600 000 iterations,
// so about 8.8e6 * 999 / 600000 = 14 650 guesses per second, rounded up.
const double gpuGuessesPerSecond = 15000;
const double weakBelowSeconds = 24 * 3600.0;
const double strongFromSeconds = 100 * 365.2425 * 24 * 3600.0;

PassphraseStrength estimatePassphraseStrength(const QString &passphrase)
{
    // zxcvbn reads bytes; the UTF-8 copy of the passphrase is wiped after use.
    QByteArray bytes = passphrase.toUtf8();
    const double bits = ZxcvbnMatch(bytes.constData(), nullptr, nullptr);
    vcrypt::wipeSecret(bytes);

    PassphraseStrength strength;
    // On average the attacker finds it halfway through the guesses.
    strength.seconds = qPow(2.0, bits) / 2.0 / gpuGuessesPerSecond;
    if (strength.seconds >= strongFromSeconds)
        strength.level = PassphraseStrength::Strong;
    else if (strength.seconds >= weakBelowSeconds)
        strength.level = PassphraseStrength::Fair;
    return strength;
}

QString guessTimeText(double seconds, const TextLookup &text)
{
    if (seconds < 60)
        return text(QStringLiteral("strength.lessThanMinute"));
    if (seconds >= strongFromSeconds)
        return text(QStringLiteral("strength.centuries"));
    static const struct
    {
        double seconds;
        const char *one;
        const char *many;
    } units[] = {
        {365.2425 * 24 * 3600, "strength.year", "strength.years"},
        {365.2425 / 12 * 24 * 3600, "strength.month", "strength.months"},
        {24 * 3600, "strength.day", "strength.days"},
        {3600, "strength.hour", "strength.hours"},
        {60, "strength.minute", "strength.minutes"},
    };
    // The largest unit that fits at least once, counted to the nearest whole.
    for (const auto &unit : units) {
        if (seconds < unit.seconds)
            continue;
        const qint64 count = qRound64(seconds / unit.seconds);
        return count == 1 ? text(QLatin1String(unit.one)) : text(QLatin1String(unit.many)).arg(count);
    }
    return text(QStringLiteral("strength.lessThanMinute"));
}

QString strengthText(const PassphraseStrength &strength, const TextLookup &text)
{
    static const char *const levelKeys[] = {"strength.weak", "strength.fair", "strength.strong"};
    return text(QStringLiteral("strength.line"))
        .arg(text(QLatin1String(levelKeys[strength.level])), guessTimeText(strength.seconds, text));
}
