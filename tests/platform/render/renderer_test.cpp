#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/GpuVertexBlocks.h"
#include "platform/render/Graphics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/Sky.h"
#include "platform/render/TextureCache.h"
#include "support/EngineFixture.h"
#include "support/OffscreenWindow.h"

namespace sky {

namespace {

/// How a test's frames are drawn: for a window nobody sees or one on the screen, on desktop GL or on GL ES
/// (what the browser has: there the kept picture goes back through a pass, not the driver's copy).
struct FrameKind {
    bool offscreen;
    bool gles;
    const char* name;
};
void PrintTo(const FrameKind& k, std::ostream* os) {
    *os << k.name;
}

/// A small offscreen picture of a scene built in code, drawn as for a window nobody sees and as for a window
/// on the screen.
class RendererTest : public ::testing::TestWithParam<FrameKind> {
protected:
    void SetUp() override {
        Log::get().clear();
        std::string error;
        window_ = test::openOffscreenWindow(error, 320, 180, GetParam().gles);
        if (!window_) GTEST_SKIP() << "no GL context offscreen, rendering is not tested here: " << error;
        engine_ = std::make_unique<Engine>(5);
        installGraphics(*engine_, *window_);
        engine_->service<Display>().offscreen = GetParam().offscreen;
        SceneObject& cam = engine_->createObject("Main Camera");
        cam.setTag("MainCamera");
        camera_ = &cam.addComponent<Camera>();
    }
    void TearDown() override {
        engine_.reset();
        window_.reset();
    }
    MeshRenderer& box(const char* name, glm::vec3 at, glm::vec3 size, glm::vec4 colour, bool still) {
        SceneObject& o = engine_->createObject(name);
        o.transform().setPosition(at);
        o.transform().setLocalScale(size);
        auto& mr = o.addComponent<MeshRenderer>();
        mr.mesh = MeshLibrary::find("Box");
        mr.materials = {Material::unlit(colour)};
        mr.materials[0].fog = false;
        mr.staticScenery = still;
        return mr;
    }
    Bitmap frame() {
        engine_->frame(1.0 / 60.0);
        return engine_->service<Renderer>().captureFrame(engine_->service<Display>());
    }
    glm::u8vec4 at(const Bitmap& b, glm::vec3 world) {
        const glm::vec3 s = camera_->worldToScreenPoint(world);
        return b.at(static_cast<int>(s.x), b.height() - 1 - static_cast<int>(s.y));
    }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<Engine> engine_;
    Camera* camera_ = nullptr;
    glm::u8vec4 lastLit_{0};
};

TEST_P(RendererTest, StillSceneryHidesWhatMovesBehindItAndFollowsTheCamera) {
    box("Wall", {0, 0, 10}, {2, 2, 0.2f}, {0, 0, 1, 1}, true);
    MeshRenderer& kite = box("Kite", {0.6f, 0, 14}, {1, 1, 1}, {1, 0, 0, 1}, false);
    auto& line = engine_->createObject("String").addComponent<LineRenderer>();
    line.positions = {{-3, -0.5f, 14}, {3, -0.5f, 14}};
    line.startWidth = line.endWidth = 0.3f;
    line.material = Material::unlit({0, 1, 0, 1});
    line.material.fog = false;

    Bitmap b = frame();
    EXPECT_EQ(at(b, {0, 0, 10}), glm::u8vec4(0, 0, 255, 255)) << "the wall in front";
    EXPECT_EQ(at(b, {0, -0.5f, 10}), glm::u8vec4(0, 0, 255, 255)) << "the string passes behind the wall";
    EXPECT_EQ(at(b, {2.5f, -0.5f, 14}), glm::u8vec4(0, 255, 0, 255)) << "and shows beside it";
    // The moving kite is drawn where it is now, in front of or behind the kept wall.
    kite.transform().setPosition({3, 0, 14});
    b = frame();
    EXPECT_EQ(at(b, {3, 0, 13.5f}), glm::u8vec4(255, 0, 0, 255));
    kite.transform().setPosition({0, 0, 6});
    b = frame();
    EXPECT_EQ(at(b, {0, 0, 5.5f}), glm::u8vec4(255, 0, 0, 255)) << "in front of the wall";
    // Turning away shows sky where the wall was.
    kite.sceneObject().setActive(false);
    camera_->transform().setEulerAngles({0, 90, 0});
    b = frame();
    const glm::u8vec4 centre = b.at(160, 90);
    EXPECT_NE(centre, glm::u8vec4(0, 0, 255, 255));
    EXPECT_GT(centre.b, 150) << "the default pale-blue sky";
    // A change to the kept scenery's material shows too.
    camera_->transform().setEulerAngles({0, 0, 0});
    engine_->findActiveObject("Wall")->getComponent<MeshRenderer>()->materials[0].color = {1, 1, 0, 1};
    b = frame();
    EXPECT_EQ(at(b, {0, 0.5f, 10}), glm::u8vec4(255, 255, 0, 255));
}

// When a scene's own mesh goes (a scene replacing another), its GL copy goes before the next frame uploads
// anything, so the two never stand side by side.
TEST_P(RendererTest, AMeshThatIsGoneLetsItsGlCopyGoBeforeTheNextIsUploaded) {
    auto own = [](const char* name) {
        auto m = std::make_shared<Mesh>(*MeshLibrary::find("Box"));  // a copy: a mesh of its own
        m->name = name;
        return m;
    };
    MeshRenderer& old = box("Old city", {0, 0, 10}, {2, 2, 2}, {0, 0, 1, 1}, true);
    old.mesh = own("old");
    frame();
    const int held = engine_->service<Renderer>().stats().meshesHeld;
    EXPECT_GE(held, 1);
    engine_->destroyImmediate(old.sceneObject());
    box("New city", {0, 0, 10}, {2, 2, 2}, {0, 1, 0, 1}, true).mesh = own("new");
    const Bitmap b = frame();
    EXPECT_EQ(engine_->service<Renderer>().stats().meshesHeld, held);
    EXPECT_EQ(at(b, {0, 0, 9}), glm::u8vec4(0, 255, 0, 255)) << "the new one is drawn";
}

// A scene switch lets the old scene's GL copies (its meshes, its textures) go before the new scene is built, not
// once the new one has drawn; the new scene then draws as it should.
TEST_P(RendererTest, ASceneSwitchLetsTheOldScenesGlCopiesGoBeforeTheNewSceneIsBuilt) {
    MeshRenderer& old = box("Old city", {0, 0, 10}, {2, 2, 2}, {1, 1, 1, 1}, true);
    old.mesh = std::make_shared<Mesh>(*MeshLibrary::find("Box"));
    old.materials[0].texture = std::make_shared<Bitmap>(2, 2, glm::u8vec4(0, 0, 255, 255));
    frame();
    const int held = engine_->service<Renderer>().stats().meshesHeld;
    ASSERT_GE(engine_->service<TextureCache>().size(), 1u);
    bool built = false;
    engine_->requestSceneSwitch([&] {
        built = true;
        EXPECT_EQ(engine_->service<Renderer>().stats().meshesHeld, held - 1) << "the old city's copy is gone";
        EXPECT_EQ(engine_->service<TextureCache>().size(), 0u);
        SceneObject& cam = engine_->createObject("Main Camera");
        cam.setTag("MainCamera");
        camera_ = &cam.addComponent<Camera>();
        MeshRenderer& now = box("New city", {0, 0, 10}, {2, 2, 2}, {1, 1, 1, 1}, true);
        now.materials[0].texture = std::make_shared<Bitmap>(2, 2, glm::u8vec4(0, 255, 0, 255));
    });
    const Bitmap b = frame();
    EXPECT_TRUE(built);
    EXPECT_EQ(at(b, {0, 0, 9}), glm::u8vec4(0, 255, 0, 255)) << "the new one is drawn, textured";
}

// A mesh that let its lists go once the renderer had its copy (a city) is drawn from that copy for as long as it
// lives, also after a stretch unseen longer than copies of what is not drawn are kept; one that never had a copy
// here draws nothing.
TEST_P(RendererTest, AMeshThatLetItsListsGoIsDrawnFromTheGlCopy) {
    auto city = std::make_shared<Mesh>(*MeshLibrary::find("Box"));
    MeshRenderer& mr = box("City", {0, 0, 10}, {2, 2, 2}, {0, 1, 0, 1}, true);
    mr.mesh = city;
    const glm::u8vec4 green(0, 255, 0, 255);
    EXPECT_EQ(at(frame(), {0, 0, 9}), green);
    city->releaseCpuCopy();
    EXPECT_EQ(at(frame(), {0, 0, 9}), green);
    mr.sceneObject().setActive(false);
    for (int i = 0; i < 750; ++i) engine_->frame(1.0 / 60.0);
    mr.sceneObject().setActive(true);
    EXPECT_EQ(at(frame(), {0, 0, 9}), green) << "still held";
    mr.mesh = std::make_shared<Mesh>(*city);  // a copy is another mesh, with nothing to upload
    EXPECT_NE(at(frame(), {0, 0, 9}), green);
}

// The GL copy numbers vertices in 16 bits where they fit and in 32 where they do not: a city past 65,536
// vertices draws the triangles of its last vertices where they are, and a lit face keeps its light.
TEST_P(RendererTest, AMeshPastSixteenBitVertexNumbersDrawsItsLastTriangles) {
    for (std::size_t padding : {std::size_t{0}, std::size_t{70000}}) {
        auto m = std::make_shared<Mesh>();
        m->vertices.resize(padding);  // vertices no triangle uses
        const Mesh& box = *MeshLibrary::find("Box");
        const auto first = static_cast<std::uint32_t>(m->vertices.size());
        m->vertices.insert(m->vertices.end(), box.vertices.begin(), box.vertices.end());
        for (std::uint32_t i : box.indices) m->indices.push_back(first + i);
        SceneObject& o = engine_->createObject("Block");
        o.transform().setPosition({0, 0, 10});
        o.transform().setLocalScale({2, 2, 2});
        auto& mr = o.addComponent<MeshRenderer>();
        mr.mesh = m;
        Material lit = Material::unlit({1, 1, 1, 1});
        lit.lit = true;
        lit.fog = false;
        mr.materials = {lit};
        const glm::u8vec4 c = at(frame(), {0, 0, 9});
        EXPECT_GT(c.r, 20) << padding << " unused vertices first: the face is drawn, and lit";
        engine_->destroyImmediate(o);
        if (padding == 0) {
            lastLit_ = c;
        } else {
            EXPECT_EQ(c, lastLit_) << "both index sizes draw the same face alike";
        }
    }
}

// A mesh past 16-bit vertex numbers whose submeshes each span fewer (a city's blocks) numbers each submesh's
// vertices from its own first one; one with a submesh that spans more keeps 32-bit numbers. Either way every
// block is drawn where it is, in its own material.
TEST_P(RendererTest, BlocksOfAMeshPastSixteenBitVertexNumbersAreDrawnWhereTheyAre) {
    struct Case {
        const char* what;
        std::size_t before, between;  ///< vertices no triangle uses, before the first block and between the two
        bool oneSubmesh;              ///< both blocks in one submesh
    };
    const Case cases[] = {
        {"both blocks past 16 bits", 70000, 0, false},
        {"blocks further apart than 16 bits", 10, 70000, false},
        {"one submesh spanning more than 16 bits", 10, 70000, true},
    };
    const Mesh& unit = *MeshLibrary::find("Box");
    const glm::u8vec4 red(255, 0, 0, 255), green(0, 255, 0, 255);
    for (const Case& c : cases) {
        auto m = std::make_shared<Mesh>();
        m->vertices.resize(c.before);
        for (float x : {-1.5f, 1.5f}) {
            if (x > 0) m->vertices.resize(m->vertices.size() + c.between);
            const auto first = static_cast<std::uint32_t>(m->vertices.size());
            for (Vertex v : unit.vertices) {
                v.position += glm::vec3(x, 0, 0);
                m->vertices.push_back(v);
            }
            if (!c.oneSubmesh || x < 0) m->beginSubmesh();
            for (std::size_t i = 0; i + 2 < unit.indices.size(); i += 3)
                m->triangle(first + unit.indices[i], first + unit.indices[i + 1], first + unit.indices[i + 2]);
        }
        MeshRenderer& mr = box("Blocks", {0, 0, 10}, {1, 1, 1}, {1, 0, 0, 1}, true);
        mr.mesh = m;
        mr.materials.push_back(Material::unlit({0, 1, 0, 1}));
        mr.materials[1].fog = false;
        const Bitmap b = frame();
        EXPECT_EQ(at(b, {-1.5f, 0, 9.4f}), red) << c.what;
        EXPECT_EQ(at(b, {1.5f, 0, 9.4f}), c.oneSubmesh ? red : green) << c.what;
        EXPECT_NE(at(b, {0, 0, 9.4f}), red) << c.what << ": nothing between them";
        engine_->destroyImmediate(mr.sceneObject());
    }
}

// A mesh made in blocks (a city) is drawn block by block, each where it is and in its own material, and a lit
// face of it takes the light the same face of an ordinary mesh takes, though its block's steps are longer up
// than across.
TEST_P(RendererTest, AMeshMadeInBlocksDrawsEachBlockWhereItIsAndLitAlike) {
    // `unit` moved to each x, in a block of its own whose box reaches `above` higher than the mesh does.
    auto inBlocks = [](const Mesh& unit, std::initializer_list<float> xs, float above) {
        auto lists = std::make_shared<GpuVertexBlocks>();
        auto m = std::make_shared<Mesh>();
        for (float x : xs) {
            const glm::vec3 by(x, 0, 0);
            GpuVertexBlocks::Block b =
                GpuVertexBlocks::spanning({unit.bounds().min + by, unit.bounds().max + by + glm::vec3(0, above, 0)});
            b.firstVertex = static_cast<std::uint32_t>(lists->vertices.size());
            b.vertexCount = static_cast<std::uint32_t>(unit.vertices.size());
            b.firstIndex = static_cast<std::uint32_t>(lists->indices.size());
            b.indexCount = static_cast<std::uint32_t>(unit.indices.size());
            for (Vertex v : unit.vertices) {
                v.position += by;
                lists->vertices.push_back(b.pack(v));
            }
            for (std::uint32_t i : unit.indices) lists->indices.push_back(static_cast<std::uint16_t>(i));
            m->submeshes.push_back({b.firstIndex, b.indexCount});
            lists->blocks.push_back(b);
        }
        m->blocks = lists;
        return m;
    };
    const glm::u8vec4 red(255, 0, 0, 255), green(0, 255, 0, 255);
    MeshRenderer& mr = box("Blocks", {0, 0, 10}, {1, 1, 1}, {1, 0, 0, 1}, true);
    mr.mesh = inBlocks(*MeshLibrary::find("Box"), {-1.5f, 1.5f}, 0);
    mr.materials.push_back(Material::unlit({0, 1, 0, 1}));
    mr.materials[1].fog = false;
    const Bitmap b = frame();
    EXPECT_EQ(at(b, {-1.5f, 0, 9.4f}), red);
    EXPECT_EQ(at(b, {1.5f, 0, 9.4f}), green);
    EXPECT_NE(at(b, {0, 0, 9.4f}), red) << "nothing between them";

    const Mesh& ball = *MeshLibrary::find("Sphere");
    mr.materials.resize(1);
    mr.materials[0] = Material::unlit({1, 1, 1, 1});
    mr.materials[0].lit = true;
    mr.materials[0].fog = false;
    const glm::vec3 aside{-1.3f, 0.2f, 9.6f};  // where the ball's face leans up and sideways
    mr.mesh = inBlocks(ball, {-1.5f}, 3);
    const glm::u8vec4 inBlock = at(frame(), aside);
    auto plain = std::make_shared<Mesh>();
    plain->append(ball, glm::translate(glm::mat4(1), {-1.5f, 0, 0}));
    mr.mesh = plain;
    const glm::u8vec4 ordinary = at(frame(), aside);
    EXPECT_GT(ordinary.r, 20);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(inBlock[k], ordinary[k], 3) << "channel " << k;
}

// A mesh drawn without a texture goes to the driver without texture coordinates; once a textured material draws
// it too, it goes again with them, and the texture shows across its faces.
TEST_P(RendererTest, AMeshATextureIsLaterDrawnOnKeepsItsTextureCoordinates) {
    auto shared = std::make_shared<Mesh>(*MeshLibrary::find("Box"));
    MeshRenderer& plain = box("Plain", {-1.5f, 0, 10}, {1, 1, 1}, {0, 1, 0, 1}, false);
    plain.mesh = shared;
    EXPECT_EQ(at(frame(), {-1.5f, 0, 9.4f}), glm::u8vec4(0, 255, 0, 255));
    MeshRenderer& textured = box("Textured", {1.5f, 0, 10}, {2, 2, 1}, {1, 1, 1, 1}, false);
    textured.mesh = shared;
    Bitmap halves(2, 1, glm::u8vec4(0, 0, 255, 255));
    halves.set(1, 0, glm::u8vec4(255, 255, 0, 255));
    textured.materials[0].texture = std::make_shared<Bitmap>(halves);
    const Bitmap b = frame();
    const glm::u8vec4 left = at(b, {0.9f, 0, 9.4f}), right = at(b, {2.1f, 0, 9.4f});
    EXPECT_NE(left, right) << "both halves of the texture show";
    EXPECT_GT(std::max(left.b, right.b), 200);
    EXPECT_GT(std::max(left.r, right.r), 200);
    EXPECT_EQ(at(b, {-1.5f, 0, 9.4f}), glm::u8vec4(0, 255, 0, 255)) << "the plain one is drawn as before";
}

// Scenery of more triangles than a part is queued in parts, on the first frame, into the kept picture and on the
// first frame of the next scene: every piece of it is drawn, the last ones too.
TEST_P(RendererTest, SceneryOfManyPartsIsDrawnWhole) {
    const Mesh& unit = *MeshLibrary::find("Box");
    auto heavy = std::make_shared<Mesh>(unit);
    // The same faces again and again: drawn over themselves they look like one box, and count as many triangles.
    const std::size_t repeats = Renderer::kTrianglesPerPart / (unit.indices.size() / 3) / 4 + 1;
    for (std::size_t r = 1; r < repeats; ++r)
        heavy->indices.insert(heavy->indices.end(), unit.indices.begin(), unit.indices.end());
    constexpr int kBoxes = 10;  // two and a half parts
    for (int i = 0; i < kBoxes; ++i) {
        MeshRenderer& mr =
            box("Block", {-4.5f + i, 0, 10}, {0.8f, 0.8f, 0.8f},
                {static_cast<float>(i % 2), 0.1f * static_cast<float>(i), static_cast<float>(1 - i % 2), 1}, true);
        mr.mesh = heavy;
    }
    for (const char* which : {"the first frame", "the kept picture", "the first frame after a scene change"}) {
        if (std::string_view(which) == "the first frame after a scene change") engine_->sceneUnloaded();
        const Bitmap b = frame();
        for (int i = 0; i < kBoxes; ++i) {
            const glm::u8vec4 c = at(b, {-4.5f + i, 0, 9.6f});
            EXPECT_EQ(c.r, i % 2 ? 255 : 0) << which << ", box " << i;
            EXPECT_NEAR(c.g, 25.5f * i, 1) << which << ", box " << i;
        }
    }
}

TEST_P(RendererTest, SkyGoesFromItsHorizonColourUpAndLinesStayVisibleFarAway) {
    Sky& s = engine_->createObject("Sky").addComponent<Sky>();
    s.topColor = {0, 0, 1, 1};
    s.horizonColor = {1, 0, 0, 1};
    s.sunGlow = 0;
    s.cloudCover = 0;
    camera_->transform().setEulerAngles({-30, 0, 0});  // look up
    auto& line = engine_->createObject("Far string").addComponent<LineRenderer>();
    line.positions = {{-40, 30, 400}, {40, 30, 400}};
    line.startWidth = line.endWidth = 0.01f;  // far less than a pixel at that distance
    line.material = Material::unlit({1, 1, 1, 1});
    line.material.fog = false;
    line.material.transparent = true;
    const Bitmap b = frame();
    const glm::u8vec4 top = b.at(160, 2), low = b.at(160, 178);
    EXPECT_GT(top.b, top.r) << "blue overhead";
    EXPECT_GT(low.r, top.r + 40) << "redder towards the horizon";
    const glm::vec3 s0 = camera_->worldToScreenPoint({0, 30, 400});
    int brightest = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        const glm::u8vec4 p = b.at(static_cast<int>(s0.x), b.height() - 1 - static_cast<int>(s0.y) + dy);
        brightest = std::max(brightest, static_cast<int>(p.g));
    }
    EXPECT_GT(brightest, 25) << "a thin far string still leaves a trace (the sky has no green)";
}

// The kept picture is reused while the camera holds still: drifting clouds move on over the kept scenery
// without drawing it again, and a camera that moves every frame draws the scenery directly instead.
TEST_P(RendererTest, CloudsDriftOverKeptSceneryAndAMovingCameraDrawsItDirectly) {
    Sky& s = engine_->createObject("Sky").addComponent<Sky>();
    s.cloudCover = 1;
    s.cloudSpeed = 0.5f;
    s.fogDensity = 0;
    camera_->transform().setEulerAngles({-30, 0, 0});  // mostly sky, the wall at the bottom
    box("Wall", {0, 3, 10}, {20, 2, 0.2f}, {0, 0, 1, 1}, true);
    const Renderer& renderer = engine_->service<Renderer>();
    auto skyRow = [](const Bitmap& b) {
        std::vector<glm::u8vec4> row;
        for (int x = 0; x < b.width(); x += 8) row.push_back(b.at(x, 4));
        return row;
    };
    frame();
    const Bitmap first = frame();
    const int wallTriangles = 12;
    int sceneryDrawn = 0, changed = 0;
    Bitmap last = first;
    for (int i = 0; i < 6; ++i) {  // two seconds of game time
        engine_->frame(1.0 / 3.0);
        last = engine_->service<Renderer>().captureFrame(engine_->service<Display>());
        sceneryDrawn += renderer.stats().triangles >= wallTriangles;
    }
    EXPECT_EQ(sceneryDrawn, 0) << "the wall comes from the kept picture";
    const auto before = skyRow(first), after = skyRow(last);
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    EXPECT_GT(changed, static_cast<int>(before.size()) / 4) << "the clouds moved";
    EXPECT_EQ(at(last, {0, 3, 10}), glm::u8vec4(0, 0, 255, 255));

    // Turning a little every frame: the wall is drawn with the frame, and stays where it belongs.
    for (int i = 1; i <= 3; ++i) {
        camera_->transform().setEulerAngles({-30, static_cast<float>(i), 0});
        const Bitmap b = frame();
        EXPECT_GE(renderer.stats().triangles, wallTriangles);
        EXPECT_EQ(at(b, {0, 3, 10}), glm::u8vec4(0, 0, 255, 255));
    }
}

// Drifting clouds move on over the kept sky a band of rows at a time: no frame draws the whole sky again
// (that frame would take several times as long as the others), and within half a second every row has moved.
TEST_P(RendererTest, KeptCloudsMoveOnABandOfRowsAtATime) {
    Sky& s = engine_->createObject("Sky").addComponent<Sky>();
    s.cloudCover = 1;
    s.cloudSpeed = 2;
    s.fogDensity = 0;
    camera_->transform().setEulerAngles({-40, 0, 0});  // sky nearly all the way down
    box("Wall", {0, 0, 10}, {20, 1, 0.2f}, {0, 0, 1, 1}, true);
    frame();
    const Bitmap first = frame();
    auto rowsDiffering = [](const Bitmap& a, const Bitmap& b, std::vector<bool>* seen) {
        int rows = 0;
        for (int y = 0; y < a.height(); ++y) {
            bool differs = false;
            for (int x = 0; x < a.width() && !differs; x += 2) differs = a.at(x, y) != b.at(x, y);
            rows += differs;
            if (differs && seen) (*seen)[static_cast<std::size_t>(y)] = true;
        }
        return rows;
    };
    std::vector<bool> moved(static_cast<std::size_t>(first.height()), false);
    Bitmap last = first;
    int mostInOneFrame = 0;
    for (int i = 0; i < 36; ++i) {  // 0.6 s
        const Bitmap b = frame();
        mostInOneFrame = std::max(mostInOneFrame, rowsDiffering(last, b, nullptr));
        rowsDiffering(first, b, &moved);
        last = b;
    }
    EXPECT_GT(mostInOneFrame, 0) << "the clouds move";
    EXPECT_LE(mostInOneFrame, first.height() / 2) << "no frame moves the whole sky on";
    const auto movedRows = std::count(moved.begin(), moved.end(), true);
    EXPECT_GE(movedRows, first.height() * 9 / 10) << "every row of sky moved within half a second";
}

// A shaken camera nudges the whole picture by whole pixels: the still scenery is copied over from its kept
// picture, not drawn again, and the edges it is nudged away from still show scenery, not a gap.
TEST_P(RendererTest, AShakenFrameIsTheStillOneMovedOverWholePixelsWithoutDrawingTheSceneryAgain) {
    Sky& sky = engine_->createObject("Sky").addComponent<Sky>();
    sky.cloudCover = 0;
    box("Wall", {0, 0, 10}, {40, 3, 0.2f}, {0, 0, 1, 1}, true);  // wider than the screen
    box("Roof", {0, 1.6f, 9}, {40, 0.4f, 0.2f}, {1, 1, 0, 1}, true);
    box("Kite", {0.5f, 0.5f, 6}, {0.6f, 0.6f, 0.6f}, {1, 0, 0, 1}, false);
    auto& line = engine_->createObject("String").addComponent<LineRenderer>();
    line.positions = {{-3, -0.8f, 8}, {3, -0.8f, 8}};
    line.startWidth = line.endWidth = 0.2f;
    line.material = Material::unlit({0, 1, 0, 1});
    line.material.fog = false;
    frame();
    frame();  // the scenery's picture is kept once it has held still for a frame
    const Bitmap still = frame();
    const int stillCalls = engine_->service<Renderer>().stats().drawCalls;

    camera_->shake = {Camera::kMostShake, -Camera::kMostShake};  // right and down
    const Bitmap shaken = frame();
    EXPECT_EQ(engine_->service<Renderer>().stats().drawCalls, stillCalls) << "the still scenery is not drawn again";
    const int dx = static_cast<int>(std::lround(Camera::kMostShake * 180)), dy = dx;
    ASSERT_GT(dx, 0);
    int differing = 0, compared = 0;
    for (int y = dy; y < 180; ++y)
        for (int x = dx; x < 320; ++x, ++compared) differing += shaken.at(x, y) != still.at(x - dx, y - dy);
    // Only the moving kite's and the string's rims may fall a pixel differently.
    EXPECT_LT(differing, compared / 200) << differing << " of " << compared << " pixels differ";
    // The edges it moved away from: the wall from beyond the screen's left edge, the sky from above its top.
    const int wallRow = still.height() - 1 - static_cast<int>(camera_->worldToScreenPoint({0, -1, 10}).y);
    ASSERT_EQ(still.at(0, wallRow), glm::u8vec4(0, 0, 255, 255));
    for (int x = 0; x < dx; ++x) EXPECT_EQ(shaken.at(x, wallRow + dy), glm::u8vec4(0, 0, 255, 255)) << "column " << x;
    for (int x = 0; x < 320; x += 40)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(shaken.at(x, 0)[c], still.at(x, 0)[c], 6) << "column " << x;

    camera_->shake = {};
    const Bitmap after = frame();
    int changed = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) changed += after.at(x, y) != still.at(x, y);
    EXPECT_EQ(changed, 0) << "once still, the picture is the one before the shake";
}

INSTANTIATE_TEST_SUITE_P(Frames, RendererTest,
                         ::testing::Values(FrameKind{false, false, "Windowed"}, FrameKind{true, false, "Offscreen"},
                                           FrameKind{true, true, "OffscreenEs"}),
                         [](const ::testing::TestParamInfo<FrameKind>& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace sky
