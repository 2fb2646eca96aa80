#pragma once
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Sits on particle effects in the scenes. It has no values and does nothing when it runs.
class PEDestoryTimed : public Component {
public:
    static void describe(Describe<PEDestoryTimed>&) {}
};

}  // namespace sky
