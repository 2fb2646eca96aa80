#include "platform/engine/HeapTuning.h"

#include <atomic>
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
/// Through the start, free memory at the top of the heap stays there up to this much, and the heap grows by this
/// much more than it is asked for. A start frees as it goes (parsed files, meshes as they grow, glyph fields, the
/// GL driver's own buffers), and a heap handed back at once was soon faulted in again, page by page: about a
/// quarter of a start's time on two cores was the kernel's, mostly such page faults.
constexpr int kStartTrimBytes = 1 << 30;
constexpr int kStartTopPadBytes = 16 << 20;
/// How much more than asked for the heap grows by once the start is over: the C library's own default.
constexpr int kTopPadBytes = 128 * 1024;

std::atomic<bool> gStarting{false};
}  // namespace
#endif

void tuneHeapForGame() {
#if defined(__GLIBC__)
    // One arena for every thread: each thread that allocates (the GL driver's, the sound mixer's, the scene
    // loader's, the mesh builders') otherwise keeps an arena of its own, and what one thread freed no other
    // thread can use. Those threads allocate little while frames are drawn, so they rarely meet at its lock.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, kStartTrimBytes);
    mallopt(M_TOP_PAD, kStartTopPadBytes);
    gStarting = true;
#endif
}

void settleHeapAfterStart() {
#if defined(__GLIBC__)
    if (!gStarting.exchange(false)) return;
    mallopt(M_TOP_PAD, kTopPadBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimBytes);
#endif
    returnFreePages();
}

void returnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace sky
