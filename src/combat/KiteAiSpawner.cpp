/*
 * Passes a component defined wholly in its header to SKY_COMPONENT.
 */
#include "combat/KiteAiSpawner.h"

#include "platform/data/Describe.h"

namespace sky {

SKY_COMPONENT(KiteAiSpawner);

}  // namespace sky
