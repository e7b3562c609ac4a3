#include "widgettext.h"

#include <QIcon>
#include <QToolButton>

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
    const qint64 seconds = ms / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (withHours)
        return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(two(seconds / 60 % 60), two(seconds % 60));
    return QStringLiteral("%1:%2").arg(two(seconds / 60), two(seconds % 60));
}
