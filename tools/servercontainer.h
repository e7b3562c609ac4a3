#pragma once

#include "arguments.h"

#include <atomic>

// info, verify and decrypt of a container on a web server (http, https,
// webdav, webdavs), read with range requests. Credentials come from the
// netrc file or, when the server asks for them, from the terminal; never
// from the command line, where other users of the machine can read them.
// Returns the process's exit status.
int runOnServer(const Arguments &arguments, const std::atomic<bool> &interrupted);
