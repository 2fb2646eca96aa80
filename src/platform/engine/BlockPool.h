#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

namespace sky {

/// Memory for many small things of a few sizes (scene objects, transforms, components), carved in order from
/// large chunks: things made one after another lie side by side, so a pass over thousands of them in the order
/// they were made reads memory straight through instead of hopping about the heap. A freed block goes back to
/// the list of its size and is handed out again first. Sizes above kLargest go to the ordinary heap.
///
/// The chunks stay until the program ends: the game's peak holds them anyway, and a scene loaded again reuses
/// them. Under the address sanitizer every block comes from the ordinary heap, so that it still catches a use
/// after free.
class BlockPool {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kPooling = false;
#else
    static constexpr bool kPooling = true;
#endif
#else
    static constexpr bool kPooling = true;
#endif
    /// Blocks are multiples of this many bytes, and aligned to it.
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargest = 1024;
    /// Bytes carved at a time: a size's first chunk is small, so that sizes of a few blocks cost little, and each
    /// next one twice the last, up to the largest.
    static constexpr std::size_t kFirstChunkBytes = 4 * 1024;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    BlockPool() = default;
    /// Gives the chunks back; every block must have gone first.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate(std::size_t size);
    /// size is the one the block was asked for with.
    void release(void* p, std::size_t size) noexcept;

    /// The pools of the engine's scene objects, transforms and components, kept apart so that each kind lies
    /// in order of making. They live for the whole program (never destroyed, so that objects destroyed late
    /// at exit can still give their blocks back).
    static BlockPool& objects();
    static BlockPool& transforms();
    static BlockPool& components();

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* free = nullptr;
        char* next = nullptr;  ///< where the next fresh block is carved
        char* end = nullptr;
        std::size_t chunkBytes = kFirstChunkBytes;  ///< the size of the next chunk
    };
    static constexpr std::size_t kClasses = kLargest / kGrain;

    std::mutex mutex_;  ///< objects are made on the main thread; the lock only keeps a stray caller safe
    SizeClass classes_[kClasses];
    std::vector<void*> chunks_;
};

}  // namespace sky
