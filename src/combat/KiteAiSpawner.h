#pragma once
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Sits beside the rival kites in the scenes. It has no values and does nothing when it runs.
class KiteAiSpawner : public Component {
public:
    static void describe(Describe<KiteAiSpawner>&) {}
};

}  // namespace sky
