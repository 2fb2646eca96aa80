/*
 * Converts a Material to JSON and back, as an object with one key per setting or, when reading,
 * also as a bare colour; the texture has no key, so it is not written and reading leaves the
 * target's as it was.
 */
#include "platform/render/Material.h"

namespace sky {

nlohmann::json FieldCodec<Material>::toJson(const Material& m) {
    return {{"color", FieldCodec<glm::vec4>::toJson(m.color)},
            {"lit", m.lit},
            {"transparent", m.transparent},
            {"doubleSided", m.doubleSided},
            {"fog", m.fog},
            {"emission", m.emission}};
}

void FieldCodec<Material>::fromJson(const nlohmann::json& j, Material& out, ReadContext& ctx) {
    // Work starts from the target's current values, so a key that is absent keeps its setting, and
    // a bare colour replaces the colour alone.
    Material m = out;
    if (j.is_string() || j.is_array()) {
        FieldCodec<glm::vec4>::fromJson(j, m.color, ctx);
        out = m;
        return;
    }
    if (!j.is_object()) ctx.expected("a material (an object or a colour)", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        auto step = ctx.at(key);
        if (key == "color")
            FieldCodec<glm::vec4>::fromJson(*it, m.color, ctx);
        else if (key == "lit")
            FieldCodec<bool>::fromJson(*it, m.lit, ctx);
        else if (key == "transparent")
            FieldCodec<bool>::fromJson(*it, m.transparent, ctx);
        else if (key == "doubleSided")
            FieldCodec<bool>::fromJson(*it, m.doubleSided, ctx);
        else if (key == "fog")
            FieldCodec<bool>::fromJson(*it, m.fog, ctx);
        else if (key == "emission")
            FieldCodec<float>::fromJson(*it, m.emission, ctx);
        else
            ctx.fail("unknown material setting \"" + key +
                     "\" (known: color, lit, transparent, doubleSided, fog, emission)");
    }
    // The copy goes back in one piece after the loop, so an exception on the way leaves out
    // unchanged.
    out = m;
}

}  // namespace sky
