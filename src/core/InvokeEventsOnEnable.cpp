/*
 * Registers the component and names its two call lists; the firing itself sits in the shown and
 * hidden overrides.
 */
#include "core/InvokeEventsOnEnable.h"

#include "platform/data/Describe.h"

namespace sky {

void InvokeEventsOnEnable::describe(Describe<InvokeEventsOnEnable>& d) {
    d.field("onEnableevent", &InvokeEventsOnEnable::onEnableevent)
        .field("onDisableEvent", &InvokeEventsOnEnable::onDisableEvent);
}

SKY_COMPONENT(InvokeEventsOnEnable);

}  // namespace sky
