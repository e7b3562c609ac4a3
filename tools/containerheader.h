#pragma once

#include "primitives.h"

// The header fields of a container, read without the passphrase:
// "error.read" when the file cannot be opened, "error.format" when it is not
// a well-formed container of consistent length.
vcrypt::Result readHeaderFields(const QString &path, vcrypt::HeaderFields &fields);
