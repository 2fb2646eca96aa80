#include <glm/gtc/epsilon.hpp>

#include "platform/engine/Engine.h"
#include "support/EngineFixture.h"

namespace sky {
namespace {

using test::EngineTest;

::testing::AssertionResult near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

TEST(Euler, ReadBackInZeroTo360) {
    struct Case {
        glm::vec3 set, read;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{10, 20, 30}, {10, 20, 30}},
        {{-30, 0, 0}, {330, 0, 0}},   {{-1, 0, -90}, {359, 0, 270}},
        {{0, 370, 0}, {0, 10, 0}},    {{0, -90, 45}, {0, 270, 45}},
        {{45, 180, 0}, {45, 180, 0}}, {{0, 0, 359.5f}, {0, 0, 359.5f}},
        {{80, 10, 20}, {80, 10, 20}}, {{-80, 300, 100}, {280, 300, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.set.x << " " << c.set.y << " " << c.set.z);
        EXPECT_TRUE(near(euler::fromQuat(euler::toQuat(c.set)), c.read));
    }
}

TEST(Euler, AppliedZThenXThenYInALeftHandedFrame) {
    // Turning about y by +90 carries forward (z) to the right (x); about z by +90 carries right to up.
    EXPECT_TRUE(near(euler::toQuat({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0}));
    EXPECT_TRUE(near(euler::toQuat({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0}));
    EXPECT_TRUE(near(euler::toQuat({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0}));
    // Roll first, then pitch, then yaw: the up axis after (x=90, y=90, z=90).
    const glm::quat q = euler::toQuat({90, 90, 90});
    const glm::quat manual = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    EXPECT_TRUE(near(q * glm::vec3(0, 1, 0), manual * glm::vec3(0, 1, 0)));
}

TEST_F(EngineTest, WorldAxisTurnsAndParentedPlacement) {
    SceneObject& pivot = engine().createObject("pivot");
    SceneObject& body = engine().createObject("body", &pivot);
    body.transform().setLocalPosition({0, 0, 10});
    pivot.transform().rotate({0, 90, 0}, Space::World);
    EXPECT_TRUE(near(body.transform().position(), {10, 0, 0}));
    // A pitched object turned about world y keeps its pitch relative to the world, not to itself.
    SceneObject& k = engine().createObject("k");
    k.transform().setEulerAngles({-20, 0, 0});
    k.transform().rotate({0, 30, 0}, Space::World);
    EXPECT_TRUE(near(k.transform().eulerAngles(), {340, 30, 0}));
    k.transform().rotate({0, 0, 15}, Space::Self);
    EXPECT_TRUE(near(k.transform().eulerAngles(), {340, 30, 15}));

    pivot.transform().setLocalScale({2, 2, 2});
    EXPECT_TRUE(near(body.transform().position(), {20, 0, 0}));
    body.transform().setPosition({0, 4, 0});
    EXPECT_TRUE(near(body.transform().position(), {0, 4, 0}));
    EXPECT_TRUE(near(body.transform().localPosition(), {0, 2, 0}, 1e-3f));

    // Reparenting keeps the world placement by default, or the local values on request.
    body.setParent(nullptr);
    EXPECT_TRUE(near(body.transform().position(), {0, 4, 0}));
    body.setParent(&pivot, false);
    EXPECT_TRUE(near(body.transform().localPosition(), {0, 4, 0}));
    EXPECT_EQ(body.transform().siblingIndex(), 0);
}

TEST_F(EngineTest, TurnsEveryFrameStayUnitLengthAndOnCourse) {
    // Turns renormalise without a square root; over a long run they must stay as true as renormalising by the
    // length each time would, about the world's axes and the object's own.
    struct Case {
        glm::vec3 start, step;
        Space space;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0.37f, 0}, Space::World},
        {{-20, 45, 10}, {0.11f, -0.53f, 0.29f}, Space::Self},
        {{80, 170, -60}, {1.7f, 0.2f, -3.1f}, Space::World},
        {{-20, 45, 10}, {0, -0.53f, 0}, Space::Self},
        {{30, -60, 20}, {0, 1.3f, 0}, Space::World},
    };
    for (const Case& c : cases) {
        SceneObject& o = engine().createObject("spinner");
        o.transform().setLocalEulerAngles(c.start);
        glm::quat reference = euler::toQuat(c.start);
        const glm::quat turn = euler::toQuat(c.step);
        for (int frame = 0; frame < 100000; ++frame) {
            o.transform().rotate(c.step, c.space);
            reference = glm::normalize(c.space == Space::Self ? reference * turn : turn * reference);
            if (frame == 0) {
                // One turn agrees with dividing by the length to within rounding.
                const glm::quat q = o.transform().localRotation();
                for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], reference[i], 3e-7f);
            }
        }
        const glm::quat q = o.transform().localRotation();
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        // The same orientation as the reference run (q and -q are one turn).
        EXPECT_GT(std::abs(glm::dot(q, reference)), 1.0f - 1e-6f);
    }
}

TEST_F(EngineTest, ForwardRightUpFollowRotation) {
    SceneObject& o = engine().createObject("o");
    o.transform().setEulerAngles({0, 0, 0});
    EXPECT_TRUE(near(o.transform().forward(), {0, 0, 1}));
    EXPECT_TRUE(near(o.transform().right(), {1, 0, 0}));
    EXPECT_TRUE(near(o.transform().up(), {0, 1, 0}));
    o.transform().setEulerAngles({0, 0, -90});
    EXPECT_TRUE(near(o.transform().up(), {1, 0, 0}));  // rolled to the right
}

TEST(Slerp, HalfwayBetweenRolls) {
    const glm::quat a = euler::toQuat({350, 20, 60});
    const glm::quat b = euler::toQuat({350, 20, 0});
    EXPECT_TRUE(near(euler::fromQuat(glm::slerp(a, b, 0.5f)), {350, 20, 30}, 0.05f));
    EXPECT_TRUE(near(euler::fromQuat(glm::slerp(a, b, 1.0f)), {350, 20, 0}, 0.05f));
}

}  // namespace
}  // namespace sky
