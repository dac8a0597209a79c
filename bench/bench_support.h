#pragma once
// What the benchmark programs share.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qx::bench {

// Both sides of a comparison allocate and free blocks of hundreds of kilobytes or more per iteration
// (documents, texts written). Left to its defaults, glibc hands such blocks back to the system and
// the next iteration pays page faults, which on a virtual machine swamp the work measured and flip
// with unrelated changes to the heap's layout. Keep freed memory in the process.
inline void keep_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace qx::bench
