#pragma once

// Keeps what a program holds in memory (derived keys, decrypted video) out
// of core files and away from other processes.
namespace vcrypt {

// To be called first thing in main(). On Linux the process becomes
// non-dumpable: a crash writes no core file, and no debugger or other
// process of the same user can attach to it or read its memory. Its core
// size limit drops to zero too, for core handlers that go by it. With
// CINEVAULT_ALLOW_CORE_DUMPS=1 in the environment the process is left as
// it was, for a developer who needs a core file or a debugger. Elsewhere
// it does nothing.
void protectProcessMemory();

} // namespace vcrypt
