// Writes saved progress in a loop and reports each write on stdout once the store says it is committed; the
// crash test kills it at random moments and then checks the file.
//
//   prefs_crash_writer DIR     continues after the "Counter" that DIR's store holds
//
// Lines: "ack N" after step N returned, "fail TEXT" (and exit 3) when a write was not saved.

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/engine/Log.h"
#include "platform/prefs/CrashSteps.h"
#include "platform/prefs/PreferenceStore.h"

namespace {

void say(const std::string& line) {
    // Straight to the pipe, unbuffered: a line the test reads is a write that had returned.
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(4);
        done += static_cast<std::size_t>(n);
    }
}

std::string lastError() {
    for (const auto& line : sky::Log::get().since(0))
        if (line.error) return line.text;
    return "no error logged";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: prefs_crash_writer DIR\n", stderr);
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    sky::Log::get().setEcho(false);
    sky::PreferenceStore store;
    if (!store.open(argv[1])) {
        say("fail open: " + lastError());
        return 3;
    }
    const int first = store.getInt("Counter") + 1;
    for (int n = first; n < first + 100000; ++n) {
        sky::test::applyCrashStep(store, n);
        if (!store.saved()) {
            say("fail step " + std::to_string(n) + ": " + lastError());
            return 3;
        }
        say("ack " + std::to_string(n));
    }
    return 0;
}
