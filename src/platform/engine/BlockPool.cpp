/*
 * Serves a request from its size class's free list, else from that class's current chunk, else
 * from a new chunk. Blocks carry no header: both calls work out the class from the size alone, so
 * release must be given the size passed to allocate. One mutex per pool guards the lists and
 * chunks.
 */
#include "platform/engine/BlockPool.h"

#include <algorithm>
#include <new>

namespace sky {

BlockPool::~BlockPool() {
    for (void* c : chunks_) ::operator delete (c, std::align_val_t{kGrain});
}

void* BlockPool::allocate(std::size_t size) {
    if (!kPooling || size == 0 || size > kLargest) return ::operator new (size, std::align_val_t{kGrain});
    const std::size_t grains = (size + kGrain - 1) / kGrain;
    const std::size_t bytes = grains * kGrain;
    std::lock_guard lock(mutex_);
    // A 20-byte request rounds up to 2 grains, so it uses class 1 with 32-byte blocks.
    SizeClass& c = classes_[grains - 1];
    if (FreeBlock* b = c.free) {
        c.free = b->next;
        return b;
    }
    if (static_cast<std::size_t>(c.end - c.next) < bytes) {
        chunks_.reserve(chunks_.size() + 1);  // so that a failing push cannot lose the new chunk
        const std::size_t chunk = std::max(c.chunkBytes, bytes);
        c.next = static_cast<char*>(::operator new (chunk, std::align_val_t{kGrain}));
        // Cut to whole blocks: a 4096-byte chunk of 48-byte blocks ends at 4080, so next meets end
        // exactly.
        c.end = c.next + chunk / bytes * bytes;
        chunks_.push_back(c.next);
        c.chunkBytes = std::min(2 * c.chunkBytes, kChunkBytes);
    }
    void* p = c.next;
    c.next += bytes;
    return p;
}

void BlockPool::release(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (!kPooling || size == 0 || size > kLargest) {
        ::operator delete (p, std::align_val_t{kGrain});
        return;
    }
    std::lock_guard lock(mutex_);
    SizeClass& c = classes_[(size + kGrain - 1) / kGrain - 1];
    FreeBlock* b = static_cast<FreeBlock*>(p);
    // The link overwrites the block's own first bytes.
    b->next = c.free;
    c.free = b;
}

// Made once and never destroyed: objects held by statics may go after every destructor of this file has run.
BlockPool& BlockPool::objects() {
    static BlockPool& pool = *new BlockPool;
    return pool;
}
BlockPool& BlockPool::transforms() {
    static BlockPool& pool = *new BlockPool;
    return pool;
}
BlockPool& BlockPool::components() {
    static BlockPool& pool = *new BlockPool;
    return pool;
}

}  // namespace sky
