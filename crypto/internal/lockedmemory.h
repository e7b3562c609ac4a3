#pragma once

#include <cstddef>

namespace vcrypt {

// Whole zeroed pages for secrets that are kept a while: locked into memory
// where the system allows it, and left out of core files. reserved receives
// the bytes taken, which releaseLocked needs back; nullptr when the system
// has no memory to give.
void *allocateLocked(std::size_t size, std::size_t &reserved);
// Erases the pages and gives them back.
void releaseLocked(void *pages, std::size_t reserved);

} // namespace vcrypt
