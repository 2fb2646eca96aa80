/*
 * Turns the argument list into AppOptions in one pass, then checks the combinations that depend on
 * more than one option. Each branch validates its own value and stops at the first mistake with a
 * message for the user. The mode is settled after the loop, so the order of the options does not
 * matter for it.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace sky::app {

// The defaults quoted here are set elsewhere: the size in AppOptions, the 1 and 300 frames in
// runGame(). Change them together.
const char* usage() {
    return "usage: skycut [--headless | --offscreen] [--scene NAME] [--frames N] [--screenshot FILE.png]\n"
           "              [--drive] [--data-dir DIR] [--seed N] [--dt SECONDS] [--size WxH] [--fullscreen]\n"
           "  --headless         run the game with no window and no drawing\n"
           "  --offscreen        draw into an invisible window (software GL works), e.g. for screenshots\n"
           "  --scene NAME       start from this scene instead of the first one\n"
           "  --frames N         stop after N frames (offscreen default 1, headless default 300)\n"
           "  --screenshot FILE  write the last frame as a PNG (needs a window or --offscreen)\n"
           "  --drive            answer automation commands on standard input (see docs/automation.md)\n"
           "  --data-dir DIR     keep saved progress in DIR\n"
           "  --seed N           seed of the game's random numbers\n"
           "  --dt SECONDS       fixed frame time (above 0, at most 0.333)\n"
           "  --size WxH         window size, default 1280x720\n"
           "  --fullscreen       start in fullscreen (F11 or Alt+Enter toggles)\n";
}

namespace {

// Accepts "12", and refuses "", "12x" and numbers beyond 64 bits. Signs are refused by hand
// because strtoull takes "-1" and wraps it to a huge value.
bool wholeNumber(const char* v, unsigned long long& out) {
    if (!v || *v == '\0' || *v == '-' || *v == '+') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // spoil a good number.
    errno = 0;
    out = std::strtoull(v, &end, 10);
    return *end == '\0' && errno != ERANGE;
}

}  // namespace

// Options are stored as they are read: a repeated one takes its last value, and on false `o` may
// be partly filled. --help does not end the loop, so a mistake after it is still reported.
bool parseCommandLine(int argc, const char* const* argv, AppOptions& o, std::string& error) {
    bool headless = false, offscreen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i] ? argv[i] : "";
        // Advances `i` past the value, so the loop does not read it as an option. Whatever comes
        // next is taken: "--scene --drive" asks for a scene called "--drive". On null, `error` is
        // already filled.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = std::string(a) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--offscreen") {
            offscreen = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--drive") {
            o.drive = true;
        } else if (a == "--screenshot") {
            const char* v = value();
            if (!v) return false;
            // An empty name would mean "no screenshot" in AppOptions, so it is refused here.
            if (*v == '\0') {
                error = "--screenshot needs a file name";
                return false;
            }
            o.screenshot = v;
        } else if (a == "--frames") {
            const char* v = value();
            if (!v) return false;
            unsigned long long n = 0;
            // Zero is refused as well as anything above 100000000, so the cast to a signed number
            // below cannot overflow.
            if (!wholeNumber(v, n) || n < 1 || n > 100000000ULL) {
                error = std::string("--frames must be a whole number from 1, got \"") + v + "\"";
                return false;
            }
            o.frames = static_cast<long long>(n);
        } else if (a == "--scene") {
            const char* v = value();
            if (!v) return false;
            // An empty name is let through and has the same effect as leaving the option out: the
            // first scene.
            o.scene = v;
        } else if (a == "--data-dir") {
            const char* v = value();
            if (!v) return false;
            // An empty folder would silently select the user's own data folder.
            if (*v == '\0') {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--seed") {
            const char* v = value();
            if (!v) return false;
            unsigned long long n = 0;
            if (!wholeNumber(v, n)) {
                error = std::string("--seed must be a whole number from 0, got \"") + v + "\"";
                return false;
            }
            o.seed = n;
            // Tells a given 12345 from the default, which is the same number.
            o.seedGiven = true;
        } else if (a == "--dt") {
            const char* v = value();
            if (!v) return false;
            char* end = nullptr;
            // Written as !(dt > 0) below so that "nan", which strtod accepts, fails too; "inf"
            // fails the upper limit. The limit is exactly a third, so 0.3333 passes and 0.334 does
            // not.
            const double dt = std::strtod(v, &end);
            // The engine caps a frame at a third of a second; a longer fixed frame would not be what it says.
            if (*v == '\0' || *end != '\0' || !(dt > 0) || dt > 1.0 / 3.0) {
                error = std::string("--dt must be a number of seconds above 0 and at most 0.333, got \"") + v + "\"";
                return false;
            }
            o.dt = dt;
        } else if (a == "--size") {
            const char* v = value();
            if (!v) return false;
            char* end = nullptr;
            // Cleared once for both numbers and checked after the second, so an overflow in either
            // is caught.
            errno = 0;
            const long w = std::strtol(v, &end, 10);
            long h = 0;
            // For "800x600" the first read stops at the x with w = 800, and the second must use up
            // the rest. "800x" fails because no digits follow.
            bool ok = end != v && (*end == 'x' || *end == 'X');
            if (ok) {
                const char* hs = end + 1;
                h = std::strtol(hs, &end, 10);
                ok = end != hs && *end == '\0' && errno != ERANGE;
            }
            if (!ok || w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = std::string("--size must look like 1280x720 (16 to 8192 each way), got \"") + v + "\"";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else {
            error = "unknown option \"" + std::string(a) + "\"";
            return false;
        }
    }
    // Has to wait until all arguments are read, as either option may come first.
    if (headless && offscreen) {
        error = "--headless and --offscreen exclude each other";
        return false;
    }
    o.mode = headless    ? AppOptions::Mode::Headless
             : offscreen ? AppOptions::Mode::Offscreen
                         : AppOptions::Mode::Windowed;
    if (headless && !o.screenshot.empty()) {
        error = "--screenshot needs drawing; use --offscreen instead of --headless";
        return false;
    }
    return true;
}

}  // namespace sky::app
