#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/EngineFixture.h"

using namespace sky;

namespace {

class PhysicsTest : public test::EngineTest {
protected:
    Physics& physics() { return engine().service<Physics>(); }
    SceneObject& at(const std::string& name, glm::vec3 p, SceneObject* parent = nullptr) {
        SceneObject& o = engine().createObject(name, parent);
        o.transform().setLocalPosition(p);
        return o;
    }
    Collider* cast(glm::vec3 o, glm::vec3 d, RaycastHit* out = nullptr, int mask = kDefaultRaycastLayers) {
        RaycastHit h;
        if (!physics().raycast(o, d, h, mask)) return nullptr;
        if (out) *out = h;
        return h.collider;
    }
};

TEST_F(PhysicsTest, BodiesMoveByVelocityInFixedStepsWithGravityAndDragPerBody) {
    auto& floating = at("floating", {0, 0, 0}).addComponent<Rigidbody>();
    floating.useGravity = false;
    floating.velocity = {2, 0, 1};
    auto& falling = at("falling", {0, 10, 0}).addComponent<Rigidbody>();
    auto& dragged = at("dragged", {0, 0, 0}).addComponent<Rigidbody>();
    dragged.useGravity = false;
    dragged.drag = 5;
    dragged.velocity = {1, 0, 0};

    step(50, 0.02);  // one second of game time, fifty physics steps
    EXPECT_NEAR(floating.transform().position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(floating.transform().position().z, 1.0f, 1e-4f);
    // Semi-implicit Euler: v grows first, so one second of fall is g × (1 + 1/50) / 2 per unit.
    EXPECT_NEAR(falling.transform().position().y, 10.0f - 9.81f * 0.51f, 1e-3f);
    EXPECT_NEAR(falling.velocity.y, -9.81f, 1e-3f);
    EXPECT_LT(dragged.velocity.x, 0.01f);
    EXPECT_LT(dragged.transform().position().x, 0.25f);
    EXPECT_GT(dragged.transform().position().x, 0.1f);

    // Frozen time moves nothing; a hidden body is left alone.
    const glm::vec3 before = floating.transform().position();
    engine().setTimeScale(0);
    step(10, 0.02);
    EXPECT_EQ(floating.transform().position(), before);
    engine().setTimeScale(1);
    floating.sceneObject().setActive(false);
    step(10, 0.02);
    EXPECT_EQ(floating.transform().position(), before);
}

TEST_F(PhysicsTest, EachShapeIsHitWhereTheRayEntersIt) {
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        float distance;
    };
    auto& sphereObj = at("sphere", {0, 0, 10});
    sphereObj.addComponent<SphereCollider>().radius = 1;
    auto& boxObj = at("box", {10, 0, 10});
    boxObj.addComponent<BoxCollider>().size = {2, 4, 2};
    auto& capObj = at("capsule", {20, 0, 10});
    auto& cap = capObj.addComponent<CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 4;  // core from y = -1.5 to 1.5

    const Case cases[] = {
        {"sphere head on", {0, 0, 0}, {0, 0, 1}, 9},
        {"sphere from above, long direction", {0, 20, 10}, {0, -5, 0}, 19},
        {"box face", {10, 0, 0}, {0, 0, 1}, 9},
        {"box from the side", {0, 1.5f, 10}, {1, 0, 0}, 9},
        {"capsule side", {20, 1, 0}, {0, 0, 1}, 9.5f},
        {"capsule cap from above", {20, 10, 10}, {0, -1, 0}, 8},
        {"capsule cap from below", {20, -10, 10}, {0, 1, 0}, 8},
    };
    for (const Case& c : cases) {
        RaycastHit h;
        ASSERT_TRUE(cast(c.origin, c.dir, &h)) << c.what;
        EXPECT_NEAR(h.distance, c.distance, 1e-3f) << c.what;
        EXPECT_NEAR(glm::length(h.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f, 1e-3f) << c.what;
    }
    EXPECT_EQ(cast({0, 0, 0}, {0, 0, 1}), sphereObj.getComponent<Collider>());
    // Misses: past the side, behind the origin, a zero direction, an origin inside the shape.
    EXPECT_FALSE(cast({0, 1.01f, 0}, {0, 0, 1}));
    EXPECT_FALSE(cast({0, 0, 20}, {0, 0, 1}));
    EXPECT_FALSE(cast({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(cast({20, 1.8f, 10}, {0, 0, 1}));
    EXPECT_FALSE(cast({20.6f, 0, 10}, {0, 0, 1}));
}

TEST_F(PhysicsTest, NearestShownHitAcrossLayersAndUnlimitedLength) {
    auto& near = at("near", {0, 0, 5});
    near.addComponent<SphereCollider>().radius = 1;
    auto& far = at("far", {0, 0, 100000});
    far.addComponent<BoxCollider>();
    far.setTag("Enemy_Kite");

    RaycastHit h;
    ASSERT_TRUE(cast({0, 0, 0}, {0, 0, 1}, &h));
    EXPECT_EQ(&h.collider->sceneObject(), &near);

    near.setLayer(layers::kIgnoreRaycast);
    ASSERT_TRUE(cast({0, 0, 0}, {0, 0, 1}, &h));
    EXPECT_EQ(&h.collider->sceneObject(), &far);
    EXPECT_TRUE(h.collider->sceneObject().compareTag("Enemy_Kite"));
    EXPECT_NEAR(h.distance, 100000 - 0.5f, 0.05f);
    ASSERT_TRUE(cast({0, 0, 0}, {0, 0, 1}, &h, kAllLayers));
    EXPECT_EQ(&h.collider->sceneObject(), &near);

    near.setLayer(layers::kDefault);
    near.setActive(false);
    ASSERT_TRUE(cast({0, 0, 0}, {0, 0, 1}, &h));
    EXPECT_EQ(&h.collider->sceneObject(), &far);
    near.setActive(true);
    near.getComponent<SphereCollider>()->setEnabled(false);
    ASSERT_TRUE(cast({0, 0, 0}, {0, 0, 1}, &h));
    EXPECT_EQ(&h.collider->sceneObject(), &far);

    engine().destroy(far);
    step();
    EXPECT_FALSE(cast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(physics().colliderCount(), 0u);
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsWorldPlacement) {
    // A pivot at the origin; its child body sits 10 ahead. Turning the pivot swings the body.
    auto& pivot = at("pivot", {0, 0, 0});
    auto& body = at("body", {0, 0, 10}, &pivot);
    auto& box = body.addComponent<BoxCollider>();
    box.size = {1, 1, 0.2f};
    box.center = {0, 1, 0};
    ASSERT_TRUE(cast({0, 1, 0}, {0, 0, 1}));
    EXPECT_FALSE(cast({0, 0, 0}, {0, 0, 1}));

    pivot.transform().setEulerAngles({0, 90, 0});  // the body now lies along +x
    EXPECT_FALSE(cast({0, 1, 0}, {0, 0, 1}));
    RaycastHit h;
    ASSERT_TRUE(cast({0, 1, 0}, {1, 0, 0}, &h));
    EXPECT_NEAR(h.distance, 9.9f, 1e-3f);
    EXPECT_NEAR(h.normal.x, -1.0f, 1e-4f);

    pivot.transform().setLocalScale({2, 2, 2});  // body at 20 along x, two units thick, centre 2 up
    ASSERT_TRUE(cast({0, 2, 0}, {1, 0, 0}, &h));
    EXPECT_NEAR(h.distance, 19.8f, 1e-3f);

    // A body moved by its own velocity carries its collider.
    auto& ball = at("ball", {5, 0, 0});
    ball.addComponent<SphereCollider>().radius = 0.5f;
    auto& rb = ball.addComponent<Rigidbody>();
    rb.useGravity = false;
    rb.velocity = {0, 0, 10};
    step(50, 0.02);
    ASSERT_TRUE(cast({5, 0, 0}, {0, 0, 1}, &h));
    EXPECT_NEAR(h.distance, 9.5f, 1e-3f);
}

}  // namespace
