#include "primitives.h"

#include <bitset>
#include <cstring>
#include <functional>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace vcrypt {

namespace {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t slotCount = pageSize / keySize;

// One page for the keys, locked into memory once. A system that refuses
// the lock (a low RLIMIT_MEMLOCK) leaves it an ordinary page.
struct KeyPage
{
    alignas(pageSize) unsigned char bytes[pageSize] = {};
    std::bitset<slotCount> taken;
    std::mutex mutex;

    KeyPage()
    {
#ifdef Q_OS_WIN
        VirtualLock(bytes, sizeof bytes);
#else
        ::mlock(bytes, sizeof bytes);
#endif
    }

    bool holds(const unsigned char *key) const
    {
        return std::greater_equal<const unsigned char *>()(key, bytes)
               && std::less<const unsigned char *>()(key, bytes + pageSize);
    }
};

// Never destroyed: a key may outlive the other static objects.
KeyPage &keyPage()
{
    static KeyPage *const page = new KeyPage;
    return *page;
}

// A zeroed slot of the page, or ordinary memory when the page is full.
unsigned char *takeSlot()
{
    KeyPage &page = keyPage();
    {
        std::lock_guard<std::mutex> lock(page.mutex);
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            if (!page.taken[slot]) {
                page.taken[slot] = true;
                unsigned char *key = page.bytes + slot * keySize;
                std::memset(key, 0, keySize);
                return key;
            }
        }
    }
    return new unsigned char[keySize]();
}

void releaseSlot(unsigned char *key)
{
    erase(key, keySize);
    KeyPage &page = keyPage();
    if (!page.holds(key)) {
        delete[] key;
        return;
    }
    std::lock_guard<std::mutex> lock(page.mutex);
    page.taken[std::size_t(key - page.bytes) / keySize] = false;
}

} // namespace

Key::Key()
    : bytes(takeSlot())
{
}

Key::~Key()
{
    releaseSlot(bytes);
}

Key::Key(const Key &other)
    : Key()
{
    std::memcpy(bytes, other.bytes, keySize);
}

Key &Key::operator=(const Key &other)
{
    if (this != &other)
        std::memcpy(bytes, other.bytes, keySize);
    return *this;
}

} // namespace vcrypt
