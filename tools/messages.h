#pragma once

#include "vcrypt.h"

#include <QString>

// Exit statuses of cinevault-crypt; the README documents the same table.
inline constexpr int exitSuccess = 0;
inline constexpr int exitOtherFailure = 1;
inline constexpr int exitUsage = 2;
inline constexpr int exitServer = 13;

// The exit status for an error key of the container code (0 for success).
int exitCodeFor(const QString &errorKey);

// The player's English text for a catalogue key, or the key itself when the
// catalogue lacks it.
QString englishText(const QString &textKey);

// Writes "cinevault-crypt: message" on standard error.
void printError(const QString &message);

// Prints the English sentence of a failed result and returns its exit status.
int reportFailure(const vcrypt::Result &result);
