#pragma once

#include <QList>
#include <QString>

// The timed lines of one subtitle file, looked up by the playback position.
class SubtitleCues
{
public:
    struct Cue
    {
        qint64 startMs = 0;
        qint64 endMs = 0;
        QString text;
    };

    SubtitleCues() = default;
    // Cues in any order; those that show nothing or never end are left out.
    explicit SubtitleCues(QList<Cue> cues);

    bool isEmpty() const { return cues.isEmpty(); }
    qsizetype size() const { return cues.size(); }
    // The text of every cue shown at positionMs, one above the other in the
    // order they start; empty between cues.
    QString textAt(qint64 positionMs) const;

private:
    // Sorted by start.
    QList<Cue> cues;
    // How far back from a position a cue shown there may start.
    qint64 longestMs = 0;
};

// A cue's words without their styling: ASS override blocks ({\i1}), markup
// tags (<i>) and the ASS escapes for a new line (\N, \n) and a hard space (\h).
QString plainCueText(QString text);
