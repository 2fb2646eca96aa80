// Writes the game's sound clips into a folder (normally assets/sounds/).
#include <cstdio>
#include <fstream>
#include <string>

#include "Synth.h"

// Renders all clips in memory first, then encodes and writes them one by one, stopping at the
// first failure; the folder must already exist, since opening a file does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto& s : sky::soundgen::generateAll()) {
        const std::string path = dir + "/" + s.file;
        const auto bytes = sky::encodeWav(s.pcm);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes buffered bytes, so the check below catches late write errors too.
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: could not be written\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.2f s\n", path.c_str(), s.pcm.seconds());
    }
    return 0;
}
