#pragma once

#include "vcrypt.h"

namespace vcrypt {

// Keeps the dirty pages of an output file that is written from start to end
// bounded: every few MiB it starts the kernel's writeback of the window just
// written, waits for the window before it and drops that one from the page
// cache. The disk then works while the job computes, and the final sync has
// only the last windows left to flush.
// Durability is unchanged: the caller still syncs before publishing the file.
class Writeback
{
public:
    // descriptor: the output's open file, or -1 for none.
    explicit Writeback(int descriptor);

    // Records bytes appended to the output. Fails with "error.write" when
    // the kernel reports that earlier data could not be written: such an
    // error is reported once per file, so the final sync would miss it.
    Result advance(qint64 bytes);

private:
    int descriptor;
    qint64 written = 0;
    qint64 windowStart = 0;   // start of the window being filled
    qint64 previousStart = 0; // start of the window whose writeback was started last
};

} // namespace vcrypt
