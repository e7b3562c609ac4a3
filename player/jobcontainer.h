#pragma once

#include "bytesource.h"
#include "reader.h"

// The container of a playlist job: the local file at path, or the bytes of
// source (a server's), which the reader borrows.
inline vcrypt::Result openJobContainer(vcrypt::Reader &reader, const QString &path, vcrypt::ByteSource *source,
                                       const vcrypt::Passphrase &passphrase)
{
    return source ? reader.open(vcrypt::borrowSource(*source), passphrase) : reader.open(path, passphrase);
}
