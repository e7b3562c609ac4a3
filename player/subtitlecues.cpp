/*
 * Finds the subtitles for a position without scanning the whole file. The constructor drops
 * unusable cues, sorts the rest by start and notes the longest duration; textAt needs both the
 * order and that duration to limit its search. plainCueText stands apart and only cleans text.
 */
#include "subtitlecues.h"

#include <QRegularExpression>

#include <algorithm>

SubtitleCues::SubtitleCues(QList<Cue> all)
{
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const Cue &cue) { return cue.text.isEmpty() || cue.endMs <= cue.startMs; }),
              all.end());
    // Stable, so cues with the same start keep their given order on screen.
    std::stable_sort(all.begin(), all.end(), [](const Cue &a, const Cue &b) { return a.startMs < b.startMs; });
    for (const Cue &cue : std::as_const(all))
        longestMs = std::max(longestMs, cue.endMs - cue.startMs);
    cues = std::move(all);
}

QString SubtitleCues::textAt(qint64 positionMs) const
{
    // The first cue starting after the position; those shown begin before it,
    // no further back than the longest cue lasts.
    const auto after = std::upper_bound(cues.cbegin(), cues.cend(), positionMs,
                                        [](qint64 at, const Cue &cue) { return at < cue.startMs; });
    auto first = after;
    // With a longest cue of 5000 ms and a position of 5500, the walk back stops at the first start
    // not above 500: such a cue has ended by 5500.
    while (first != cues.cbegin() && std::prev(first)->startMs > positionMs - longestMs)
        --first;
    QStringList shown;
    for (auto cue = first; cue != after; ++cue) {
        if (cue->endMs > positionMs)
            shown << cue->text;
    }
    return shown.join(QLatin1Char('\n'));
}

QString plainCueText(QString text)
{
    static const QRegularExpression overrides(QStringLiteral("\\{[^}]*\\}"));
    static const QRegularExpression tags(QStringLiteral("</?[A-Za-z][^>]*>"));
    text.remove(overrides);
    text.remove(tags);
    // These are a backslash and a letter as written in the file, not real line breaks.
    text.replace(QLatin1String("\\N"), QLatin1String("\n"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\h"), QString(QChar(0x00a0)));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text.trimmed();
}
