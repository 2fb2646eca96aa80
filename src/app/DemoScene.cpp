#include "app/DemoScene.h"

#include "app/DemoKite.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/Sky.h"
#include "platform/render/Skyline.h"

namespace sky::app {

namespace {

struct KiteLook {
    const char* name;
    const char* mesh;
    glm::vec4 sail, accent;
    glm::vec3 position;
    glm::vec3 stringEnd;
    float scale;
    float phase;
};

void addKite(Engine& engine, const KiteLook& k, const glm::vec3& cameraAngles) {
    SceneObject& kite = engine.createObject(k.name);
    kite.transform().setPosition(k.position);
    kite.transform().setEulerAngles(cameraAngles);
    SceneObject& body = engine.createObject("Body", &kite);
    body.transform().setLocalScale(glm::vec3(k.scale));
    auto& mr = body.addComponent<MeshRenderer>();
    mr.mesh = MeshLibrary::find(k.mesh);
    Material sail = Material::plain(k.sail), accent = Material::plain(k.accent);
    sail.doubleSided = accent.doubleSided = true;
    Material spars;
    spars.doubleSided = true;
    mr.materials = {sail, accent, spars};
    SceneObject& dor = engine.createObject("Dor", &kite);
    auto& line = dor.addComponent<LineRenderer>();
    line.positions = {k.position, k.stringEnd};
    line.startWidth = 0.02f;
    line.endWidth = 0.03f;
    line.material = Material::unlit({0.96f, 0.94f, 0.9f, 0.9f});
    line.material.transparent = true;
    auto& drift = kite.addComponent<DemoKite>();
    drift.body = Ref<SceneObject>(&body);
    drift.string = Ref<LineRenderer>(&line);
    drift.phase = k.phase;
    drift.swing = glm::vec3(0.9f, 0.5f, 0.3f) * k.scale;
}

}  // namespace

void buildRooftopDemo(Engine& engine) {
    const glm::vec3 eye{0, 15.5f, 0};
    const glm::vec3 cameraAngles{-14, 0, 0};

    SceneObject& cam = engine.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(eye);
    cam.transform().setEulerAngles(cameraAngles);
    cam.addComponent<Camera>().fieldOfView = 55;

    SceneObject& sun = engine.createObject("Sun");
    // Late afternoon: low in the west, ahead and to the right of the flyer.
    sun.transform().setEulerAngles({16, -140, 0});
    auto& light = sun.addComponent<Light>();
    light.color = {1.0f, 0.82f, 0.6f, 1};
    light.intensity = 1.05f;

    auto& sky = engine.createObject("Sky").addComponent<Sky>();
    sky.topColor = {0.27f, 0.45f, 0.74f, 1};
    sky.horizonColor = {0.97f, 0.78f, 0.56f, 1};
    sky.sunColor = {1.0f, 0.8f, 0.5f, 1};
    sky.cloudCover = 0.5f;
    sky.sunSize = 1.4f;
    sky.fogDensity = 0.0032f;

    // Staged, so that the city is built from these settings rather than the defaults.
    SceneObject& city = engine.createStagedObject("City");
    auto& skyline = city.addComponent<Skyline>();
    skyline.areaMin = {-240, 18};
    skyline.maxHeight = 22;
    engine.goLive(city);

    const float roof = 12.6f;
    addKite(engine, {"Player Kite", "Kite/Fighter", {0.86f, 0.12f, 0.1f, 1}, {0.98f, 0.84f, 0.16f, 1},
                     {1.2f, 22.5f, 16}, eye + glm::vec3(0.25f, -2.2f, 1.2f), 1.6f, 0},
            cameraAngles);
    addKite(engine, {"Rival Green", "Kite/Wide", {0.16f, 0.62f, 0.3f, 1}, {0.96f, 0.96f, 0.9f, 1},
                     {-16, 36, 62}, {-48, roof + 4, 150}, 3.2f, 1.3f},
            cameraAngles);
    addKite(engine, {"Rival Blue", "Kite/Ribbon", {0.14f, 0.36f, 0.86f, 1}, {0.96f, 0.9f, 0.3f, 1},
                     {21, 40, 80}, {70, roof + 2, 190}, 3.6f, 2.6f},
            cameraAngles);
    addKite(engine, {"Rival Orange", "Kite/Fighter", {0.98f, 0.5f, 0.08f, 1}, {0.2f, 0.16f, 0.5f, 1},
                     {-6, 46, 110}, {-14, roof + 6, 260}, 4.2f, 4.1f},
            cameraAngles);
    addKite(engine, {"Rival Purple", "Kite/Wide", {0.58f, 0.18f, 0.62f, 1}, {0.98f, 0.7f, 0.2f, 1},
                     {36, 30, 58}, {96, roof, 120}, 3.0f, 5.2f},
            cameraAngles);
}

}  // namespace sky::app
