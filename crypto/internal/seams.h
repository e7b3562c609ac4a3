#pragma once

#include <cstddef>
#include <functional>

// What the tests watch or impose where nothing at hand shows it: file
// systems without unnamed files or without a rename that refuses to replace,
// folders whose name limit is not 255, the syncs that make a new file
// durable, and memory erased just before it is released. Left alone, the
// library asks the file system and reports nothing. Set only while no job
// runs on another thread.
namespace vcrypt {

enum class DurableStep { DataSynced, Named, FolderSynced };

struct Seams
{
    bool noUnnamedFiles = false;           // a named temporary file instead
    bool noRenameWithoutReplacing = false; // a hard link, then unlink, instead
    int nameLimit = 0;                     // what folders report; 0: ask them
    std::function<void(DurableStep)> durableStep;
    std::function<void(const void *data, std::size_t size)> erasing;
};

Seams &seams();
void recordDurableStep(DurableStep step);

} // namespace vcrypt
