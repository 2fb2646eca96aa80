#include "scenery/Skyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/data/DataError.h"
#include "platform/data/SceneFile.h"
#include "platform/render/Display.h"
#include "platform/render/GpuVertexBlocks.h"
#include "support/EngineFixture.h"
#include "support/MeshChecks.h"

namespace sky {

namespace {

class SkylineTest : public test::EngineTest {};

/// The city's lists as the renderer will take them.
const GpuVertexBlocks& listsOf(const MeshPtr& city) {
    static const GpuVertexBlocks none;
    EXPECT_TRUE(city && city->blocks) << "a city is made in blocks";
    return city && city->blocks ? *city->blocks : none;
}

/// The same lists byte for byte.
void expectSameLists(const GpuVertexBlocks& a, const GpuVertexBlocks& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_GT(a.vertices.size(), 0u);
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(BlockVertex)));
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        EXPECT_EQ(a.blocks[i].firstVertex, b.blocks[i].firstVertex) << "block " << i;
        EXPECT_EQ(a.blocks[i].origin, b.blocks[i].origin) << "block " << i;
        EXPECT_EQ(a.blocks[i].step, b.blocks[i].step) << "block " << i;
    }
}

// Once the renderer holds the city, its lists go and it is not built again; what the city knows of itself stays.
TEST_F(SkylineTest, LetsItsListsGoOnceTheRendererHasTheCity) {
    SceneObject& o = engine().createObject("City");
    Skyline& city = o.addComponent<Skyline>();
    city.areaMin = {-40, 10};
    city.areaMax = {40, 90};
    const MeshPtr built = city.drawnMesh();
    ASSERT_TRUE(built);
    const Bounds whole = built->bounds();
    const std::size_t submeshes = built->submeshCount();
    const float roof = city.roofHeightAt({0, 50});
    EXPECT_GT(listsOf(built).vertices.size(), 0u);
    city.drawnMeshUploaded();
    EXPECT_TRUE(built->cpuReleased());
    EXPECT_TRUE(built->vertices.empty());
    EXPECT_TRUE(built->indices.empty());
    EXPECT_FALSE(built->blocks);
    EXPECT_EQ(built->bounds().min, whole.min);
    EXPECT_EQ(built->bounds().max, whole.max);
    EXPECT_EQ(built->submeshCount(), submeshes);
    EXPECT_EQ(city.drawnMesh(), built) << "not built again";
    EXPECT_EQ(city.roofHeightAt({0, 50}), roof);
    // A mesh put in the city's place from outside is not the city's to empty.
    auto other = std::make_shared<Mesh>(*built);
    other->vertices.resize(3);
    other->indices = {0, 1, 2};
    city.mesh = other;
    city.drawnMeshUploaded();
    EXPECT_EQ(other->vertices.size(), 3u);
}

TEST_F(SkylineTest, BuildsOneCityMeshWhoseRoofsItKnows) {
    SceneObject& o = engine().createStagedObject("City");
    Skyline& city = o.addComponent<Skyline>();
    city.areaMin = {-40, 10};
    city.areaMax = {40, 90};
    engine().goLive(o);
    // The roofs are known at once; the mesh only once something draws it, and then on the same plan.
    EXPECT_FALSE(city.mesh);
    std::vector<float> planned;
    for (float x = -39; x < 39; x += 0.5f)
        for (float z = 11; z < 89; z += 0.5f) planned.push_back(city.roofHeightAt({x, z}));
    ASSERT_TRUE(city.drawnMesh());
    std::vector<float> built;
    for (float x = -39; x < 39; x += 0.5f)
        for (float z = 11; z < 89; z += 0.5f) built.push_back(city.roofHeightAt({x, z}));
    EXPECT_EQ(planned, built);
    EXPECT_EQ(city.drawnMesh(), city.mesh);  // built once
    const Bounds b = city.mesh->bounds();
    EXPECT_GE(b.max.y, city.minHeight);
    EXPECT_LE(b.max.y, city.maxHeight * 1.4f + 0.6f + 1.2f + 2.5f + 30);  // a minaret may stand above the roofs
    // Somewhere in the first block there is a roof at a plausible height, and streets between.
    float highest = 0;
    int streets = 0;
    for (float x = -39; x < 39; x += 1)
        for (float z = 11; z < 89; z += 1) {
            const float h = city.roofHeightAt({x, z});
            highest = std::max(highest, h);
            if (h == 0) ++streets;
        }
    EXPECT_GE(highest, city.minHeight);
    EXPECT_GT(streets, 0);
    // Same seed, same city.
    SceneObject& o2 = engine().createStagedObject("City2");
    Skyline& twin = o2.addComponent<Skyline>();
    twin.areaMin = city.areaMin;
    twin.areaMax = city.areaMax;
    engine().goLive(o2);
    ASSERT_TRUE(twin.drawnMesh());
    expectSameLists(listsOf(twin.mesh), listsOf(city.mesh));
}

