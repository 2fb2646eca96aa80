#include "platform/engine/HeapTuning.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sky {

#if defined(__GLIBC__)
namespace {
/// Blocks from this size on are mapped on their own and go back to the system as soon as they are freed. The
/// C library starts with the same size but raises it each time such a block is freed, so that after a scene
/// hand-over the GL driver's big frame-sized buffers land in the heap and stay there, freed or not.
constexpr int kOwnMappingBytes = 128 * 1024;
/// Free memory at the top of a heap beyond this goes back to the system at once.
constexpr int kTrimBytes = 128 * 1024;
}  // namespace
#endif

void tuneHeapForGame() {
#if defined(__GLIBC__)
    // One arena for every thread: each thread that allocates (the GL driver's, the sound mixer's, the scene
    // loader's, the mesh builders') otherwise keeps an arena of its own, and what one thread freed no other
    // thread can use. Those threads allocate little while frames are drawn, so they rarely meet at its lock.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
#endif
}

void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace sky
