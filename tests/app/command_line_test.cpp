/*
 * Checks how command-line words become AppOptions. Both tests go through one small helper, so a
 * case lists just the words a user would type. The first test reads values back out of the filled
 * options; the second expects a false result with the reason in the error text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace sky::app {

namespace {

bool parse(std::vector<const char*> args, AppOptions& o, std::string& error) {
    // By convention argv[0] holds the program's name, so one goes in front. Without it the first
    // real option would sit in that place.
    args.insert(args.begin(), "skycut");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(CommandLine, ReadsEveryOption) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--offscreen", "--screenshot", "shot.png", "--frames", "30", "--scene", "GamePlay", "--data-dir",
                       "/tmp/x", "--seed", "42", "--dt", "0.02", "--drive", "--size", "640x360"},
                      o, error))
        << error;
    EXPECT_EQ(o.mode, AppOptions::Mode::Offscreen);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.scene, "GamePlay");
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_DOUBLE_EQ(o.fixedDt(), 0.02);
    EXPECT_TRUE(o.drive);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 360);

    AppOptions d;
    ASSERT_TRUE(parse({}, d, error));
    EXPECT_EQ(d.mode, AppOptions::Mode::Windowed);
    EXPECT_DOUBLE_EQ(d.fixedDt(), 1.0 / 60.0);
    // The same object is parsed into again: its mode was Windowed a moment ago and must now change
    // to Headless.
    ASSERT_TRUE(parse({"--headless"}, d, error));
    EXPECT_EQ(d.mode, AppOptions::Mode::Headless);
}

TEST(CommandLine, RefusesBadOptionsWithTheReason) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // The rows cover a missing value, a wrong form and a value out of range. The long seed has 23
    // digits, while the largest unsigned 64-bit number has 20.
    const std::vector<Case> cases = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames must be a whole number from 1"},
        {{"--frames", "-5"}, "--frames must be a whole number from 1"},
        {{"--frames", "12abc"}, "--frames must be a whole number from 1"},
        {{"--seed", "-1"}, "--seed must be a whole number"},
        {{"--seed", "99999999999999999999999"}, "--seed must be a whole number"},
        {{"--dt", "0"}, "--dt must be a number of seconds above 0"},
        {{"--dt", "1"}, "at most 0.333"},
        {{"--dt", "nan"}, "--dt must be"},
        {{"--size", "1280"}, "--size must look like 1280x720"},
        {{"--size", "0x0"}, "--size must look like"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--headless", "--offscreen"}, "exclude each other"},
        {{"--headless", "--screenshot", "a.png"}, "use --offscreen"},
        {{"--fly"}, "unknown option \"--fly\""},
    };
    for (const Case& c : cases) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        // A substring is enough, so wording around the quoted part may change without breaking the
        // case.
        EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
    }
}

}  // namespace

}  // namespace sky::app
