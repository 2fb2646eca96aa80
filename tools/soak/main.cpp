// A long run for the sanitizer build: the autoplayer plays level after level in one engine, with a trip through
// the main menu between levels, and the process's resident memory is read after a warm-up and at the end.
//   skycut_soak [--levels N] [--warmup N] [--dt SECONDS] [--menu-frames N]
// Prints one line per 50 level ends and a summary; exits 1 when the memory grew by more than kAllowedGrowthKb.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "autoplay/Autoplayer.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/data/SceneManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Ui.h"

namespace {

using namespace sky;

/// More than this growth of resident memory from the warm-up to the end is a leak, kilobytes.
constexpr long kAllowedGrowthKb = 1024;
/// Game seconds a level may take before the soak moves on (a won level takes at most about 150).
constexpr double kLevelLimitSeconds = 180;

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long argument(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const long levels = argument(argc, argv, "--levels", 500);
    const long warmup = argument(argc, argv, "--warmup", 30);
    const long menuFrames = argument(argc, argv, "--menu-frames", 90);
    double dt = 1.0 / 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--dt") == 0) dt = std::strtod(argv[i + 1], nullptr);

    Log::get().setEcho(false);
    Log::get().setCapacity(2000);
    Engine engine(20261223);
    installHeadless(engine);
    engine.installService<Audio>(std::make_unique<Audio>(AudioOptions{false, ""}));
    engine.service<Ui>();
    engine.service<PreferenceStore>();

    long ends = 0, won = 0, lost = 0, unfinished = 0, problems = 0, errors = 0, warmKb = -1;
    std::size_t logSeen = 0;
    for (long i = 0; ends < levels; ++i) {
        const int level = static_cast<int>(i % 30) + 1;
        Autoplayer::Options options;
        options.letsOut = i % 3 != 2;  // one player in three never fights back and loses
        const LevelRun run = playLevel(engine, level, options, kLevelLimitSeconds, dt);
        if (!run.problem.empty()) {
            std::fprintf(stderr, "level %d: %s\n", level, run.problem.c_str());
            for (const LogLine& l : Log::get().since(logSeen))
                if (l.error) std::fprintf(stderr, "  log: %s\n", l.text.c_str());
            if (++problems > 5) return 2;
        }
        if (run.won || run.lost) ++ends;
        won += run.won;
        lost += run.lost;
        unfinished += !run.won && !run.lost;
        // Back to the main menu, as the result screen's Menu button goes, and a moment there.
        if (!engine.service<SceneManager>().open("MainMenu")) return 2;
        for (long f = 0; f < menuFrames; ++f) engine.frame(dt);
        for (const LogLine& l : Log::get().since(logSeen))
            if (l.error && ++errors <= 10) std::fprintf(stderr, "log error: %s\n", l.text.c_str());
        logSeen = Log::get().size();
        if (ends == warmup && warmKb < 0) {
            warmKb = residentKb();
            std::printf("warm-up done after %ld level ends: resident %ld KB\n", ends, warmKb);
        }
        if (ends > 0 && ends % 50 == 0 && (run.won || run.lost))
            std::printf("%ld level ends (%ld won, %ld lost, %ld unfinished): resident %ld KB\n", ends, won, lost,
                        unfinished, residentKb());
        std::fflush(stdout);
    }
    const long endKb = residentKb();
    std::printf(
        "soak: %ld level ends (%ld won, %ld lost), %ld unfinished, %ld log errors; resident %ld KB after "
        "warm-up, %ld KB at the end, growth %ld KB\n",
        ends, won, lost, unfinished, errors, warmKb, endKb, endKb - warmKb);
    return endKb - warmKb > kAllowedGrowthKb ? 1 : 0;
}
