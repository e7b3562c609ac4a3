#pragma once

#include "passphrase.h"

#include <QString>

#include <atomic>

// The passphrase of one command, never taken from the command line: from
// --passphrase-file, else prompted without echo when standard input is a
// terminal, else the first line of standard input.
class PassphraseInput
{
public:
    enum Status {
        Ok,
        Mismatch,    // the two terminal entries differ
        NotUtf8,     // the bytes read are not UTF-8 text
        Unreadable,  // the passphrase file cannot be read; see problem
        Interrupted, // Ctrl-C while waiting for input
    };

    // With confirm, a terminal user types a valid passphrase twice.
    PassphraseInput(const QString &passphraseFile, bool confirm, const std::atomic<bool> &interrupted);
    PassphraseInput(const PassphraseInput &) = delete;
    PassphraseInput &operator=(const PassphraseInput &) = delete;

    Status status = Ok;
    vcrypt::Passphrase passphrase;
    QString problem;
    bool prompted = false; // typed at the terminal's prompt
};
