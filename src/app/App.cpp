#include "app/App.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/Driver.h"
#include "app/HeadlessDemo.h"

namespace sky::app {

int run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::puts("usage: skycut [--headless]");
            return 0;
        }
        // Scripted play: the driver reads its own options.
        if (a == "--drive") return runDriveMode(argc, argv);
    }
    return runHeadlessDemo();
}

}  // namespace sky::app
