#pragma once

#include <atomic>

// Turns Ctrl-C (SIGINT) and SIGTERM into a cancellation request: the returned
// flag is set from the signal handler and handed to the container jobs, which
// then stop at their next checkpoint and leave no output behind.
const std::atomic<bool> &installInterruptHandler();
