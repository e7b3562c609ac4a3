/*
 * Picks a font that can write a language's own name, so that each row of a language list is
 * readable whatever the interface font covers. The language code gives a writing system, and the
 * base font is kept if it covers that; otherwise the installed families that do are ranked and the
 * best one replaces the family.
 */
#include "languagefont.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Script
{
    QFontDatabase::WritingSystem system;
    // How font families made for this variant of a shared script mark their
    // name ("Noto Sans CJK KR"); empty when the script is not shared.
    QString familyTag;
};

// The locale fills in the script a code leaves out: zh_TW gives Traditional Han. Scripts without a
// case of their own are treated as Latin.
Script scriptOf(const QString &code)
{
    switch (QLocale(code).script()) {
    case QLocale::SimplifiedHanScript:
        return {QFontDatabase::SimplifiedChinese, QStringLiteral("SC")};
    case QLocale::TraditionalHanScript:
        return {QFontDatabase::TraditionalChinese, QStringLiteral("TC")};
    case QLocale::JapaneseScript:
        return {QFontDatabase::Japanese, QStringLiteral("JP")};
    case QLocale::KoreanScript:
        return {QFontDatabase::Korean, QStringLiteral("KR")};
    case QLocale::ArabicScript:
        return {QFontDatabase::Arabic, {}};
    case QLocale::CyrillicScript:
        return {QFontDatabase::Cyrillic, {}};
    case QLocale::GreekScript:
        return {QFontDatabase::Greek, {}};
    default:
        return {QFontDatabase::Latin, {}};
    }
}

} // namespace

QFont fontForLanguage(const QString &code, const QFont &base)
{
    const Script script = scriptOf(code);
    // The family really in use, which can differ from the one the font asks for.
    const QString design = QFontInfo(base).family();
    if (QFontDatabase::writingSystems(design).contains(script.system))
        return base;
    QStringList families = QFontDatabase::families(script.system);
    families.erase(std::remove_if(families.begin(), families.end(),
                                  [](const QString &family) {
                                      return QFontDatabase::isPrivateFamily(family)
                                          || QFontDatabase::isFixedPitch(family);
                                  }),
                   families.end());
    // No installed family covers the script, so the base font is the best there is.
    if (families.isEmpty())
        return base;
    // Made for this language first, then of the base font's design ("Noto
    // Sans" gives "Noto Sans Arabic"), in the database's order.
    const QRegularExpression tagged(QStringLiteral("\\b%1\\b").arg(script.familyTag));
    // Ranks run from 0 to 3. For Korean with the base Noto Sans, "Noto Sans CJK KR" gets 2 + 1 =
    // 3, while "Noto Sans CJK JP" gets only 1 for its design.
    const auto rank = [&](const QString &family) {
        // An empty tag would leave a pattern that matches at any word boundary, so it is ruled out
        // first.
        const bool made = !script.familyTag.isEmpty() && tagged.match(family).hasMatch();
        return (made ? 2 : 0) + (family.startsWith(design + QLatin1Char(' ')) ? 1 : 0);
    };
    // Among equal ranks max_element returns the first. The list is not empty here, so the iterator
    // can be dereferenced.
    const auto chosen = std::max_element(families.cbegin(), families.cend(),
                                         [&](const QString &a, const QString &b) { return rank(a) < rank(b); });
    // Copying the base keeps its size, weight and style; only the family changes.
    QFont font = base;
    font.setFamilies({*chosen});
    return font;
}

// Each row's user data must already hold its language code, so call this after the list is filled;
// rows added later keep the box's font.
void showInLanguageFonts(QComboBox *languages)
{
    for (int row = 0; row < languages->count(); ++row)
        languages->setItemData(row, fontForLanguage(languages->itemData(row).toString(), languages->font()),
                               Qt::FontRole);
}
