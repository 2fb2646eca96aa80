#include "app/StartUp.h"

#include <cstdint>

#include "platform/audio/Audio.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/WorkerPool.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky::app {

namespace {

/// The characters of the scene's texts, by style: those shown as the file has them, and the others.
struct SceneCharacters {
    std::vector<std::uint32_t> regular, bold, laterRegular, laterBold;
};

/// Readies what an object and those under it draw first: the meshes of shown mesh renderers (scenery made in code
/// builds its mesh on first use), and notes the characters of every text, shown or not, since screens and panels
/// hidden in the file are often shown soon after the scene opens, and a font's glyphs are few.
void prepareDrawing(SceneObject& o, bool shown, SceneCharacters& characters) {
    shown = shown && o.activeSelf();
    for (const auto& c : o.components()) {
        if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get())) {
            if (shown && c->enabled()) (void)mesh->drawnMesh();
        } else if (auto* text = dynamic_cast<Text*>(c.get())) {
            const bool bold = text->fontStyle == FontStyle::Bold;
            const bool now = shown && c->enabled();
            std::vector<std::uint32_t>& to = now ? (bold ? characters.bold : characters.regular)
                                                 : (bold ? characters.laterBold : characters.laterRegular);
            for (std::uint32_t cp : decodeUtf8(text->text)) to.push_back(cp);
        }
    }
    for (Transform* child : o.transform().children()) prepareDrawing(child->sceneObject(), shown, characters);
}

/// Gives the enabled components of an object shown from the start, and of those shown under it, their readyAhead().
void readyAhead(SceneObject& o) {
    if (!o.activeSelf()) return;
    for (const auto& c : o.components())
        if (c->enabled()) c->readyAhead();
    for (Transform* child : o.transform().children()) readyAhead(child->sceneObject());
}

void prepareStart(Engine& engine, const std::string& scene, std::future<std::unique_ptr<PreferenceStore>> prefs) {
    engine.service<Ui>();
    SceneManager& scenes = engine.service<SceneManager>();
    const bool prepared = scenes.prepare(scene);
    // The saved progress opens on a thread of its own meanwhile, and the scene's components may read it ahead.
    if (prefs.valid()) engine.installService<PreferenceStore>(prefs.get());
    if (!prepared) return;
    SceneCharacters characters;
    for (SceneObject* root : scenes.preparedRoots()) prepareDrawing(*root, true, characters);
    // Before the glyphs of hidden screens below, which take the background thread a while: what a component
    // readies ahead is wanted in the first frame.
    for (SceneObject* root : scenes.preparedRoots()) readyAhead(*root);
    // The glyphs of texts shown from the start are ready before the first frame; those of hidden screens (the
    // shops, the level list, a level's result) are worked out meanwhile on a kept thread, while the window opens
    // and the first frame is drawn.
    Font& regular = Font::get(FontStyle::Regular);
    Font& bold = Font::get(FontStyle::Bold);
    regular.bakeAhead(characters.regular);
    bold.bakeAhead(characters.bold);
    regular.bakeAheadInBackground(characters.laterRegular);
    bold.bakeAheadInBackground(characters.laterBold);
}

}  // namespace

std::future<void> prepareStartMeanwhile(Engine& engine, const std::string& scene,
                                        std::future<std::unique_ptr<PreferenceStore>> prefs) {
    WorkerPool::shared();
    // The sound device opens on a thread readied now, before the GL driver loads: at once when the first scene
    // plays as it opens (AudioSource::readyAhead), else with the first sound.
    Audio::openDefaultDeviceAhead();
    return std::async(std::launch::async, [&engine, scene, prefs = std::move(prefs)]() mutable {
        prepareStart(engine, scene, std::move(prefs));
    });
}

}  // namespace sky::app
