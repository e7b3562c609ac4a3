/*
 * Puts tips, accessible names and icons on widgets and turns times and outside names into text for
 * display; nothing is kept between calls, so their order is free.
 */
#include "widgettext.h"

#include "printablename.h"

#include <QIcon>
#include <QList>
#include <QToolButton>

#include <algorithm>

void setTipAndName(QWidget *widget, const QString &text)
{
    widget->setToolTip(text);
    widget->setAccessibleName(text);
}

void setButtonState(QToolButton *button, const QString &iconName, const QString &caption)
{
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(iconName)));
    setTipAndName(button, caption);
}

QString clockText(qint64 ms, bool withHours)
{
    // Part seconds are cut, not rounded: 59999 ms gives 59 and shows as 00:59.
    const qint64 seconds = ms / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (withHours)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(two(seconds / 60 % 60), two(seconds % 60));
    return QStringLiteral("%1:%2").arg(two(seconds / 60), two(seconds % 60));
}

QString displayName(const QString &name)
{
    const QString shown = vcrypt::printableName(name);
    // Judged by whole code points: a right-to-left letter beyond U+FFFF is stored as two
    // surrogates, and neither half alone has its direction.
    const QList<uint> codePoints = shown.toUcs4();
    const bool rightToLeft = std::any_of(codePoints.begin(), codePoints.end(), [](uint c) {
        const QChar::Direction direction = QChar::direction(char32_t(c));
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
    });
    // Other names come back without the two isolate characters, which would otherwise count in
    // their length and in comparisons.
    if (!rightToLeft)
        return shown;
    // First-strong isolate ... pop directional isolate: the name keeps its
    // own direction inside and moves nothing outside.
    return QChar(0x2068) + shown + QChar(0x2069);
}
