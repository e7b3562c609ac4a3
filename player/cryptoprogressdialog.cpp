#include "cryptoprogressdialog.h"

#include <QLabel>

CryptoProgressDialog::CryptoProgressDialog(std::atomic<bool> *cancelFlag, QWidget *parent)
    : QDialog(parent)
    , cancelFlag(cancelFlag)
{
}

CryptoProgressDialog::~CryptoProgressDialog() = default;

void CryptoProgressDialog::reject()
{
    // Closing here would leave the job running unseen: only its end closes us.
    cancelFlag->exchange(true);
    if (statusLabel)
        statusLabel->setText(cancellingText);
}
