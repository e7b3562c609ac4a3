#pragma once

#include "arguments.h"

#include <atomic>

namespace vcrypt {
class ByteSource;
}

// The container a command reads: the file at path, or the bytes of source
// (a server's), path then naming it for the default output name.
struct Container
{
    QString path;
    vcrypt::ByteSource *source = nullptr;
};

// Runs one parsed command and returns the process's exit status.
int runCommand(const Arguments &arguments, const std::atomic<bool> &interrupted);
// The same once the input is known to be readable as container.
int runOnContainer(const Arguments &arguments, const Container &container, const std::atomic<bool> &interrupted);
