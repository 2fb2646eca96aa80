#include "platform/render/Meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/data/DataError.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Skyline.h"
#include "support/EngineFixture.h"

namespace sky {

namespace {

/// Every triangle must face the way its vertices' normals point, or the renderer culls it away.
int wronglyWound(const Mesh& m) {
    int wrong = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(n) < 1e-9f) continue;
        if (glm::dot(n, a.normal + b.normal + c.normal) < 0) ++wrong;
    }
    return wrong;
}

TEST(Meshes, BoundsAndWindingOfEveryShape) {
    struct Case {
        const char* name;
        std::function<Mesh()> make;
        glm::vec3 min, max;
        float tolerance;
    };
    const Case cases[] = {
        {"quad",
         [] {
             return meshes::quad({2, 3});
         },
         {-1, -1.5f, 0},
         {1, 1.5f, 0},
         1e-5f},
        {"box",
         [] {
             return meshes::box({2, 4, 6});
         },
         {-1, -2, -3},
         {1, 2, 3},
         1e-5f},
        {"cylinder", [] { return meshes::cylinder(0.5f, 2, 16); }, {-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, 1e-4f},
        {"cone", [] { return meshes::cone(1, 3, 12); }, {-1, 0, -1}, {1, 3, 1}, 1e-4f},
        {"sphere", [] { return meshes::sphere(2, 8, 12); }, {-2, -2, -2}, {2, 2, 2}, 1e-4f},
        {"fighter kite",
         [] { return meshes::kite(KiteShape::Fighter); },
         {-0.52f, -0.66f, -0.03f},
         {0.52f, 0.56f, 0.07f},
         0.02f},
        {"wide kite",
         [] { return meshes::kite(KiteShape::Wide); },
         {-0.69f, -0.56f, -0.03f},
         {0.72f, 0.44f, 0.1f},
         0.03f},
        {"rooftop",
         [] { return meshes::rooftop({.width = 8, .depth = 6, .height = 10, .parapet = 1, .stairHut = false}); },
         {-4.03f, 0, -3.03f},
         {4.03f, 11, 3.03f},
         0.01f},
        {"water tank", [] { return meshes::waterTank(); }, {-0.64f, 0, -0.63f}, {0.64f, 1.74f, 0.63f}, 0.02f},
        {"minaret",
         [] { return meshes::minaret(26); },
         {-1.6f, 0, -1.6f},
         {1.6f, 26 * 0.88f + 0.8f + 2.3f, 1.6f},
         0.01f},
    };
    for (const Case& c : cases) {
        const Mesh m = c.make();
        const Bounds b = m.bounds();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.min[k], c.min[k], c.tolerance) << c.name << " min axis " << k;
            EXPECT_NEAR(b.max[k], c.max[k], c.tolerance) << c.name << " max axis " << k;
        }
        EXPECT_EQ(wronglyWound(m), 0) << c.name;
        EXPECT_EQ(m.indices.size() % 3, 0u) << c.name;
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << c.name;
    }
}

