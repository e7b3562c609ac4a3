#include "ownerfile.h"

// The native store is the registry, under the user's own key; a settings
// file lives in the user's profile, whose permissions already keep other
// users out.
void keepOwnerOnly(const QString &path)
{
    Q_UNUSED(path);
}
