#include "platform/physics/Physics.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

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
    sphereObj.addComponent<SphereCollider>().setRadius(1);
    auto& boxObj = at("box", {10, 0, 10});
    boxObj.addComponent<BoxCollider>().setSize({2, 4, 2});
    auto& capObj = at("capsule", {20, 0, 10});
    auto& cap = capObj.addComponent<CapsuleCollider>();
    cap.setRadius(0.5f);
    cap.setHeight(4);  // core from y = -1.5 to 1.5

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
    near.addComponent<SphereCollider>().setRadius(1);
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
    box.setSize({1, 1, 0.2f});
    box.setCenter({0, 1, 0});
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
    ball.addComponent<SphereCollider>().setRadius(0.5f);
    auto& rb = ball.addComponent<Rigidbody>();
    rb.useGravity = false;
    rb.velocity = {0, 0, 10};
    step(50, 0.02);
    ASSERT_TRUE(cast({5, 0, 0}, {0, 0, 1}, &h));
    EXPECT_NEAR(h.distance, 9.5f, 1e-3f);
}

/// The nearest hit found the slow way: every shown collider's exact test, nothing skipped.
bool bruteForceCast(Engine& e, glm::vec3 origin, glm::vec3 dir, RaycastHit& hit, int mask,
                    float maxDistance = std::numeric_limits<float>::infinity()) {
    const glm::vec3 d = dir / glm::length(dir);
    bool found = false;
    for (Collider* c : e.findAllActive<Collider>()) {
        const int layer = c->sceneObject().layer();
        if (!((mask >> layer) & 1)) continue;
        float t = 0;
        glm::vec3 n{0};
        if (!c->intersectRay(c->transform().localToWorld(), origin, d, t, n) || t > maxDistance) continue;
        if (found && (t > hit.distance || (t == hit.distance && c->creationOrder() > hit.collider->creationOrder())))
            continue;
        found = true;
        hit.collider = c;
        hit.distance = t;
        hit.normal = n;
    }
    return found;
}

TEST_F(PhysicsTest, RaysAgreeWithTestingEveryColliderOnTiesFarAwayAndAtTheirLimit) {
    // A row of 200 balls along x (many more than one sweep block), two boxes on the very same spot, a ball
    // far out and a wide box the rays start inside.
    for (int i = 0; i < 200; ++i) at("row", {float(i) * 3, 0, 20}).addComponent<SphereCollider>();
    auto& first = at("first twin", {0, 10, 30});
    first.addComponent<BoxCollider>();
    at("second twin", {0, 10, 30}).addComponent<BoxCollider>();
    // Shown again, the first twin comes after the second in the physics' own list; the tie still goes to it.
    first.setActive(false);
    first.setActive(true);
    at("far", {0, 5000, 0}).addComponent<SphereCollider>().setRadius(2);
    at("room", {0, -50, 0}).addComponent<BoxCollider>().setSize({20, 20, 20});
    const float kUnlimited = std::numeric_limits<float>::infinity();

    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        float maxDistance;
        const char* expected;  // the name of the object hit, or nullptr
    };
    const Case cases[] = {
        {"down the row from its start", {-10, 0, 20}, {1, 0, 0}, kUnlimited, "row"},
        {"along the row, short of its first ball", {-10, 0, 20}, {1, 0, 0}, 9.4f, nullptr},
        {"along the row, ending on its first ball", {-10, 0, 20}, {1, 0, 0}, 9.5f, "row"},
        {"across the row, past its last ball", {597.49f, 0, 0}, {0, 0, 1}, kUnlimited, "row"},
        {"clear of the row", {-10, 0.52f, 20}, {1, 0, 0}, kUnlimited, nullptr},
        // Nearer the edge than the exact test can tell apart at the distance: the ball test must not decide.
        {"a hair wide of the row", {-10, 0.5001f, 20}, {1, 0, 0}, kUnlimited, "row"},
        {"a little wide of the far ball, from far off", {-20000, 5002.5f, 0}, {1, 0, 0}, kUnlimited, "far"},
        {"the twins from the front", {0, 10, 0}, {0, 0, 1}, kUnlimited, "first twin"},
        {"the twins from above", {0, 100, 30}, {0, -1, 0}, kUnlimited, "first twin"},
        {"the far ball, edge on", {1.9f, 0, 0}, {0, 1, 0}, kUnlimited, "far"},
        {"the far ball, wide of it", {3.5f, 0, 0}, {0, 1, 0}, kUnlimited, nullptr},
        {"the far ball, from far beside it", {-20000, 5000, 0}, {1, 0, 0}, kUnlimited, "far"},
        {"out of the room and up to the row", {0, -50, 20}, {0, 1, 0}, kUnlimited, "row"},
        {"out of the room, nothing ahead", {0, -50, 0}, {0, -1, 0}, kUnlimited, nullptr},
        {"into the room from below", {0, -100, 0}, {0, 1, 0}, kUnlimited, "room"},
    };
    for (const Case& c : cases) {
        RaycastHit fast, slow;
        const bool f = physics().raycast(c.origin, c.dir, fast, kDefaultRaycastLayers, c.maxDistance);
        const bool s = bruteForceCast(engine(), c.origin, c.dir, slow, kDefaultRaycastLayers, c.maxDistance);
        ASSERT_EQ(f, s) << c.what;
        ASSERT_EQ(f, c.expected != nullptr) << c.what;
        if (!f) continue;
        EXPECT_EQ(fast.collider, slow.collider) << c.what;
        EXPECT_EQ(fast.distance, slow.distance) << c.what;
        EXPECT_EQ(fast.collider->sceneObject().name(), c.expected) << c.what;
    }
}

