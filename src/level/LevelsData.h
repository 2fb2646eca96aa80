#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data/FieldCodec.h"
#include "platform/engine/Ref.h"

namespace sky {

class SceneObject;

/// One level of the game as the scene lays it out: the root of its scenery and rivals, and its rival
/// kites, whose number is the objective and the starting rival count.
struct LevelsData {
    Ref<SceneObject> level;               ///< hidden in the scene until this level is played
    std::vector<Ref<SceneObject>> kites;  ///< the level's rival kites, each under `level`
};

/// In files: `{"level": "Levels/Level01", "kites": ["Levels/Level01/Rival1", ...]}`. A rival that is not
/// under its level's root, listed twice or without its Enemy marker, or a marker under the root that is not
/// listed, is a data error: the objective would count kites other than those the level holds.
template <>
struct FieldCodec<LevelsData> {
    static std::string kind() { return "LevelsData"; }
    static nlohmann::json toJson(const LevelsData& v);
    static void fromJson(const nlohmann::json& j, LevelsData& out, ReadContext& ctx);
};

template <>
inline constexpr bool kHoldsRefs<LevelsData> = true;

inline void remapRefs(LevelsData& v, const RefRemap& map) {
    remapRefs(v.level, map);
    remapRefs(v.kites, map);
}

}  // namespace sky