// A run that draws builds the city on another thread as soon as it is created, and a start may build it before it
// is created at all, there or on the pool: every way the first draw finds the very city a plain first draw builds,
// built once.
TEST_F(SkylineTest, ARunThatDrawsHasTheSameCityReadyAheadOfItsFirstDraw) {
    auto make = [this](const char* name) -> Skyline& {
        SceneObject& o = engine().createStagedObject(name);
        Skyline& city = o.addComponent<Skyline>();
        city.areaMin = {-120, 6};
        city.areaMax = {120, 160};
        return city;
    };
    Skyline& plain = make("Plain");
    engine().goLive(plain.sceneObject());
    ASSERT_TRUE(plain.drawnMesh());
    const GpuVertexBlocks& reference = listsOf(plain.mesh);

    engine().service<Display>().hasGl = true;
    Skyline& early = make("Early");
    const MeshPtr before = early.drawnMesh();
    engine().goLive(early.sceneObject());
    EXPECT_EQ(early.drawnMesh(), before) << "built again once created";
    Skyline& meanwhile = make("Meanwhile");
    engine().goLive(meanwhile.sceneObject());
    EXPECT_FALSE(meanwhile.mesh) << "the mesh is the main thread's to take";
    const MeshPtr built = meanwhile.drawnMesh();
    EXPECT_EQ(meanwhile.drawnMesh(), built);
    Skyline& ahead = make("Ahead");
    ahead.buildAhead();
    EXPECT_TRUE(ahead.built());
    engine().goLive(ahead.sceneObject());
    const MeshPtr pooled = ahead.drawnMesh();
    EXPECT_EQ(ahead.drawnMesh(), pooled);
    make("Dropped").buildAhead();  // destroyed with the engine while its build may still be under way
    for (const MeshPtr& m : {before, built, pooled}) {
        ASSERT_TRUE(m);
        expectSameLists(listsOf(m), reference);
        EXPECT_EQ(m->submeshCount(), plain.mesh->submeshCount());
    }
    EXPECT_EQ(meanwhile.roofHeightAt({0, 50}), plain.roofHeightAt({0, 50}));
}

// A city big enough to be built on several threads comes out the same every time, its blocks lying end to end
// over the index list as submeshes of their own, each standing on its own part of the area.
TEST_F(SkylineTest, ABigCityIsTheSameEveryTimeWithEachBlockInItsOwnSubmesh) {
    auto make = [this](const char* name) -> Skyline& {
        SceneObject& o = engine().createStagedObject(name);
        Skyline& city = o.addComponent<Skyline>();
        city.areaMin = {-220, 6};
        city.areaMax = {220, 240};
        engine().goLive(o);
        return city;
    };
    Skyline& a = make("A");
    Skyline& b = make("B");
    ASSERT_TRUE(a.drawnMesh());
    ASSERT_TRUE(b.drawnMesh());
    expectSameLists(listsOf(a.mesh), listsOf(b.mesh));
    // As the renderer reads the lists.
    const Mesh m = listsOf(a.mesh).unpacked();
    EXPECT_EQ(test::wronglyWound(m), 0);
    // The ground first, then one submesh a block: 40 by 21 lots make 8 by 5 blocks.
    ASSERT_EQ(m.submeshCount(), 1u + 8u * 5u);
    ASSERT_EQ(a.mesh->submeshCount(), m.submeshCount());
    std::uint32_t next = 0;
    for (std::size_t s = 0; s < m.submeshCount(); ++s) {
        const Mesh::Submesh sm = m.submesh(s);
        EXPECT_EQ(sm.firstIndex, next) << "submesh " << s;
        EXPECT_GT(sm.indexCount, 0u) << "submesh " << s;
        EXPECT_EQ(a.mesh->submesh(s).firstIndex, sm.firstIndex) << "submesh " << s;
        EXPECT_EQ(a.mesh->submesh(s).indexCount, sm.indexCount) << "submesh " << s;
        next = sm.firstIndex + sm.indexCount;
        if (s == 0) continue;
        // A block spans five lots of 11 m, and what stands on its edge lots may lean a little over.
        Bounds box{m.vertices[m.indices[sm.firstIndex]].position, m.vertices[m.indices[sm.firstIndex]].position};
        for (std::uint32_t i = sm.firstIndex; i < next; ++i) {
            ASSERT_LT(m.indices[i], m.vertices.size());
            box.include(m.vertices[m.indices[i]].position);
        }
        EXPECT_LT(box.size().x, 5 * 11 + 8) << "submesh " << s;
        EXPECT_LT(box.size().z, 5 * 11 + 8) << "submesh " << s;
    }
    EXPECT_EQ(next, m.indices.size());
}

