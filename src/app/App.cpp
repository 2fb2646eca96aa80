#include "app/App.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/Driver.h"
#include "app/HeadlessDemo.h"
#include "platform/backend/sdl/UserDataDir.h"
#include "platform/prefs/PreferenceStore.h"

namespace sky::app {

int run(int argc, char** argv) {
    // Scripted play: the driver reads its own options.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--drive") return runDriveMode(argc, argv);
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::puts("usage: skycut [--headless] [--data-dir DIR]");
            return 0;
        }
        if (a == "--data-dir") {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                std::fputs("skycut: --data-dir needs a folder\n", stderr);
                return 2;
            }
            dataDir = argv[++i];
        }
    }
    // Saved progress lives in the per-user data folder unless --data-dir names another one.
    PreferenceStore::useDataDir(dataDir.empty() ? sdl::userDataDir() : std::filesystem::path(dataDir));
    return runHeadlessDemo();
}

}  // namespace sky::app
