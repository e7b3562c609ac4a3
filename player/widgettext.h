#pragma once

#include <QString>

class QToolButton;
class QWidget;

// Buttons announce what they do both as tool tip and to assistive technology.
void setTipAndName(QWidget *widget, const QString &text);
// A button's icon from the bundled set, with its tool tip and accessible name.
void setButtonState(QToolButton *button, const QString &iconName, const QString &caption);
// A name from outside (a file or folder name, a container's stored name) as
// the interface shows it: characters that could hide themselves or reorder
// the text become U+FFFD, and a name with right-to-left characters is
// isolated, so that it cannot reorder the text around it (a window title's
// product name, a sentence it is quoted in).
QString displayName(const QString &name);
// Minutes and seconds, minutes not wrapped into hours (65:07); with hours
// wanted, hours, minutes and seconds (1:05:07).
QString clockText(qint64 ms, bool withHours = false);
