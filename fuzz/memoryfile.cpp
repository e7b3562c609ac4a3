#include "memoryfile.h"

#include "property.h"

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

MemoryFile::MemoryFile()
    : fd(::memfd_create("container", MFD_CLOEXEC))
{
    require(fd >= 0, "a memory file can be created");
    filePath = QStringLiteral("/proc/self/fd/%1").arg(fd);
}

MemoryFile::~MemoryFile()
{
    ::close(fd);
}

void MemoryFile::assign(std::initializer_list<QByteArrayView> pieces)
{
    // Written over and then cut, so that the pages stay from run to run.
    off_t at = 0;
    for (QByteArrayView piece : pieces) {
        require(::pwrite(fd, piece.data(), size_t(piece.size()), at) == piece.size(), "a memory file takes its bytes");
        at += piece.size();
    }
    require(::ftruncate(fd, at) == 0, "a memory file takes its length");
}

} // namespace fuzzing
