#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/data/Describe.h"
#include "platform/engine/Component.h"

namespace sky {

/// Plays a controller's clips on its object and children: boolean parameters choose each layer's state,
/// and the state's clip moves its target on top of any other motion (the kite's body sways, wobbles and
/// flutters while the kite itself flies). Time is game time: at time scale 0 the motion holds still.
/// Disabled or hidden, it stops moving things and leaves them where they are; shown again, it takes its
/// last offset back off and starts over from the states its parameters choose.
class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;  ///< states and clips; none: the animator does nothing
    float speed = 1;                                 ///< clip seconds per second of game time

    /// Sets a parameter; an unknown name is said once in the log and changes nothing.
    void setBool(const std::string& name, bool value);
    /// A parameter's value; false for an unknown name.
    bool getBool(const std::string& name) const;
    /// Every parameter with its value now (the controller's defaults until one is set).
    std::map<std::string, bool> parameters() const;

    /// Length in seconds of the clip that the layer plays now; 0 when the layer does not exist.
    float currentClipLength(int layer = 0);
    /// Name of the layer's current state; empty when the layer does not exist.
    std::string currentStateName(int layer = 0);
    /// Seconds the layer has spent in its current state.
    float currentStateTime(int layer = 0) const;

    static void describe(Describe<Animator>& d);

protected:
    void shown() override;
    void update() override;

private:
    struct LayerPlay {
        int state = -1;  ///< index into the layer's states
        float time = 0;  ///< seconds in that state
        int from = -1;   ///< the state being faded out, or -1
        float fromTime = 0;
        float fade = 1;  ///< 0..1 of the crossfade into `state`
    };
    /// What this animator last added to one target, so that the next frame takes it back off first.
    struct Applied {
        Ref<SceneObject> object;
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
        glm::vec3 baseScale{1};
    };

    void prepare();
    int chooseState(const AnimatorLayer& layer) const;
    void choose(bool restart);
    SceneObject* resolveTarget(const std::string& path) const;
    void apply();

    const AnimatorController* prepared_ = nullptr;
    std::map<std::string, bool> params_;
    std::vector<LayerPlay> play_;
    std::map<std::string, Applied> applied_;  ///< by target path
    std::set<std::string> warned_;
};

}  // namespace sky
