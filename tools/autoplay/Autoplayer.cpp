#include "autoplay/Autoplayer.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <limits>
#include <optional>

#include "combat/EnemySpawnScript.h"
#include "combat/KiteAiScript.h"
#include "combat/KiteController.h"
#include "level/LevelManagerScript.h"
#include "platform/data/CallList.h"
#include "platform/data/DataError.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/Keys.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/LineRenderer.h"

namespace sky {

namespace {
/// Metres off the catch point at which the stick is pushed all the way.
constexpr float kFullStickMetres = 0.6f;

KiteController* playerKite(Engine& engine) {
    return engine.findFirstActive<KiteController>();
}

/// Presses a briefing button's operation by name, as the button would; an operation the level manager
/// does not have is skipped.
void pressOperation(Component& target, const char* op) {
    try {
        CallList call;
        call.add(target, op);
        call.invoke();
    } catch (const DataError&) {
    }
}
}  // namespace

bool Autoplayer::catchPoint(const KiteAiScript& rival, glm::vec3& at) const {
    KiteController* kite = playerKite(engine_);
    LineRenderer* string = kite ? kite->sceneObject().getComponentInChildren<LineRenderer>() : nullptr;
    const Transform* body = rival.transform().child(0);
    if (!string || !body) return false;
    const glm::vec3 hands = string->getPosition(1);
    const glm::vec3 b = body->position();
    if (b.z < hands.z + 1) return false;
    float depth = b.z + options_.aheadMetres;
    // A player who cannot let out takes the rival from where the kite is, if it is beyond the rival.
    if (!options_.letsOut) depth = std::min(depth, kite->transform().position().z);
    if (depth < b.z + 0.5f) return false;
    at = hands + (b - hands) * ((depth - hands.z) / (b.z - hands.z));
    return at.x >= kite->minX && at.x <= kite->maxX && at.y >= kite->minY && at.y <= kite->maxY;
}

void Autoplayer::act() {
    Input& input = engine_.service<Input>();
    KiteController* kite = playerKite(engine_);
    if (!kite || kite->isKiteCut) {
        release();
        return;
    }
    const double now = engine_.time().time;
    if (kite->isInPeecha) {
        if (caughtSince_ < 0) caughtSince_ = now;
        input.setAxisOverride("Horizontal", 0.0f);
        input.setAxisOverride("Vertical", 0.0f);
        input.setKeyOverride(keys::E, options_.letsOut && now - caughtSince_ >= options_.reactionSeconds);
        input.setKeyOverride(keys::Q, false);
        return;
    }
    caughtSince_ = -1;
    const glm::vec3 k = kite->transform().position();
    // A rival still crossed with the string drains the player wherever it is: it goes first. Otherwise the
    // nearest rival: with the kite just beyond it, the string stays clear of the ones farther out.
    std::optional<glm::vec3> best;
    bool bestDrains = false;
    for (KiteAiScript* r : engine_.findAllActive<KiteAiScript>()) {
        glm::vec3 at;
        if (r->dead() || !catchPoint(*r, at)) continue;
        const bool drains = r->isinPeecha;
        if (!best || (drains && !bestDrains) || (drains == bestDrains && at.z < best->z)) {
            best = at;
            bestDrains = drains;
        }
    }
    glm::vec2 stick(0);
    bool dheel = false, khench = false;
    if (best) {
        stick = glm::clamp((glm::vec2(*best) - glm::vec2(k)) / kFullStickMetres, glm::vec2(-1), glm::vec2(1));
        if (k.z < best->z - options_.depthSlackMetres) dheel = options_.letsOut;
        if (k.z > best->z + options_.depthSlackMetres) khench = true;
    }
    input.setAxisOverride("Horizontal", stick.x);
    input.setAxisOverride("Vertical", stick.y);
    // Let-out wins over pull-in when both are held, so only one is held at a time.
    input.setKeyOverride(keys::E, dheel);
    input.setKeyOverride(keys::Q, khench && !dheel);
}

void Autoplayer::release() {
    Input& input = engine_.service<Input>();
    input.setAxisOverride("Horizontal", 0.0f);
    input.setAxisOverride("Vertical", 0.0f);
    input.setKeyOverride(keys::E, false);
    input.setKeyOverride(keys::Q, false);
}

LevelRun playLevel(Engine& engine, int level, Autoplayer::Options options, double limitSeconds, double dt,
                   bool (*afterFrame)(Engine&, void*), void* context) {
    LevelRun run;
    engine.service<PreferenceStore>().setInt("Level", level);
    if (!engine.service<SceneManager>().open("GamePlay")) {
        run.problem = "GamePlay could not be opened";
        return run;
    }
    engine.frame(dt);
    char rootName[32];
    std::snprintf(rootName, sizeof rootName, "Level%02d", level);
    bool rootShown = false;
    if (SceneObject* levels = engine.findActiveObject("Levels"))
        for (Transform* child : levels->transform().children())
            rootShown = rootShown || (child->sceneObject().name() == rootName && child->sceneObject().shown());
    if (!rootShown) {
        run.problem = std::string("the level manager did not show Levels/") + rootName;
        return run;
    }
    // The briefing: level 1's tutorial, then the objective, confirmed with their OK buttons.
    if (LevelManagerScript* lm = LevelManagerScript::instance.get()) {
        if (level == 1) pressOperation(*lm, "TutorialOkButton");
        pressOperation(*lm, "objectiveOkButton");
    }
    engine.frame(dt);
    run.rivals = static_cast<int>(engine.findAllActive<KiteAiScript>().size());
    if (run.rivals == 0) {
        run.problem = std::string(rootName) + " holds no rivals";
        return run;
    }
    Autoplayer player(engine, options);
    const double start = engine.time().time;
    KiteController* kite = playerKite(engine);
    while (engine.time().time - start < limitSeconds) {
        player.act();
        engine.frame(dt);
        kite = playerKite(engine);
        if (!kite) {
            run.problem = "the player's kite went";
            break;
        }
        EnemySpawnScript* count = EnemySpawnScript::instance.get();
        if (count && count->enemyCount <= 0 && engine.findAllActive<KiteAiScript>().empty()) {
            run.won = true;
            break;
        }
        if (kite->isKiteCut) {
            run.lost = true;
            break;
        }
        if (afterFrame && !afterFrame(engine, context)) break;
    }
    player.release();
    run.seconds = engine.time().time - start;
    run.lifeLeft = kite ? kite->life : 0;
    return run;
}

}  // namespace sky
