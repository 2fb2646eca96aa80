/*
 * Checks the built-in shapes, how meshes are appended and copied, and how mesh names and material
 * settings are read from JSON. The library and the mesh codec must hand out the same shared object
 * for a name, while a copied Mesh must count as a different one. Bad input to a codec is expected
 * to throw a DataError whose text points at the fault.
 */
#include "platform/render/Meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/data/DataError.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "support/MeshChecks.h"

namespace sky {

namespace {

using test::wronglyWound;

TEST(Meshes, BoundsAndWindingOfEveryShape) {
    struct Case {
        const char* name;
        std::function<Mesh()> make;
        glm::vec3 min, max;
        float tolerance;
    };
    // Quad, box and sphere are centred on the origin, while cylinder and cone stand on y = 0. The
    // segment counts are multiples of four, so a rim starting on an axis reaches the full radius
    // in x and z; with 10 segments z would stop at sin 72° = 0.951 of it.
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
    };
    for (const Case& c : cases) test::expectSoundMesh(c.name, c.make(), c.min, c.max, c.tolerance);
}

TEST(Meshes, AppendMovesTintsAndKeepsMirroredFacesOutward) {
    Mesh m;
    // The unit box moved by 10 spans x from 9.5 to 10.5, and its red becomes 200 * 128 / 255,
    // about 100.
    m.append(meshes::box({1, 1, 1}, {200, 100, 50, 255}), glm::translate(glm::mat4(1), glm::vec3(10, 0, 0)),
             {128, 255, 255, 255});
    // Scaling x by -1 reverses the turn of each triangle, so append has to swap the winding back
    // for the faces to point outward.
    m.append(meshes::box(), glm::scale(glm::mat4(1), glm::vec3(-1, 1, 1)));
    EXPECT_NEAR(m.bounds().max.x, 10.5f, 1e-5f);
    EXPECT_NEAR(m.vertices.front().color.r, 100, 1);
    EXPECT_EQ(wronglyWound(m), 0);
}

TEST(Meshes, ACopyIsAnotherMesh) {
    const Mesh a = meshes::box();
    Mesh b = a;
    EXPECT_NE(b.id(), a.id()) << "the renderer keeps GPU copies by id";
    // Assignment is tested apart from copy construction because c already has an id of its own and
    // must not take over a's.
    Mesh c;
    c = a;
    EXPECT_NE(c.id(), a.id());
    EXPECT_EQ(c.vertices.size(), a.vertices.size());
}

TEST(Meshes, LibraryNamesEveryShapeAndFilesReadThem) {
    for (const char* name : {"Quad", "Box", "Cylinder", "Cone", "Sphere"}) {
        MeshPtr m = MeshLibrary::find(name);
        ASSERT_TRUE(m) << name;
        EXPECT_EQ(m->name, name);
        EXPECT_EQ(MeshLibrary::find(name), m) << "made once";
    }
    EXPECT_EQ(MeshLibrary::find("Kite/Dragon"), nullptr);

    ReadContext ctx("scene.json");
    MeshPtr out;
    FieldCodec<MeshPtr>::fromJson("Cone", out, ctx);
    EXPECT_EQ(out, MeshLibrary::find("Cone"));
    try {
        FieldCodec<MeshPtr>::fromJson("Kite/Dragon", out, ctx);
        // FAIL records the failure and returns from the test without throwing, so the catch below
        // sees only what the codec throws.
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
            // Reached only when nothing was thrown, so a bad input that is accepted fails here,
            // and a good one that is refused fails in the catch.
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
    // Exact equality holds because 0, 0.5 and 1 have exact float values, so writing and reading
    // them loses nothing.
    FieldCodec<Material>::fromJson(FieldCodec<Material>::toJson(m), back, ctx);
    EXPECT_EQ(back, m);
}

}  // namespace

}  // namespace sky
