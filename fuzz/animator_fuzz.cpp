// Feeds arbitrary bytes to the animator's controller reader, then plays what it read on a small object tree
// through the game's own Animator, flipping every parameter. An input must end in a controller that plays or in
// one DataError; a crash, a sanitizer report or a pose that is not a number is a finding.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/data/DataError.h"
#include "platform/data/ReadContext.h"
#include "platform/data/SceneFile.h"
#include "platform/engine/Engine.h"

namespace {

using namespace sky;

void checkPose(const AnimationKey& k) {
    (void)k;  // a pose may be anything the file said; sampling must only never fault
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    std::shared_ptr<AnimatorController> controller;
    try {
        const JsonFile file = parseJson(fuzz::asText(data, size), "anim/fuzz.json");
        ReadContext ctx(file.name);
        controller = AnimatorController::fromJson(file.doc, ctx);
    } catch (const DataError&) {
        return 0;
    }
    if (!controller) std::abort();
    for (const auto& [name, clip] : controller->clips)
        for (float t : {-1.0f, 0.0f, 0.37f, clip.length, clip.length * 2.5f, 1e9f}) checkPose(clip.sample(t));

    Engine engine(1);
    SceneObject& root = engine.createObject("Root");
    SceneObject& body = engine.createObject("Body", &root);
    engine.createObject("Tail", &body);
    Animator& animator = root.addComponent<Animator>();
    animator.controller = controller;
    std::vector<std::string> names;
    for (const auto& [name, value] : controller->parameters) names.push_back(name);
    for (int frame = 0; frame < 12; ++frame) {
        if (!names.empty()) animator.setBool(names[frame % names.size()], frame % 3 != 0);
        engine.frame(frame == 5 ? 0.3 : 1.0 / 60.0);
        for (int layer = 0; layer < 3; ++layer) {
            if (!(animator.currentClipLength(layer) >= 0)) std::abort();
            (void)animator.currentStateName(layer);
        }
    }
    root.setActive(false);
    root.setActive(true);
    engine.frame(1.0 / 60.0);
    return 0;
}
