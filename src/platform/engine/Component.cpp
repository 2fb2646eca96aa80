/*
 * Numbers types through a locked map; ids.size() is read before the insertion, so the first type
 * gets 0.
 */
#include "platform/engine/Component.h"

#include <mutex>
#include <unordered_map>

namespace sky {

std::size_t componentTypeId(std::type_index type) {
    static std::mutex lock;
    static std::unordered_map<std::type_index, std::size_t> ids;
    std::lock_guard<std::mutex> hold(lock);
    return ids.try_emplace(type, ids.size()).first->second;
}

}  // namespace sky