TEST_F(PhysicsTest, SkippingFarCollidersFindsWhatTestingEveryOneFinds) {
    // Random trees of parents and shapes; between rounds of casts parents turn, move, scale and change hands,
    // objects hide and show, shapes are switched off and on, change size and offset and layer, and whole
    // branches are destroyed while new shapes appear. Every cast must agree exactly.
    std::mt19937 rng(20240611);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto vec = [&](float r) { return glm::vec3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    std::vector<SceneObject*> objects;
    std::vector<Collider*> shapes;
    auto grow = [&] {
        SceneObject* parent = objects.empty() || pick(3) == 0 ? nullptr : objects[pick(objects.size())];
        SceneObject& o = engine().createObject("o", parent);
        o.transform().setLocalPosition(vec(20));
        o.transform().setLocalEulerAngles(vec(180));
        o.transform().setLocalScale(glm::vec3(uni(0.3f, 2), uni(0.3f, 2), uni(0.3f, 2)));
        if (pick(5) == 0) o.setLayer(layers::kIgnoreRaycast);
        objects.push_back(&o);
        Collider* c = nullptr;
        switch (pick(4)) {
            case 0:
                c = &o.addComponent<SphereCollider>();
                static_cast<SphereCollider*>(c)->setRadius(uni(0.2f, 3));
                break;
            case 1:
                c = &o.addComponent<BoxCollider>();
                static_cast<BoxCollider*>(c)->setSize(glm::vec3(uni(0.2f, 4), uni(0.2f, 4), uni(0.2f, 4)));
                break;
            case 2: {
                auto& cap = o.addComponent<CapsuleCollider>();
                cap.setRadius(uni(0.2f, 1.5f));
                cap.setHeight(uni(0.5f, 5));
                cap.setDirection(static_cast<int>(pick(3)));
                c = &cap;
                break;
            }
            default:
                break;  // a plain parent
        }
        if (c) {
            c->setCenter(vec(2));
            shapes.push_back(c);
        }
    };
    for (int i = 0; i < 300; ++i) grow();
    // Destroys an object with everything below it, and forgets them.
    auto cut = [&](SceneObject& o) {
        std::vector<SceneObject*> gone{&o};
        for (std::size_t i = 0; i < gone.size(); ++i)
            for (Transform* child : gone[i]->transform().children()) gone.push_back(&child->sceneObject());
        for (SceneObject* g : gone) {
            std::erase(objects, g);
            std::erase_if(shapes, [&](Collider* c) { return &c->sceneObject() == g; });
        }
        engine().destroyImmediate(o);
    };
    int hits = 0;
    for (int round = 0; round < 40; ++round) {
        for (int ray = 0; ray < 50; ++ray) {
            const glm::vec3 origin = vec(40);
            // Half the rays aim at a random shape, so that near misses and ties around it are tried too; half of
            // those aim a little off its object's origin, at the outer parts of a long or offset shape.
            const glm::vec3 aim =
                shapes[pick(shapes.size())]->transform().position() + (ray % 4 == 1 ? vec(4) : vec(0));
            const glm::vec3 dir = ray % 2 ? aim - origin : vec(1);
            const int mask = ray % 3 ? kDefaultRaycastLayers : kAllLayers;
            RaycastHit fast, slow;
            const bool f = physics().raycast(origin, dir, fast, mask);
            const bool s = bruteForceCast(engine(), origin, dir, slow, mask);
            ASSERT_EQ(f, s) << "round " << round << ", ray " << ray;
            if (!f) continue;
            ++hits;
            ASSERT_EQ(fast.collider, slow.collider) << "round " << round << ", ray " << ray;
            ASSERT_EQ(fast.distance, slow.distance);
            ASSERT_EQ(fast.normal, slow.normal);
        }
        for (int change = 0; change < 30; ++change) {
            SceneObject& o = *objects[pick(objects.size())];
            Transform& t = o.transform();
            switch (pick(10)) {
                case 0:
                    t.setLocalPosition(vec(20));
                    break;
                case 1:
                    t.rotate(vec(90), pick(2) ? Space::World : Space::Self);
                    break;
                case 2:
                    t.setLocalScale(glm::vec3(uni(0.3f, 2), uni(0.3f, 2), uni(0.3f, 2)));
                    break;
                case 3: {
                    SceneObject* to = pick(4) == 0 ? nullptr : objects[pick(objects.size())];
                    o.setParent(to, pick(2) == 0);  // refused with a log line when it would make a loop
                    break;
                }
                case 4:
                    o.setActive(!o.activeSelf());
                    break;
                case 5:
                    o.setLayer(o.layer() == layers::kDefault ? layers::kIgnoreRaycast : layers::kDefault);
                    break;
                case 6:
                    t.translate(vec(5), pick(2) ? Space::World : Space::Self);
                    break;
                case 7: {
                    Collider* c = shapes[pick(shapes.size())];
                    c->setEnabled(!c->enabled());
                    break;
                }
                case 8:
                    if (o.transform().childCount() < 4 && objects.size() > 200) cut(o);
                    grow();
                    break;
                default: {
                    // One value at a time, so that every setter has to tell the ray casts on its own.
                    Collider* c = shapes[pick(shapes.size())];
                    auto* sphere = dynamic_cast<SphereCollider*>(c);
                    auto* box = dynamic_cast<BoxCollider*>(c);
                    auto* cap = dynamic_cast<CapsuleCollider*>(c);
                    const std::size_t what = pick(4);
                    if (what == 0) c->setCenter(vec(2));
                    if (what != 0 && sphere) sphere->setRadius(uni(0.2f, 3));
                    if (what != 0 && box) box->setSize(glm::vec3(uni(0.2f, 4)));
                    if (what == 1 && cap) cap->setRadius(uni(0.2f, 3));
                    if (what == 2 && cap) cap->setHeight(uni(0.5f, 8));
                    if (what == 3 && cap) cap->setDirection(static_cast<int>(pick(3)));
                    break;
                }
            }
        }
    }
    EXPECT_GT(hits, 300);  // the scenes are dense enough that agreement on hits is tested, not only on misses
}

}  // namespace
