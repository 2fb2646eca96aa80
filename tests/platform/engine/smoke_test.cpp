/*
 * Checks that a single step brings the frame count to 1.
 */
#include "support/EngineFixture.h"
using sky::test::EngineTest;
TEST_F(EngineTest, Smoke) { step(); EXPECT_EQ(engine().time().frameCount, 1u); }
