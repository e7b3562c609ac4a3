#include "freedmemory.h"

#include <QTimer>

// Any C library header tells whether glibc is the allocator.
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

void returnFreedMemorySoon(QObject *context)
{
#ifdef __GLIBC__
    QTimer::singleShot(1000, context, [] { malloc_trim(0); });
#else
    Q_UNUSED(context);
#endif
}
