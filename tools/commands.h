#pragma once

#include "arguments.h"

#include <atomic>

// Runs one parsed command and returns the process's exit status.
int runCommand(const Arguments &arguments, const std::atomic<bool> &interrupted);
