#pragma once

// Qt Core and Qt D-Bus only.

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// A credential store that does not answer, as one does while its unlock
// prompt waits for the user: a session bus of its own, started here, where
// the Secret Service's name belongs to an object that holds every request it
// gets. For probes, which run without the test's bus; it must be made after
// the application object and before anything in the process uses a session
// bus. A probe that cannot have one stops at once, saying why.
class StalledSecretService
{
public:
    StalledSecretService();
    ~StalledSecretService();
    StalledSecretService(const StalledSecretService &) = delete;
    StalledSecretService &operator=(const StalledSecretService &) = delete;

    // How many requests have reached the store so far.
    int requests() const;
    // Answers every held request, late, and each later one at once, with a refusal.
    void refuse();

private:
    class Holder;

    QTemporaryDir folder;
    QProcess bus;
    std::unique_ptr<Holder> holder;
};
