// Feeds the command line reader argument lists cut from the input at NUL bytes. Every list must end in options
// or in an error that names an option; a crash or a sanitizer report is a finding.
#include <cstdlib>

#include "FuzzSupport.h"
#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = sky::fuzz::split(sky::fuzz::asText(data, size), '\0', 64);
    std::vector<const char*> argv{"skycut"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    sky::app::AppOptions options;
    std::string error;
    const bool ok = sky::app::parseCommandLine(static_cast<int>(argv.size() - 1), argv.data(), options, error);
    if (ok == !error.empty()) std::abort();  // an answer is either options or a reason
    if (ok && !options.help) {
        if (options.width <= 0 || options.height <= 0) std::abort();
        if (options.dt < 0 || options.dt > 0.334) std::abort();
        if (options.frames < -1) std::abort();
    }
    return 0;
}
