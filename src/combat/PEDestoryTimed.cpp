/*
 * Passes a component defined wholly in its header to SKY_COMPONENT.
 */
#include "combat/PEDestoryTimed.h"

#include "platform/data/Describe.h"

namespace sky {

SKY_COMPONENT(PEDestoryTimed);

}  // namespace sky
