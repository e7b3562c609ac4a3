#include "interrupt.h"

#include <csignal>

namespace {

// Setting a lock-free atomic is async-signal-safe.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> interruptRequested{false};

extern "C" void requestInterrupt(int)
{
    interruptRequested.store(true);
}

} // namespace

const std::atomic<bool> &installInterruptHandler()
{
    struct sigaction action = {};
    action.sa_handler = requestInterrupt;
    sigemptyset(&action.sa_mask);
    // Restart interrupted file I/O; the passphrase reads wait in poll(),
    // which a signal always interrupts.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return interruptRequested;
}
