/*
 * Stores a renderer's mesh in files by name and resolves the name through MeshLibrary when
 * reading, which may build the mesh there and then. A null mesh is valid and is written as JSON
 * null. The rest picks a submesh's material, places the mesh's box in the world and starts mesh
 * builds down an object tree.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/data/Describe.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/render/Meshes.h"

namespace sky {

nlohmann::json FieldCodec<MeshPtr>::toJson(const MeshPtr& m) {
    return m ? nlohmann::json(m->name) : nlohmann::json(nullptr);
}

void FieldCodec<MeshPtr>::fromJson(const nlohmann::json& j, MeshPtr& out, ReadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.expected("a mesh name", j);
    MeshPtr m = MeshLibrary::find(j.get<std::string>());
    if (!m) {
        std::string known;
        for (const std::string& n : MeshLibrary::names()) known += (known.empty() ? "" : ", ") + n;
        ctx.fail("no mesh named \"" + j.get<std::string>() + "\" (meshes: " + known + ")");
    }
    out = std::move(m);
}

const Material& MeshRenderer::material(std::size_t submesh) const {
    // The default is static so that a reference to it outlives the call. A reference into
    // materials lasts only until that vector is resized or replaced.
    static const Material kDefault;
    return submesh < materials.size() ? materials[submesh] : kDefault;
}

Bounds MeshRenderer::worldBounds() const {
    const glm::mat4 m = transform().localToWorld();
    if (!mesh || (mesh->vertices.empty() && !mesh->cpuReleased())) {
        // Column 3 of the matrix is its translation, so p is the object's position.
        const glm::vec3 p(m[3]);
        return {p, p};
    }
    return mesh->bounds().transformed(m);
}

void MeshRenderer::buildAheadUnder(SceneObject& o) {
    // The cast also matches classes derived from MeshRenderer, whose own buildAhead() then runs.
    for (const auto& c : o.components())
        if (auto* renderer = dynamic_cast<MeshRenderer*>(c.get()); renderer && renderer->enabled())
            renderer->buildAhead();
    for (Transform* child : o.transform().children())
        if (child->sceneObject().activeSelf()) buildAheadUnder(child->sceneObject());
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("mesh", &MeshRenderer::mesh)
        .field("materials", &MeshRenderer::materials)
        .field("staticScenery", &MeshRenderer::staticScenery);
}
SKY_COMPONENT(MeshRenderer);

}  // namespace sky
