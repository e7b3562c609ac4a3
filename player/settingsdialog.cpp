/*
 * Fills a form of two pages from the current preferences and, on OK, reads it back. applyChosen
 * sets the order: the typed password is checked against the rule, the preferences go to apply, and
 * only then is a changed password saved. A refusal at either password step goes through refuse,
 * which keeps the dialog open. savedPassword, loaded when the dialog is built, is what decides
 * whether the password was changed.
 */
#include "settingsdialog.h"

#include "dialoglook.h"
#include "errortext.h"
#include "formdialog.h"
#include "languagefont.h"
#include "passwordstore.h"
#include "vcrypt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A label followed by its field, on one line.
QHBoxLayout *fieldRow(QLabel *label, QWidget *field)
{
    // The row has no parent until the constructor adds it to a page's layout, which then owns it;
    // the label and field are made as children of the page.
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field);
    return row;
}

} // namespace

// A default password that cannot be loaded becomes an empty one, the same as the empty field then
// shown. Left alone, it counts as unchanged, and OK does not touch the credential store.
SettingsDialog::SettingsDialog(Page page, const Preferences &current, const QList<Language> &languages,
                               QSettings *store, const TextLookup &text, Apply apply, QWidget *parent)
    : QDialog(parent)
    , store(store)
    , text(text)
    , apply(std::move(apply))
    , savedPassword(PasswordStore::load(store).value_or(vcrypt::Passphrase()))
{
    applyDialogLook(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabs"));

    // Basic page: language, where operations write, default password.
    auto *basicPage = new QWidget(tabs);
    languageBox = new QComboBox(basicPage);
    languageBox->setObjectName(QStringLiteral("languageComboBox"));
    languageBox->setView(new QListView(languageBox));
    for (const Language &language : languages) {
        // The code travels as item data, and preferences() reads it back from there, so the shown
        // name is free to differ. When no code matches the current language the first entry stays
        // selected, and OK would then choose that language.
        languageBox->addItem(language.nativeName, language.code);
        if (language.code == current.language)
            languageBox->setCurrentIndex(languageBox->count() - 1);
    }
    showInLanguageFonts(languageBox);
    sameDirectory = new QCheckBox(text(QStringLiteral("settings.sameDirectory")), basicPage);
    sameDirectory->setObjectName(QStringLiteral("sameDirectoryCheckBox"));
    sameDirectory->setChecked(current.saveBesideSource);
    password = makePasswordField(QStringLiteral("defaultPlaybackPassword"), basicPage);
    password->setText(savedPassword.text());
    auto *hint = new QLabel(text(QStringLiteral("settings.passwordHint")), basicPage);
    hint->setWordWrap(true);
    error = makeErrorLine(QStringLiteral("settingsError"), QString(), basicPage);

    auto *basicLayout = new QVBoxLayout(basicPage);
    basicLayout->addLayout(fieldRow(new QLabel(text(QStringLiteral("settings.language")), basicPage), languageBox));
    basicLayout->addWidget(sameDirectory);
    basicLayout->addWidget(new QLabel(text(QStringLiteral("settings.defaultPassword")), basicPage));
    basicLayout->addWidget(password);
    basicLayout->addWidget(hint);
    basicLayout->addWidget(error);
    basicLayout->addStretch();

    // Playback page: session resume, the arrow-key step, the positions kept
    // for each file and the passphrases kept for the sitting.
    auto *playbackPage = new QWidget(tabs);
    resume = new QCheckBox(text(QStringLiteral("settings.resume")), playbackPage);
    resume->setObjectName(QStringLiteral("resumeCheckBox"));
    resume->setChecked(current.resume);
    seekStep = new QSpinBox(playbackPage);
    seekStep->setObjectName(QStringLiteral("seekSecondsSpinBox"));
    // The range must be set before the value: a spin box starts with 0 to 99, so a step of 300
    // would be cut to 99. With this range 300 is kept, while 900 shows as 600, and OK passes 600
    // on.
    seekStep->setRange(1, 600);
    seekStep->setValue(current.seekSeconds);
    rememberPassphrases = new QCheckBox(text(QStringLiteral("settings.rememberPassphrases")), playbackPage);
    rememberPassphrases->setObjectName(QStringLiteral("rememberPassphrasesCheckBox"));
    rememberPassphrases->setChecked(current.rememberPassphrases);
    rememberPositions = new QCheckBox(text(QStringLiteral("settings.rememberPositions")), playbackPage);
    rememberPositions->setObjectName(QStringLiteral("rememberPositionsCheckBox"));
    rememberPositions->setChecked(current.rememberPositions);
    forgetPositions = new QPushButton(text(QStringLiteral("settings.forgetPositions")), playbackPage);
    forgetPositions->setObjectName(QStringLiteral("forgetPositionsButton"));
    // Checkable, so that a press only marks the wish: preferences() reports it on OK, and Cancel
    // drops it.
    forgetPositions->setCheckable(true);
    forgetPositions->setChecked(current.forgetPositions);
    // A push button in a dialog is auto-default, so Enter would press it while it has the focus.
    // Turned off, Enter is left to the dialog's default button.
    forgetPositions->setAutoDefault(false);

    auto *playbackLayout = new QVBoxLayout(playbackPage);
    playbackLayout->addWidget(resume);
    playbackLayout->addLayout(fieldRow(new QLabel(text(QStringLiteral("settings.seekStep")), playbackPage), seekStep));
    playbackLayout->addWidget(rememberPassphrases);
    playbackLayout->addWidget(rememberPositions);
    playbackLayout->addWidget(forgetPositions, 0, Qt::AlignLeft);
    playbackLayout->addStretch();

    tabs->addTab(basicPage, text(QStringLiteral("settings.basicTitle")));
    tabs->addTab(playbackPage, text(QStringLiteral("settings.title")));
    // The order of the addTab calls fixes these numbers, 0 for the basic page and 1 for playback;
    // refuse relies on them too.
    tabs->setCurrentIndex(page == BasicPage ? 0 : 1);
    // Set by hand once, because the connection below is made after the page is chosen and hears
    // only later changes.
    setWindowTitle(tabs->tabText(tabs->currentIndex()));
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { setWindowTitle(tabs->tabText(index)); });

    // Shown, whichever page is open, while the credential store is asked.
    saving = new QLabel(this);
    saving->setObjectName(QStringLiteral("settingsSaving"));
    saving->setWordWrap(true);
    saving->hide();
    buttons = makeOkCancel(this, text(QStringLiteral("common.ok")), text(QStringLiteral("common.cancel")));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::applyChosen);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(saving);
    layout->addWidget(buttons);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::done(int result)
{
    // accept() and reject() both end in done(), so the typed password is cleared after OK and
    // after Cancel alike.
    clearPasswordField(password);
    QDialog::done(result);
}

