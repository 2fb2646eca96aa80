#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace sky {

template <class T>
class Describe;

/// In files a mesh is named: "Box", "Cone"... or a name the game registered (MeshLibrary in Meshes.h), or null for
/// none.
template <>
struct FieldCodec<MeshPtr> {
    static std::string kind() { return "Mesh"; }
    static nlohmann::json toJson(const MeshPtr& m);
    static void fromJson(const nlohmann::json& j, MeshPtr& out, ReadContext& ctx);
};

/// Draws a mesh at its object's transform. Submesh i takes materials[i]; a submesh without one is drawn
/// with a plain white lit material, so the mesh's own vertex colours show.
class MeshRenderer : public Component {
public:
    MeshPtr mesh;
    std::vector<Material> materials;
    /// Never moves or changes: scenery like this is drawn once into a picture the renderer keeps and
    /// reuses while the camera, the sky and the scenery stay as they are.
    bool staticScenery = false;

    /// The mesh the renderer draws, asked for on every frame that draws it. Scenery made in code may build its
    /// mesh here on first use, so that a run without drawing never builds it.
    virtual const MeshPtr& drawnMesh() { return mesh; }
    /// Starts making drawnMesh() ahead of the first frame that draws it, for a renderer that will be shown then
    /// (scenery made in code may build its mesh meanwhile on a worker).
    virtual void buildAhead() { (void)drawnMesh(); }
    /// Calls buildAhead() on the enabled mesh renderers of `o` and of the objects under it, those hidden in
    /// themselves and what lies under them left out; `o` itself counts as shown (a level about to be shown).
    static void buildAheadUnder(SceneObject& o);
    /// The renderer has just taken its own copy of drawnMesh() (scenery made in code may let its lists go now).
    virtual void drawnMeshUploaded() {}
    /// The material submesh i is drawn with.
    const Material& material(std::size_t submesh) const;
    /// The mesh's box in world space (empty at the object's position without a mesh).
    Bounds worldBounds() const;

    static void describe(Describe<MeshRenderer>& d);
};

}  // namespace sky
