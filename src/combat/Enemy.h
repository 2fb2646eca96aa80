#pragma once
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Marks a rival kite: the rival count is the number of shown markers. Each rival carries one.
class Enemy : public Component {
public:
    static void describe(Describe<Enemy>&) {}
};

}  // namespace sky
