#pragma once

#include "passphrase.h"

#include <QString>

#include <optional>

class QSettings;

// The default playback password, kept in the system's credential store
// (Secret Service, Credential Manager or Keychain) and never in the settings
// file. A value left in the settings store by an earlier version is still
// read while the credential store holds nothing, and goes away with the
// next successful save.
class PasswordStore
{
public:
    // Saves the password; an empty text removes it. False when the
    // credential store cannot be reached or refuses, or the settings store
    // cannot be written.
    static bool save(QSettings *settings, const vcrypt::Passphrase &password);
    // The saved password, or an empty one when there is none or the
    // credential store is unavailable; nothing when what is saved is not
    // UTF-8, which no passphrase can be made of.
    static std::optional<vcrypt::Passphrase> load(QSettings *settings);

    // The credential store's service name is "Cinevault" unless changed here;
    // tests use a service of their own so that they never touch the user's entry.
    static void setService(const QString &name);
    // How long an answer is awaited, 20 seconds unless changed here; tests
    // with a store that never answers wait less.
    static void setTimeout(int milliseconds);
};
