#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data/FieldCodec.h"

namespace sky {

/// One pose of a clip at a moment: an offset from wherever the target would be without the animation.
struct AnimationKey {
    float time = 0;         ///< seconds from the clip's start
    glm::vec3 position{0};  ///< added to the local position
    glm::vec3 rotation{0};  ///< Euler degrees, turned after the local rotation
    glm::vec3 scale{1};     ///< multiplies the local scale
};

/// Motion of one object over time, as a few keys joined by smooth curves.
struct AnimationClip {
    std::string name;
    float length = 1;                ///< seconds
    bool loop = true;                ///< starts over at its end; otherwise holds its last key
    std::string target;              ///< the moved object: a child path from the animator's object ("Body",
                                     ///< "#0" for the first child), "" for the animator's own object
    std::vector<AnimationKey> keys;  ///< in time order, within [0, length]

    /// The clip's pose at time t (wrapped for a loop, held at the ends otherwise).
    AnimationKey sample(float t) const;
};

/// A state plays one clip while its conditions hold.
struct AnimatorState {
    std::string name;
    std::string clip;
    std::map<std::string, bool> when;  ///< every parameter named must have that value; empty: always
};

/// States in order of precedence: a layer plays the first state whose conditions hold.
struct AnimatorLayer {
    std::string name;
    float blendSeconds = 0.25f;  ///< crossfade from one state's pose to the next
    std::vector<AnimatorState> states;
};

/// A description of how an object moves: boolean parameters, clips, and layers of states that the
/// parameters choose between. Shared by every animator that uses it.
class AnimatorController {
public:
    std::map<std::string, bool> parameters;  ///< names and starting values
    std::map<std::string, AnimationClip> clips;
    std::vector<AnimatorLayer> layers;

    const AnimationClip* clip(const std::string& name) const;

    /// Reads a controller from its JSON form; a problem throws DataError naming the JSON path.
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& root, ReadContext& ctx);
    /// A controller file under the assets folder ("anim/kite.json"); the same path gives the same
    /// controller while it is in use. Returns none and sets `error` ("file: /path: what") when it cannot.
    static std::shared_ptr<AnimatorController> fromAsset(const std::string& relativePath, std::string& error);

    /// The path it was loaded from under the assets folder; empty for one built in code.
    const std::string& assetPath() const { return assetPath_; }

private:
    std::string assetPath_;
};

/// A controller in scene files: its path under the assets folder ("anim/kite.json"), or null.
template <>
struct FieldCodec<std::shared_ptr<AnimatorController>> {
    static std::string kind() { return "AnimatorController"; }
    static nlohmann::json toJson(const std::shared_ptr<AnimatorController>& c);
    static void fromJson(const nlohmann::json& j, std::shared_ptr<AnimatorController>& out, ReadContext& ctx);
};

}  // namespace sky
