#pragma once

#include <QFont>
#include <QString>

class QComboBox;

// A font that writes a language's own script, for a text shown in that
// language whatever the interface language is: base itself when its family
// has the script, otherwise an installed family that has it, preferring the
// one made for that language where several share a script (Chinese,
// Japanese and Korean: "Noto Sans CJK KR"), then one of base's design; base
// again when none is installed.
QFont fontForLanguage(const QString &code, const QFont &base);

// Gives each item of a language list, whose Qt::UserRole holds a language
// code, the font of that language.
void showInLanguageFonts(QComboBox *languages);
