/*
 * Turns boolean parameters into movement. A changed parameter makes choose pick a state per layer
 * and start a crossfade; update then advances clocks and fades, and apply combines the sampled
 * clips into one pose per target path, written to the targets as an offset. prepare fits params_
 * and play_ to the current controller and has to run before play_ is used to index
 * controller->layers, because the controller field is public and can be swapped. applied_
 * remembers the last offset per path so that the next frame can remove it.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace sky {

void Animator::describe(Describe<Animator>& d) {
    d.field("controller", &Animator::controller).field("speed", &Animator::speed);
}
SKY_COMPONENT(Animator);

// Returns at once while the controller is the one last prepared, so other methods can call it
// freely. Otherwise it restarts the layers without a fade.
void Animator::prepare() {
    if (prepared_ == controller.get()) return;
    prepared_ = controller.get();
    // A new controller brings its own parameters; values already set under the same names are kept.
    std::map<std::string, bool> params = controller ? controller->parameters : std::map<std::string, bool>{};
    // Walks the new controller's names, so values under names it lacks are dropped: with {a: true,
    // c: true} held and defaults {a: false, b: false}, the result is {a: true, b: false}.
    for (auto& [name, value] : params)
        if (auto it = params_.find(name); it != params_.end()) value = it->second;
    params_ = std::move(params);
    play_.assign(controller ? controller->layers.size() : 0, LayerPlay{});
    choose(true);
}

// The first matching state wins, in list order. A state without conditions matches in any case and
// so hides those listed after it; -1 means that none matched.
int Animator::chooseState(const AnimatorLayer& layer) const {
    for (std::size_t i = 0; i < layer.states.size(); ++i) {
        bool ok = true;
        for (const auto& [name, want] : layer.states[i].when) {
            auto it = params_.find(name);
            if (it == params_.end() || it->second != want) {
                ok = false;
                break;
            }
        }
        if (ok) return static_cast<int>(i);
    }
    return -1;
}

void Animator::choose(bool restart) {
    if (!controller) return;
    for (std::size_t li = 0; li < play_.size(); ++li) {
        const AnimatorLayer& layer = controller->layers[li];
        LayerPlay& p = play_[li];
        const int next = chooseState(layer);
        if (restart) {
            p = LayerPlay{next, 0, -1, 0, 1};
        } else if (next != p.state) {
            // The state being left keeps its clock, so its clip runs on while it fades out. A fade
            // still under way loses its older `from` state here.
            p.from = p.state;
            p.fromTime = p.time;
            p.state = next;
            p.time = 0;
            // Fade 0 begins a crossfade; 1 gives the new state full weight at once, for a layer
            // without blend time or without a previous state.
            p.fade = layer.blendSeconds > 0 && p.from >= 0 ? 0 : 1;
        }
    }
}

void Animator::setBool(const std::string& name, bool value) {
    // Must come before the lookup: until then params_ may be empty or hold another controller's
    // names.
    prepare();
    auto it = params_.find(name);
    if (it == params_.end()) {
        if (warned_.insert(name).second)
            logInfo("Animator on " + sceneObject().path() + ": no parameter named \"" + name + "\"");
        return;
    }
    if (it->second == value) return;
    it->second = value;
    choose(false);
}

// Being const it cannot call prepare, so a name not yet in params_ falls back to the controller's
// default.
bool Animator::getBool(const std::string& name) const {
    auto it = params_.find(name);
    if (it != params_.end()) return it->second;
    if (controller)
        if (auto c = controller->parameters.find(name); c != controller->parameters.end()) return c->second;
    return false;
}

std::map<std::string, bool> Animator::parameters() const {
    std::map<std::string, bool> out = controller ? controller->parameters : std::map<std::string, bool>{};
    for (const auto& [name, value] : params_) out[name] = value;
    return out;
}

float Animator::currentClipLength(int layer) {
    prepare();
    // The state check matters as much as the range check: a layer in which no state matched holds
    // -1, which must not be used as an index.
    if (layer < 0 || static_cast<std::size_t>(layer) >= play_.size() || play_[layer].state < 0) return 0;
    const AnimatorLayer& l = controller->layers[layer];
    const AnimationClip* clip = controller->clip(l.states[play_[layer].state].clip);
    return clip ? clip->length : 0;
}

std::string Animator::currentStateName(int layer) {
    prepare();
    if (layer < 0 || static_cast<std::size_t>(layer) >= play_.size() || play_[layer].state < 0) return {};
    return controller->layers[layer].states[play_[layer].state].name;
}

float Animator::currentStateTime(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= play_.size()) return 0;
    return play_[layer].time;
}

void Animator::shown() {
    // Each time it is shown it starts over from the states its parameters choose.
    prepared_ = nullptr;
    // With prepared_ cleared, this gets past the early return although the controller is the same.
    // applied_ is kept, so the next apply still knows which offset to take off.
    prepare();
}

// Walks down from this object one path part at a time; an empty path gives the object itself.
// "body/#2" means the child found as "body", then its child at index 2.
SceneObject* Animator::resolveTarget(const std::string& path) const {
    Transform* t = &transform();
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        // A '#' followed by digits alone is a child index. The size limit allows at most six
        // digits, so stoul cannot overflow; longer ones are looked up as names.
        if (part.size() > 1 && part[0] == '#' &&
            std::all_of(part.begin() + 1, part.end(), [](unsigned char c) { return std::isdigit(c); }) &&
            part.size() < 8) {
            t = t->child(static_cast<std::size_t>(std::stoul(part.substr(1))));
        } else {
            t = t->find(part);
        }
        if (!t) return nullptr;
        start = end + 1;
    }
    return &t->sceneObject();
}

void Animator::update() {
    prepare();
    if (!controller) return;
    const float dt = time().delta * speed;
    for (std::size_t li = 0; li < play_.size(); ++li) {
        LayerPlay& p = play_[li];
        p.time += dt;
        if (p.from >= 0) {
            p.fromTime += dt;
            const float blend = controller->layers[li].blendSeconds;
            // The fade grows linearly: with a blend of 0.2 s, a step of 0.05 s adds 0.25, so it
            // ends after four steps. Clearing `from` then stops the old clip from being sampled.
            p.fade = blend > 0 ? std::min(1.0f, p.fade + dt / blend) : 1;
            if (p.fade >= 1) p.from = -1;
        }
    }
    apply();
}

void Animator::apply() {
    struct Pose {
        glm::vec3 position{0};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
    };
    // Poses are gathered over the layers before anything moves, so layers sharing a target
    // combine: positions add, scales multiply, and rotations multiply in layer order, which
    // affects the result.
    std::map<std::string, Pose> poses;
    auto poseOf = [&](const AnimatorLayer& layer, int state, float t) -> std::pair<std::string, AnimationKey> {
        const AnimationClip* clip = controller->clip(layer.states[state].clip);
        if (!clip) return {"", AnimationKey{}};
        return {clip->target, clip->sample(t)};
    };
    for (std::size_t li = 0; li < play_.size(); ++li) {
        const LayerPlay& p = play_[li];
        const AnimatorLayer& layer = controller->layers[li];
        if (p.state < 0) continue;
        auto [target, key] = poseOf(layer, p.state, p.time);
        glm::vec3 pos = key.position, rot = key.rotation, scl = key.scale;
        if (p.from >= 0) {
            auto [fromTarget, fromKey] = poseOf(layer, p.from, p.fromTime);
            // With one target on both sides the two keys are mixed directly. Rotations are still
            // angle triples here, so 0 to 90 at fade 0.5 gives 45.
            if (fromTarget == target) {
                pos = glm::mix(fromKey.position, pos, p.fade);
                rot = glm::mix(fromKey.rotation, rot, p.fade);
                scl = glm::mix(fromKey.scale, scl, p.fade);
            } else {
                // With different targets each side eases towards "no offset" on its own. At fade
                // 0.25 the old clip weighs 0.75: its position 4 counts as 3, and its scale 3 as
                // 2.5, since scale rests at 1 and not 0.
                Pose& fp = poses[fromTarget];
                const float w = 1 - p.fade;
                fp.position += fromKey.position * w;
                fp.rotation = fp.rotation * euler::toQuat(fromKey.rotation * w);
                fp.scale *= glm::mix(glm::vec3(1), fromKey.scale, w);
                pos *= p.fade;
                rot *= p.fade;
                scl = glm::mix(glm::vec3(1), scl, p.fade);
            }
        }
        Pose& pose = poses[target];
        pose.position += pos;
        pose.rotation = pose.rotation * euler::toQuat(rot);
        pose.scale *= scl;
    }
    // Take last frame's offsets back off and put this frame's on, so that other motion of the targets
    // (a fall, a script's placement) goes on underneath.
    for (auto& [path, pose] : poses) {
        Applied& a = applied_[path];
        SceneObject* o = a.object ? a.object.get() : resolveTarget(path);
        if (!o) {
            // The prefix keeps target paths apart from parameter names, which share warned_.
            if (warned_.insert("#target " + path).second)
                logInfo("Animator on " + sceneObject().path() + ": no object \"" + path + "\" to move");
            continue;
        }
        Transform& t = o->transform();
        if (!a.object) {
            // A fresh record starts with a neutral offset, so the first frame takes nothing off
            // and the present scale becomes the base.
            a = Applied{Ref<SceneObject>(o), {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, t.localScale()};
        }
        glm::vec3 basePos = t.localPosition() - a.position;
        // The offset was multiplied on the right, so its inverse has to go on the right as well.
        glm::quat baseRot = t.localRotation() * glm::inverse(a.rotation);
        glm::vec3 current = t.localScale();
        // A scale offset near 0 cannot be divided back out, so that axis keeps its last known
        // base. Otherwise a current scale of 2 under an offset of 0.5 gives a base of 4.
        for (int i = 0; i < 3; ++i)
            if (std::abs(a.scale[i]) > 1e-6f) a.baseScale[i] = current[i] / a.scale[i];
        t.setLocalPosition(basePos + pose.position);
        t.setLocalRotation(baseRot * pose.rotation);
        t.setLocalScale(a.baseScale * pose.scale);
        // Must record exactly what was put on above, or the targets would drift frame by frame.
        a.position = pose.position;
        a.rotation = glm::normalize(pose.rotation);
        a.scale = pose.scale;
    }
}

}  // namespace sky
