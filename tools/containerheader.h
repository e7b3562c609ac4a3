#pragma once

#include "vcrypt.h"

// The fields of a container header read without the passphrase. They pass
// the structural checks but are not authenticated: anyone can forge them.
struct HeaderFields
{
    QString storedName;
    quint64 size = 0;
    quint64 chunkCount = 0;
};

// "error.read" when the file cannot be opened, "error.format" when it is not
// a well-formed container of consistent length.
vcrypt::Result readHeaderFields(const QString &path, HeaderFields &fields);
