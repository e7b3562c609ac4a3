#include "seams.h"

namespace vcrypt {

Seams &seams()
{
    static Seams instance;
    return instance;
}

void recordDurableStep(DurableStep step)
{
    if (seams().durableStep)
        seams().durableStep(step);
}

} // namespace vcrypt
