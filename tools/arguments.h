#pragma once

#include <QStringList>

// The parsed command line of cinevault-crypt.
struct Arguments
{
    QString command; // encrypt, decrypt, verify or info
    QString input;
    QString output; // -o; empty: beside the input
    QString passphraseFile;
    QString netrcFile; // --netrc: server credentials; empty: ~/.netrc if present
    bool authenticate = false; // info: check the header with the passphrase
    bool quiet = false;
    bool help = false;
    bool version = false;
};

extern const char usageText[];

// False with a reason when the arguments do not form a valid command.
bool parseArguments(const QStringList &words, Arguments &arguments, QString &problem);
