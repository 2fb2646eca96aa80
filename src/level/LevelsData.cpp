/*
 * Converts one level to and from JSON and refuses one whose rival list disagrees with its scene
 * objects. Reading fills a local value, checks each kite, compares the list with the Enemy markers
 * under the root, and hands the value over at the very end. The checks count on fail not
 * returning, since the lines after them use what was just tested.
 */
#include "level/LevelsData.h"

#include <algorithm>

#include "combat/Enemy.h"
#include "platform/engine/SceneObject.h"

namespace sky {

nlohmann::json FieldCodec<LevelsData>::toJson(const LevelsData& v) {
    return {{"level", FieldCodec<Ref<SceneObject>>::toJson(v.level)},
            {"kites", FieldCodec<std::vector<Ref<SceneObject>>>::toJson(v.kites)}};
}

void FieldCodec<LevelsData>::fromJson(const nlohmann::json& j, LevelsData& out, ReadContext& ctx) {
    if (!j.is_object()) ctx.expected("a level: {\"level\": path, \"kites\": [paths]}", j);
    LevelsData v;
    for (auto it = j.begin(); it != j.end(); ++it) {
        auto step = ctx.at(it.key());
        if (it.key() == "level")
            FieldCodec<Ref<SceneObject>>::fromJson(*it, v.level, ctx);
        else if (it.key() == "kites")
            FieldCodec<std::vector<Ref<SceneObject>>>::fromJson(*it, v.kites, ctx);
        else if (!it.key().starts_with("_"))
            ctx.fail("unknown key \"" + it.key() + "\" (a level has level and kites)");
    }
    // These checks need both fields, so they wait for the loop to end: the default JSON object is
    // sorted by key, which puts kites before level.
    auto step = ctx.at("kites");
    for (std::size_t i = 0; i < v.kites.size(); ++i) {
        auto at = ctx.at(i);
        const SceneObject* kite = v.kites[i].get();
        if (!kite) ctx.fail("a rival kite of a level cannot be null");
        if (std::count(v.kites.begin(), v.kites.end(), v.kites[i]) > 1)
            ctx.fail("rival \"" + kite->path() + "\" is listed twice");
        bool under = false;
        // The walk starts at the parent, so the root listed as its own rival is refused, and so is
        // any rival when no root is given.
        for (const SceneObject* p = kite->parent(); p && !under; p = p->parent()) under = p == v.level.get();
        if (!under)
            ctx.fail("rival \"" + kite->path() + "\" is not under the level's root" +
                     (v.level ? " \"" + v.level->path() + "\"" : std::string(" (none given)")));
    }
    // The count the player is shown, the count that wins and the rivals in the scene are one number.
    if (v.level) {
        const std::size_t markers = v.level->getComponentsInChildren<Enemy>(true).size();
        // Runs before the totals are compared, so that a rival without a marker is named itself.
        for (std::size_t i = 0; i < v.kites.size(); ++i)
            if (!v.kites[i]->getComponentInChildren<Enemy>(true)) {
                auto at = ctx.at(i);
                ctx.fail("rival \"" + v.kites[i]->path() + "\" carries no Enemy marker");
            }
        if (markers != v.kites.size())
            ctx.fail("level \"" + v.level->path() + "\" holds " + std::to_string(markers) +
                     " rival markers but lists " + std::to_string(v.kites.size()) + " kites");
    }
    out = std::move(v);
}

}  // namespace sky
