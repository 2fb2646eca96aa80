/*
 * Applies SKY_COMPONENT to Enemy, a marker that describes no fields.
 */
#include "combat/Enemy.h"

#include "platform/data/Describe.h"

namespace sky {

SKY_COMPONENT(Enemy);

}  // namespace sky
