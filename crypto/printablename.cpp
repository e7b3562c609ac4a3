#include "printablename.h"

namespace vcrypt {

bool isDeceptive(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        return c != 0x200C && c != 0x200D;
    default:
        return false;
    }
}

QString replaceDeceptive(const QString &text, QChar substitute)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, text.at(at + 1));
            if (isDeceptive(c)) {
                result += substitute;
            } else {
                result += unit;
                result += text.at(at + 1);
            }
            ++at;
        } else {
            result += unit.isSurrogate() || isDeceptive(unit.unicode()) ? substitute : unit;
        }
    }
    return result;
}

QString printableName(const QString &name)
{
    return replaceDeceptive(name, QChar::ReplacementCharacter);
}

} // namespace vcrypt