TEST(Meshes, KitesHaveSailAccentAndSparsAndATailBelow) {
    for (KiteShape s : {KiteShape::Fighter, KiteShape::Ribbon, KiteShape::Wide}) {
        const Mesh m = meshes::kite(s);
        ASSERT_EQ(m.submeshCount(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_GT(m.submesh(i).indexCount, 0u);
        EXPECT_LT(m.bounds().min.y, -0.5f);  // something hangs below the bottom tip
    }
    // The ribbon's tail is long.
    EXPECT_LT(meshes::kite(KiteShape::Ribbon).bounds().min.y, -2.0f);
}

TEST(Meshes, AppendMovesTintsAndKeepsMirroredFacesOutward) {
    Mesh m;
    m.append(meshes::box({1, 1, 1}, {200, 100, 50, 255}), glm::translate(glm::mat4(1), glm::vec3(10, 0, 0)),
             {128, 255, 255, 255});
    m.append(meshes::box(), glm::scale(glm::mat4(1), glm::vec3(-1, 1, 1)));
    EXPECT_NEAR(m.bounds().max.x, 10.5f, 1e-5f);
    EXPECT_NEAR(m.vertices.front().color.r, 100, 1);
    EXPECT_EQ(wronglyWound(m), 0);
}

TEST(Meshes, ACopyIsAnotherMesh) {
    const Mesh a = meshes::box();
    Mesh b = a;
    EXPECT_NE(b.id(), a.id()) << "the renderer keeps GPU copies by id";
    Mesh c;
    c = a;
    EXPECT_NE(c.id(), a.id());
    EXPECT_EQ(c.vertices.size(), a.vertices.size());
}

TEST(Meshes, LibraryNamesEveryShapeAndFilesReadThem) {
    for (const char* name : {"Quad", "Box", "Cylinder", "Cone", "Sphere", "Kite/Fighter", "Kite/Ribbon", "Kite/Wide",
                             "Rooftop", "WaterTank", "Minaret", "Tree"}) {
        MeshPtr m = MeshLibrary::find(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m->name, name);
        EXPECT_EQ(MeshLibrary::find(name), m) << "made once";
    }
    EXPECT_EQ(MeshLibrary::find("Kite/Dragon"), nullptr);

    ReadContext ctx("scene.json");
    MeshPtr out;
    FieldCodec<MeshPtr>::fromJson("Kite/Wide", out, ctx);
    EXPECT_EQ(out, MeshLibrary::find("Kite/Wide"));
    try {
        FieldCodec<MeshPtr>::fromJson("Kite/Dragon", out, ctx);
        FAIL() << "an unknown mesh must be refused";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("no mesh named \"Kite/Dragon\""), std::string::npos) << e.what();
    }
}

TEST(Materials, ReadFromFilesWithClearRefusals) {
    struct Case {
        nlohmann::json in;
        bool ok;
        const char* expect;  ///< part of the message, or of nothing when ok
    };
    const Case cases[] = {
        {nlohmann::json("#FF0000"), true, ""},
        {nlohmann::json::parse(R"({"color": [0, 1, 0, 0.5], "transparent": true, "lit": false})"), true, ""},
        {nlohmann::json::parse(R"({"colour": "#FF0000"})"), false, "unknown material setting \"colour\""},
        {nlohmann::json::parse(R"({"lit": "yes"})"), false, "/lit"},
        {nlohmann::json(12), false, "expected a material"},
    };
    for (const Case& c : cases) {
        ReadContext ctx("scene.json");
        Material m;
        try {
            FieldCodec<Material>::fromJson(c.in, m, ctx);
            EXPECT_TRUE(c.ok) << c.in.dump();
        } catch (const DataError& e) {
            EXPECT_FALSE(c.ok) << c.in.dump() << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
    ReadContext ctx("scene.json");
    Material m;
    FieldCodec<Material>::fromJson(cases[1].in, m, ctx);
    EXPECT_EQ(m.color, glm::vec4(0, 1, 0, 0.5f));
    EXPECT_TRUE(m.transparent);
    EXPECT_FALSE(m.lit);
    Material back;
    FieldCodec<Material>::fromJson(FieldCodec<Material>::toJson(m), back, ctx);
    EXPECT_EQ(back, m);
}

class SkylineTest : public test::EngineTest {};

TEST_F(SkylineTest, BuildsOneCityMeshWhoseRoofsItKnows) {
    SceneObject& o = engine().createStagedObject("City");
    Skyline& city = o.addComponent<Skyline>();
    city.areaMin = {-40, 10};
    city.areaMax = {40, 90};
    city.treeChance = 0;
    engine().goLive(o);
    ASSERT_TRUE(city.mesh);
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
    twin.treeChance = 0;
    engine().goLive(o2);
    EXPECT_EQ(twin.mesh->vertices.size(), city.mesh->vertices.size());
}

TEST_F(SkylineTest, AnAbsurdAreaIsCutDownWithALogLineInsteadOfExhaustingTheGame) {
    for (glm::vec2 far : {glm::vec2(1e9f, 1e9f), glm::vec2(std::nanf(""), 10)}) {
        SceneObject& o = engine().createStagedObject("Huge");
        Skyline& city = o.addComponent<Skyline>();
        city.areaMin = {0, 0};
        city.areaMax = far;
        engine().goLive(o);
        ASSERT_TRUE(city.mesh);
        EXPECT_LT(city.mesh->vertices.size(), 40000u * 700u);
        engine().destroyImmediate(o);
    }
    EXPECT_TRUE(logged("Huge: Skyline of 8264462809917356 lots is too large; building the nearest 40000"));
    EXPECT_TRUE(logged("Huge: Skyline area and lot size must be numbers; the city is left empty"));
}

}  // namespace

}  // namespace sky
