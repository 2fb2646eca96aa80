/*
 * Reads animation controllers from JSON and samples their clips. fromAsset checks the path, looks
 * in a cache of live controllers and otherwise parses the file through fromJson, which validates
 * parameters and clips before the layers that refer to them. Problems are reported through the
 * ReadContext and reach fromAsset's caller as a null result with an error text. sample relies on
 * the rules enforced while parsing, above all strictly increasing key times, and the field codec
 * at the end saves a controller as its asset path.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/audio/AudioClip.h"
#include "platform/data/AssetPath.h"
#include "platform/data/SceneFile.h"

namespace sky {

namespace {

using nlohmann::json;

/// Catmull-Rom through p1..p2 with neighbours p0 and p3, for keys at uneven times.
glm::vec3 curve(const glm::vec3& p0, float t0, const glm::vec3& p1, float t1, const glm::vec3& p2, float t2,
                const glm::vec3& p3, float t3, float t) {
    // Here s runs from 0 at p1 to 1 at p2. Each tangent is the slope between the neighbours on
    // both sides, scaled by this segment's length h so that uneven key spacing does not distort
    // the speed.
    const float h = t2 - t1;
    // A segment of no length would divide by zero; it occurs when a looping clip has keys at both
    // 0 and its full length.
    if (h <= 1e-6f) return p1;
    const float s = (t - t1) / h;
    const glm::vec3 m1 = (t2 - t0) > 1e-6f ? (p2 - p0) / (t2 - t0) * h : glm::vec3(0);
    const glm::vec3 m2 = (t3 - t1) > 1e-6f ? (p3 - p1) / (t3 - t1) * h : glm::vec3(0);
    const float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. At s = 0 this is exactly p1 and at s = 1 exactly p2; at s = 0.5 it is
    // half of each point plus 0.125 * m1 - 0.125 * m2.
    return (2 * s3 - 3 * s2 + 1) * p1 + (s3 - 2 * s2 + s) * m1 + (-2 * s3 + 3 * s2) * p2 + (s3 - s2) * m2;
}

float number(const json& j, ReadContext& ctx) {
    // The kind is checked before the conversion because get would throw the JSON library's own
    // error, which fromAsset does not catch.
    if (!j.is_number()) ctx.expected("a number", j);
    const double v = j.get<double>();
    // Checked as a double, before narrowing, so a huge value is refused instead of turning into an
    // infinite float.
    if (!std::isfinite(v) || std::fabs(v) > 1e6) ctx.expected("a number of reasonable size", j);
    return static_cast<float>(v);
}
bool boolean(const json& j, ReadContext& ctx) {
    if (!j.is_boolean()) ctx.expected("true or false", j);
    return j.get<bool>();
}
std::string text(const json& j, ReadContext& ctx) {
    if (!j.is_string()) ctx.expected("a string", j);
    return j.get<std::string>();
}
const json& object(const json& j, ReadContext& ctx) {
    if (!j.is_object()) ctx.expected("an object", j);
    return j;
}
const json& nonEmptyArray(const json& j, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.empty()) ctx.fail(std::string("expected a list of one or more ") + what);
    return j;
}
glm::vec3 vec3(const json& j, ReadContext& ctx) {
    if (!j.is_array() || j.size() != 3) ctx.expected("three numbers", j);
    glm::vec3 v;
    for (std::size_t i = 0; i < 3; ++i) {
        auto step = ctx.at(i);
        v[static_cast<int>(i)] = number(j[i], ctx);
    }
    return v;
}
/// The member `key` of an object that must have it.
const json& member(const json& j, const char* key, ReadContext& ctx, const char* why) {
    // The check has to come first: operator[] on a const JSON object is undefined for a missing
    // key.
    if (!j.contains(key)) ctx.fail(why);
    return j[key];
}

}  // namespace

// Rotations are interpolated as three plain numbers, like positions and scales; turning them into
// a quaternion is left to the caller. No keys gives a default key, and a single key holds for any
// time.
AnimationKey AnimationClip::sample(float t) const {
    if (keys.empty()) return {};
    const int n = static_cast<int>(keys.size());
    if (n == 1) return keys[0];
    const float len = length > 1e-6f ? length : 1e-6f;

    // Key j of the endless repetition of a looping clip; a held clip repeats its end keys instead.
    auto key = [&](int j) -> std::pair<const AnimationKey*, float> {
        if (!loop) {
            // Indexes past the ends reuse the end key but get times 1 ms apart, so the neighbours'
            // times stay distinct: with keys at 0, 1 and 2, key(3) is the last key at 2.001.
            const int c = j < 0 ? 0 : (j >= n ? n - 1 : j);
            return {&keys[c], keys[c].time + static_cast<float>(j - c) * 1e-3f};
        }
        // The second modulo is needed because % keeps the sign in C++. With 3 keys and a length of
        // 2, key(-1) is keys[2] one turn earlier, its time less 2, and key(3) is keys[0] with its
        // time plus 2.
        const int wrapped = ((j % n) + n) % n;
        const int turns = (j - wrapped) / n;
        return {&keys[wrapped], keys[wrapped].time + static_cast<float>(turns) * len};
    };

    if (loop) {
        t = std::fmod(t, len);
        // fmod keeps the sign of t, so a negative time is moved up by one turn: -0.5 in a clip of
        // length 2 becomes 1.5.
        if (t < 0) t += len;
    } else {
        if (t <= keys.front().time) return keys.front();
        if (t >= keys.back().time) return keys.back();
    }
    // In a looping clip i stays -1 when t lies before the first key, and the segment then comes
    // from the last key of the previous turn. After the last key, i is n - 1 and the segment leads
    // into the next turn's first key.
    int i = -1;  // the segment from key i to key i + 1 holds t
    while (i + 1 < n && keys[i + 1].time <= t) ++i;
    if (!loop && i >= n - 1) return keys.back();

    auto [k0, t0] = key(i - 1);
    auto [k1, t1] = key(i);
    auto [k2, t2] = key(i + 1);
    auto [k3, t3] = key(i + 2);
    AnimationKey out;
    out.time = t;
    out.position = curve(k0->position, t0, k1->position, t1, k2->position, t2, k3->position, t3, t);
    out.rotation = curve(k0->rotation, t0, k1->rotation, t1, k2->rotation, t2, k3->rotation, t3, t);
    out.scale = curve(k0->scale, t0, k1->scale, t1, k2->scale, t2, k3->scale, t3, t);
    return out;
}

// Points into the controller's own map, so the result must not outlive the controller.
const AnimationClip* AnimatorController::clip(const std::string& name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : &it->second;
}

// Parameters and clips are read before layers whatever their order in the file, because states are
// checked against both.
std::shared_ptr<AnimatorController> AnimatorController::fromJson(const json& root, ReadContext& ctx) {
    object(root, ctx);
    auto c = std::make_shared<AnimatorController>();

    if (root.contains("parameters")) {
        auto at = ctx.at("parameters");
        for (auto& [name, value] : object(root["parameters"], ctx).items()) {
            auto step = ctx.at(name);
            c->parameters[name] = boolean(value, ctx);
        }
    }

    if (root.contains("clips")) {
        auto at = ctx.at("clips");
        for (auto& [name, cj] : object(root["clips"], ctx).items()) {
            auto clipAt = ctx.at(name);
            object(cj, ctx);
            AnimationClip clip;
            clip.name = name;
            {
                // Length is read ahead of the other fields because the key checks below compare
                // against it. The inner scope ends the "length" step before the field loop opens
                // its own.
                const json& len = member(cj, "length", ctx, "a clip needs a length in seconds");
                auto step = ctx.at("length");
                clip.length = number(len, ctx);
                if (clip.length <= 0) ctx.fail("a clip's length must be above 0");
            }
            for (auto& [field, v] : cj.items()) {
                auto step = ctx.at(field);
                if (field == "loop")
                    clip.loop = boolean(v, ctx);
                else if (field == "target")
                    clip.target = text(v, ctx);
                else if (field != "length" && field != "keys")
                    ctx.fail("unknown clip field (length, loop, target, keys)");
            }
            const json& keys = member(cj, "keys", ctx, "a clip needs a list of keys");
            auto keysAt = ctx.at("keys");
            nonEmptyArray(keys, ctx, "keys");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                auto keyAt = ctx.at(i);
                const json& kj = object(keys[i], ctx);
                AnimationKey k;
                for (auto& [field, v] : kj.items()) {
                    auto step = ctx.at(field);
                    if (field == "time") {
                        k.time = number(v, ctx);
                        if (k.time < 0 || k.time > clip.length) ctx.fail("a key's time must lie within the clip");
                        // Compares with the key stored last, so equal times fail too: 0, 1, 2
                        // passes and 0, 1, 1 does not. The segment search in sample needs this
                        // order.
                        if (!clip.keys.empty() && k.time <= clip.keys.back().time)
                            ctx.fail("keys must come in increasing time");
                    } else if (field == "position") {
                        k.position = vec3(v, ctx);
                    } else if (field == "rotation") {
                        k.rotation = vec3(v, ctx);
                    } else if (field == "scale") {
                        k.scale = vec3(v, ctx);
                    } else {
                        ctx.fail("unknown key field (time, position, rotation, scale)");
                    }
                }
                // Without this check a key lacking a time would skip the range and order tests,
                // which run only when the field is present.
                if (!kj.contains("time")) ctx.fail("a key needs a time");
                clip.keys.push_back(k);
            }
            c->clips[name] = std::move(clip);
        }
    }

    const json& layers = member(root, "layers", ctx, "a controller needs a list of layers");
    auto layersAt = ctx.at("layers");
    nonEmptyArray(layers, ctx, "layers");
    for (std::size_t li = 0; li < layers.size(); ++li) {
        auto layerAt = ctx.at(li);
        const json& lj = object(layers[li], ctx);
        AnimatorLayer layer;
        if (lj.contains("name")) {
            auto step = ctx.at("name");
            layer.name = text(lj["name"], ctx);
        }
        if (lj.contains("blend")) {
            auto step = ctx.at("blend");
            layer.blendSeconds = number(lj["blend"], ctx);
            if (layer.blendSeconds < 0) ctx.fail("a blend time cannot be negative");
        }
        const json& states = member(lj, "states", ctx, "a layer needs a list of states");
        auto statesAt = ctx.at("states");
        nonEmptyArray(states, ctx, "states");
        for (std::size_t si = 0; si < states.size(); ++si) {
            auto stateAt = ctx.at(si);
            const json& sj = object(states[si], ctx);
            AnimatorState st;
            if (sj.contains("name")) {
                auto step = ctx.at("name");
                st.name = text(sj["name"], ctx);
            }
            {
                const json& cj = member(sj, "clip", ctx, "a state needs a clip");
                auto step = ctx.at("clip");
                st.clip = text(cj, ctx);
                // Resolving the clip name now turns a misspelling into a load error instead of a
                // state that plays nothing.
                if (!c->clip(st.clip)) ctx.fail("no clip named \"" + st.clip + "\"");
            }
            // An unnamed state takes its clip's name, which is what Animator::currentStateName
            // then returns.
            if (st.name.empty()) st.name = st.clip;
            if (sj.contains("when")) {
                auto whenAt = ctx.at("when");
                for (auto& [p, v] : object(sj["when"], ctx).items()) {
                    auto step = ctx.at(p);
                    // An undeclared parameter could never match in Animator::chooseState, so it is
                    // refused here.
                    if (!c->parameters.count(p)) ctx.fail("no parameter named \"" + p + "\"");
                    st.when[p] = boolean(v, ctx);
                }
            }
            layer.states.push_back(std::move(st));
        }
        c->layers.push_back(std::move(layer));
    }
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::fromAsset(const std::string& relativePath, std::string& error) {
    if (!isSafeAssetPath(relativePath)) {
        error = "\"" + relativePath + "\" is not a path inside the assets folder";
        return nullptr;
    }
    // Weak pointers let a controller go once its last user drops it, while users of one file share
    // a single instance. The lock is held through parsing, so two threads asking for the same file
    // do not both load it.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<AnimatorController>> cache;
    const std::filesystem::path file = sky::assetPath(relativePath);
    const std::string path = displayPath(file);
    std::lock_guard lock(mutex);
    // On a miss operator[] adds an empty entry, whose lock() gives null; an expired entry acts the
    // same way, and both lead to a fresh load.
    if (auto hit = cache[file.string()].lock()) return hit;
    try {
        ReadContext ctx(path);
        const json root = readJsonFile(file).doc;
        auto c = fromJson(root, ctx);
        // The path is kept so that the codec below can write the controller back as a reference.
        c->assetPath_ = relativePath;
        cache[file.string()] = c;
        return c;
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
}

json FieldCodec<std::shared_ptr<AnimatorController>>::toJson(const std::shared_ptr<AnimatorController>& c) {
    // A controller without an asset path, such as one built directly through fromJson, has no
    // reference to save and is written as null.
    if (!c || c->assetPath().empty()) return nullptr;
    return c->assetPath();
}

void FieldCodec<std::shared_ptr<AnimatorController>>::fromJson(const json& j, std::shared_ptr<AnimatorController>& out,
                                                               ReadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    if (!j.is_string()) ctx.expected("an animation path such as \"anim/kite.json\"", j);
    std::string error;
    auto c = AnimatorController::fromAsset(j.get<std::string>(), error);
    if (!c) ctx.fail(error);
    // Assigned last, after loading has succeeded, so a failed read leaves the field's earlier
    // controller in place.
    out = std::move(c);
}

}  // namespace sky