// Where the kites fight the sky stays open, and under a building the scene stands in the city itself nothing of the
// city rises into its roof: no minaret stands on a lot touching either, though every other lot has its pair.
TEST_F(SkylineTest, MinaretsKeepOutOfTheOpenSkyAndFromUnderTheScenesOwnRoofs) {
    SceneObject& o = engine().createStagedObject("City");
    Skyline& city = o.addComponent<Skyline>();
    city.areaMin = {-60, 10};
    city.areaMax = {60, 110};
    city.minHeight = 6;
    city.maxHeight = 9;
    city.treeChance = 0;
    city.tankChance = 0;
    city.minaretChance = 1;
    city.openSky = {20, 30, -20, 70};            // corners in any order
    city.standingRoofs = {{-40, 90, 4.6f, 12}};  // x, z, half width, roof height
    engine().goLive(o);
    ASSERT_TRUE(city.drawnMesh());
    // Roofs here stand at most 9 * 1.4 m, rounded up to a storey, with a 2.5 m stair hut on top; a minaret rises
    // 14 m or more above its roof.
    constexpr float kAboveAnyRoof = 18;
    const auto inside = [](const Vertex& v, glm::vec2 min, glm::vec2 max) {
        return v.position.x > min.x && v.position.x < max.x && v.position.z > min.y && v.position.z < max.y;
    };
    int towersElsewhere = 0;
    for (const Vertex& v : listsOf(city.mesh).unpacked().vertices) {
        if (inside(v, {-20, 30}, {20, 70})) {
            ASSERT_LT(v.position.y, kAboveAnyRoof) << "a tower at " << v.position.x << ", " << v.position.z;
        } else if (inside(v, {-44.6f, 85.4f}, {-35.4f, 94.6f})) {
            ASSERT_LT(v.position.y, 12) << "rising into the scene's roof at " << v.position.x << ", " << v.position.z;
        } else if (v.position.y > kAboveAnyRoof) {
            ++towersElsewhere;
        }
    }
    EXPECT_GT(towersElsewhere, 0);
}

TEST_F(SkylineTest, AnAbsurdAreaIsCutDownWithALogLineInsteadOfExhaustingTheGame) {
    for (glm::vec2 far : {glm::vec2(1e9f, 1e9f), glm::vec2(std::nanf(""), 10)}) {
        SceneObject& o = engine().createStagedObject("Huge");
        Skyline& city = o.addComponent<Skyline>();
        city.areaMin = {0, 0};
        city.areaMax = far;
        engine().goLive(o);
        ASSERT_TRUE(city.drawnMesh());
        EXPECT_LT(listsOf(city.mesh).vertices.size(), 40000u * 700u);
        engine().destroyImmediate(o);
    }
    EXPECT_TRUE(logged("Huge: Skyline of 8264462809917356 lots is too large; building the nearest 40000"));
    EXPECT_TRUE(logged("Huge: Skyline area and lot size must be numbers; the city is left empty"));
}

// Values that would size the city past what the game can build (a load that never ends, an allocation that
// aborts, a float too large for an int) are refused when the file is read, naming the file and the field.
TEST_F(SkylineTest, AFileGivingSizesOutOfRangeIsRefusedNamingTheField) {
    const struct {
        const char* values;
        const char* field;
    } rows[] = {
        {R"("minHeight": 1e30, "maxHeight": -1e30)", "maxHeight"},
        {R"("maxHeight": 1e9)", "maxHeight"},
        {R"("areaMin": [-3e38, 0], "areaMax": [3e38, 10])", "areaMax"},
        {R"("minHeight": -5)", "minHeight"},
        {R"("lotSize": 0)", "lotSize"},
        {R"("tankChance": 2)", "tankChance"},
    };
    for (const auto& row : rows) {
        const std::string text =
            std::string(R"({"objects": [{"name": "City", "components": [{"class": "Skyline", )") + row.values + "}]}]}";
        try {
            buildSceneNow(engine(), std::make_shared<const JsonFile>(parseJson(text, "city.json")),
                          cachedPrefabSource());
            ADD_FAILURE() << row.values << " was accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), "city.json");
            EXPECT_EQ(e.jsonPath(), std::string("/objects/0/components/0/") + row.field) << e.what();
            EXPECT_NE(e.problem().find("expected a number from"), std::string::npos) << e.what();
        }
    }
    // In range, the same file builds.
    const auto roots = buildSceneNow(
        engine(),
        std::make_shared<const JsonFile>(parseJson(
            R"({"objects": [{"name": "City", "components": [{"class": "Skyline", "areaMin": [-30, 10], "areaMax": [30, 60], "maxHeight": 40}]}]})",
            "city.json")),
        cachedPrefabSource());
    EXPECT_EQ(roots.size(), 1u);
}

}  // namespace

}  // namespace sky
