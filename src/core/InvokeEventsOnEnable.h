#pragma once
#include "platform/data/CallList.h"
#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Fires one list of calls each time its object is shown and another each time it is hidden.
class InvokeEventsOnEnable : public Component {
public:
    CallList onEnableevent;
    CallList onDisableEvent;

    static void describe(Describe<InvokeEventsOnEnable>& d);

protected:
    void shown() override { onEnableevent.invoke(); }
    void hidden() override { onDisableEvent.invoke(); }
};

}  // namespace sky
