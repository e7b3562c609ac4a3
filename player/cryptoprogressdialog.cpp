/*
 * Shows a job's progress in an application-modal window whose Cancel button asks for a stop
 * without closing it. The button and the Escape key both arrive in reject(), which sets the shared
 * flag, calls the hook if there is one and changes the status text.
 */
#include "cryptoprogressdialog.h"

#include "formdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The flag is borrowed: it must not be null and must live as long as the dialog can be rejected.
CryptoProgressDialog::CryptoProgressDialog(std::atomic<bool> *cancelFlag, const Texts &texts,
                                           const QString &outputPath, QWidget *parent)
    : QDialog(parent)
    , cancellingText(texts.cancelling)
    , cancelFlag(cancelFlag)
{
    setObjectName(QStringLiteral("cryptoProgressDialog"));
    setWindowTitle(texts.title);
    setWindowModality(Qt::ApplicationModal);
    setLayoutDirection(Qt::LeftToRight);
    setMinimumWidth(440);

    auto *layout = new QVBoxLayout(this);
    statusLabel = new QLabel(texts.working, this);
    layout->addWidget(statusLabel);
    outputLabel = makeNameLabel(outputPath, this);
    outputLabel->setObjectName(QStringLiteral("cryptoOutputPath"));
    layout->addWidget(outputLabel);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("cryptoProgress"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(texts.cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &CryptoProgressDialog::reject);
    layout->addWidget(buttons);
}

CryptoProgressDialog::~CryptoProgressDialog() = default;

// QDialog::reject() is not called, so the window stays open. A further press runs all of this
// again, so the hook has to bear repeated calls.
void CryptoProgressDialog::reject()
{
    // Closing here would leave the job running unseen: only its end closes us.
    cancelFlag->exchange(true);
    if (cancelHook)
        cancelHook();
    if (statusLabel)
        statusLabel->setText(cancellingText);
}
