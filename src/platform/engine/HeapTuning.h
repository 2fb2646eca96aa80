#pragma once

namespace sky {

/// Sets the C library's allocator up for a game that loads scenes, then draws frame after frame. Call first
/// thing in main, before any thread starts: the number of allocation arenas is fixed once threads have made
/// their own. Until settleHeapAfterStart(), the heap keeps the memory that the start frees, for the start to use
/// again. Does nothing where the C library has no such settings (the browser).
void tuneHeapForGame();
/// Once the first frame is drawn: from now on free memory goes back to the system as it is freed, and what the
/// start freed goes back now. Does nothing unless tuneHeapForGame() ran, and after its first call.
void settleHeapAfterStart();
/// Hands every whole free page inside the heap back to the system (not only those at its top): for after a big
/// free, such as a scene going. Does nothing where the C library cannot (the browser).
void returnFreePages();

}  // namespace sky
