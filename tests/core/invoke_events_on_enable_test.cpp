/*
 * Checks InvokeEventsOnEnable by letting its two event lists write into one string. CallRecorder's
 * methods append their marks to it, so the string shows both which calls ran and in what order as
 * the test hides and shows the object and its parent.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/InvokeEventsOnEnable.h"
#include "platform/data/Describe.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

class CallRecorder : public Component {
public:
    std::string calls;
    void A() { calls += "A"; }
    void B() { calls += "B"; }
    void Say(const std::string& s) { calls += s; }
    static void describe(Describe<CallRecorder>& d) {
        d.op("A", &CallRecorder::A).op("B", &CallRecorder::B).op("Say", &CallRecorder::Say);
    }
};
SKY_COMPONENT(CallRecorder);

using InvokeEventsOnEnableTest = test::EngineTest;

// Each showing fires the first list in its order, each hiding the second; a parent's hiding counts too.
TEST_F(InvokeEventsOnEnableTest, ShownAndHiddenFireTheirListsInOrder) {
    auto& rec = engine().createObject("Recorder").addComponent<CallRecorder>();
    // Staged objects let the lists be filled before goLive, so the first showing already fires
    // them and gives "A1".
    SceneObject& parent = engine().createStagedObject("Panel");
    SceneObject& obj = engine().createStagedObject("Events", &parent);
    auto& ev = obj.addComponent<InvokeEventsOnEnable>();
    ev.onEnableevent.add(rec, "A");
    ev.onEnableevent.add(rec, "Say", std::string("1"));
    ev.onDisableEvent.add(rec, "B");
    engine().goLive(parent);
    EXPECT_EQ(rec.calls, "A1");
    obj.setActive(false);
    EXPECT_EQ(rec.calls, "A1B");
    // Two changes before one check: this showing adds "A1", the parent's hiding adds "B".
    obj.setActive(true);
    parent.setActive(false);
    EXPECT_EQ(rec.calls, "A1BA1B");
    parent.setActive(true);
    EXPECT_EQ(rec.calls, "A1BA1BA1");
}

}  // namespace
}  // namespace sky
