#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Stops the run on a broken property, so that libFuzzer keeps the input.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

} // namespace fuzzing
