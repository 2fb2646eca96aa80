#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/data/FieldCodec.h"
#include "platform/render/Bitmap.h"

namespace sky {

/// How a surface looks: a colour (multiplied with the mesh's vertex colours and the texture), an
/// optional texture, lit by the sun and ambient or unlit, opaque or blended.
struct Material {
    glm::vec4 color{1, 1, 1, 1};            ///< RGBA in [0, 1]; alpha matters when transparent
    std::shared_ptr<const Bitmap> texture;  ///< null: plain colour (set in code; files give colours only)
    bool lit = true;
    bool transparent = false;
    bool doubleSided = false;
    bool fog = true;     ///< fades into the sky's haze with distance
    float emission = 0;  ///< 0..1: how much of its colour shows regardless of light

    static Material plain(glm::vec4 color) {
        Material m;
        m.color = color;
        return m;
    }
    static Material unlit(glm::vec4 color) {
        Material m = plain(color);
        m.lit = false;
        return m;
    }
    bool operator==(const Material&) const = default;
};

/// In files a material is an object, every key optional:
/// `{"color": "#E0402A", "lit": true, "transparent": false, "doubleSided": false, "fog": true, "emission": 0}`,
/// or just a colour (`"#E0402A"` or `[r, g, b, a]`) for a plain lit material.
template <>
struct FieldCodec<Material> {
    static std::string kind() { return "Material"; }
    static nlohmann::json toJson(const Material& m);
    static void fromJson(const nlohmann::json& j, Material& out, ReadContext& ctx);
};

}  // namespace sky
