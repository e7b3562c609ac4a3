#include "strengthline.h"

#include "dialoglook.h"
#include "vcrypt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct LevelLook
{
    const char *name;
    const char *colour;
};

// Readable on the dialogs' dark background.
const LevelLook looks[] = {
    {"weak", "#ff8a80"},
    {"fair", "#ffd27f"},
    {"strong", "#8be0a4"},
};

} // namespace

QLabel *makeStrengthLine(QLineEdit *field, const TextLookup &text, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(QStringLiteral("passphraseStrength"));
    line->setWordWrap(true);
    line->setTextFormat(Qt::PlainText);
    QObject::connect(field, &QLineEdit::textChanged, line, [line, text](const QString &typed) {
        // A passphrase no container can take gets no rating.
        if (typed.isEmpty()
            || vcrypt::passwordErrorKey(typed) == QLatin1String(vcrypt::error::passwordCharacter)) {
            line->clear();
            line->setProperty("strength", QVariant());
            return;
        }
        const PassphraseStrength strength = estimatePassphraseStrength(typed);
        const LevelLook &look = looks[strength.level];
        line->setText(strengthText(strength, text));
        line->setProperty("strength", QString::fromLatin1(look.name));
        line->setStyleSheet(QStringLiteral("color:%1;").arg(QLatin1String(look.colour)));
    });
    return line;
}

bool confirmWeakPassphrase(const PassphraseStrength &strength, const TextLookup &text, QWidget *parent)
{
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
    return box.clickedButton() == useAnyway;
}