SettingsDialog::Preferences SettingsDialog::preferences() const
{
    // The values must follow the order of the members of Preferences. Five of the seven are bool,
    // so two swapped ones would still compile.
    return {languageBox->currentData().toString(), sameDirectory->isChecked(), resume->isChecked(),
            seekStep->value(), rememberPassphrases->isChecked(), rememberPositions->isChecked(),
            forgetPositions->isChecked()};
}

void SettingsDialog::applyChosen()
{
    // The password is read where it is typed, so that a refused one stays
    // there to be corrected; the field is erased once the dialog is over.
    const QString typed = password->text();
    const bool passwordChanged = typed != savedPassword.text();
    const QString refused = vcrypt::passwordErrorKey(typed);
    // Only a changed password that is not empty has to meet the rule. An old one left alone is not
    // judged again, and an emptied field goes on to savePassword.
    if (passwordChanged && !typed.isEmpty() && !refused.isEmpty()) {
        refuse(text(errortext::playbackTextKey(refused)));
        return;
    }
    // Comes after the rule and before the store: a password the rule refuses holds the preferences
    // back too, one the store refuses does not. OK pressed again after a store failure calls apply
    // a second time, so apply has to bear repeating.
    apply(preferences());
    if (passwordChanged && !savePassword(typed)) {
        // savedPassword keeps its old value, so the next OK still finds the password changed and
        // asks the store again.
        refuse(text(QStringLiteral("settings.passwordStoreError")));
        return;
    }
    accept();
}

bool SettingsDialog::savePassword(const QString &typed)
{
    // Looked up now: apply may have changed the language.
    saving->setText(text(QStringLiteral("settings.passwordSaving")));
    saving->show();
    error->clear();
    // Neither OK nor Cancel can be pressed until the store has answered, so no second save starts
    // from here meanwhile.
    buttons->setEnabled(false);
    const bool saved = PasswordStore::save(store, vcrypt::Passphrase(typed));
    // Restored after a failure as well as a success, because the dialog stays open when the store
    // refuses.
    buttons->setEnabled(true);
    saving->hide();
    return saved;
}

void SettingsDialog::refuse(const QString &message)
{
    showFormError(error, message);
    // The error line is on the basic page; OK pressed on the playback page would otherwise seem to
    // do nothing.
    tabs->setCurrentIndex(0);
}
