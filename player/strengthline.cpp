/*
 * Judges a new passphrase twice: on a label that follows the typing, and in a question put before
 * a weak one is used. The label asks the passphrase rule first and estimates the strength only of
 * what the rule accepts. Both answers go through showOnLine, which sets the words, the colour and
 * the "strength" property together so that they cannot disagree.
 */
#include "strengthline.h"

#include "dialoglook.h"
#include "errortext.h"
#include "vcrypt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The look of one verdict: name becomes the label's "strength" property, colour goes into its
// style sheet.
struct LineLook
{
    const char *name;
    const char *colour;
};

// Readable on the dialogs' dark background.
const LineLook levelLooks[] = {
    {"weak", "#ff8a80"},
    {"fair", "#ffd27f"},
    {"strong", "#8be0a4"},
};
// As the forms' error lines: what the rule refuses.
const LineLook refusedLook = {"refused", "#ffadad"};

void showOnLine(QLabel *line, const QString &text, const LineLook &look)
{
    line->setText(text);
    line->setProperty("strength", QString::fromLatin1(look.name));
    line->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(look.colour)));
}

} // namespace

QLabel *makeStrengthLine(QLineEdit *field, const TextLookup &text, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("passphraseStrength"));
    line->setWordWrap(true);
    line->setTextFormat(Qt::PlainText);
    // With line as the context the connection ends when the label is destroyed. text is captured
    // by copy because the lambda outlives this call. Text already in the field is not judged until
    // it is edited.
    QObject::connect(field, &QLineEdit::textChanged, line, [line, text](const QString &typed) {
        if (typed.isEmpty()) {
            line->clear();
            // An invalid QVariant removes the property, so an empty field has no verdict, not even
            // a weak one.
            line->setProperty("strength", QVariant());
            return;
        }
        // The rule first, counted as the rule counts: a passphrase no
        // container can take gets no rating.
        if (const QString refused = vcrypt::passwordErrorKey(typed); !refused.isEmpty()) {
            showOnLine(line, text(errortext::playbackTextKey(refused)), refusedLook);
            return;
        }
        const PassphraseStrength strength = estimatePassphraseStrength(typed);
        // The level is used as an index, so its values must match the rows of levelLooks: 0 weak,
        // 1 fair, 2 strong. A new level needs a row of its own.
        showOnLine(line, strengthText(strength, text), levelLooks[strength.level]);
    });
    return line;
}

bool confirmWeakPassphrase(const PassphraseStrength &strength, const TextLookup &text, QWidget *parent)
{
    // parent must not be null, since the box borrows its window title.
    QMessageBox box(QMessageBox::Warning, parent->windowTitle(),
                    text(QStringLiteral("strength.confirm")).arg(guessTimeText(strength.seconds, text)),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("weakPassphraseConfirm"));
    box.setTextFormat(Qt::PlainText);
    applyDialogLook(&box);
    QPushButton *useAnyway = box.addButton(text(QStringLiteral("strength.useAnyway")), QMessageBox::AcceptRole);
    // Enter keeps the dialog open: using a weak passphrase takes a deliberate choice.
    box.setDefaultButton(box.addButton(text(QStringLiteral("common.cancel")), QMessageBox::RejectRole));
    box.exec();
    // Escape or closing the box is not a click on useAnyway, so both count as no.
    return box.clickedButton() == useAnyway;
}
