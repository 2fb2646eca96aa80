#include "platform/render/Shader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/backend/sdl/SdlWindow.h"
#include "platform/engine/Log.h"
#include "platform/render/Shaders.h"
#include "support/OffscreenWindow.h"

namespace sky {

namespace {

// Every shader of the renderer builds on desktop GL 3.3 core and on OpenGL ES 3.0, which is what the web
// and phones offer: the same sources, only the version line differs.
TEST(Shaders, BuildOnDesktopAndEmbeddedGl) {
    for (bool es : {false, true}) {
        std::string error;
        auto window = test::openOffscreenWindow(error, 64, 64, es);
        if (!window) {
            std::printf("[  SKIPPED ] no %s context offscreen: %s\n", es ? "OpenGL ES 3.0" : "OpenGL 3.3",
                        error.c_str());
            continue;
        }
        EXPECT_EQ(Shader::contextIsEs(), es);
        const std::string skyFs = std::string(shaders::kSkyCommon) + shaders::kSkyFragment;
        Log::get().clear();
        Shader sky, restore;
        for (bool keptDepth : {false, true}) {
            Shader mesh;
            EXPECT_TRUE(mesh.build("mesh", shaders::kMeshVertex, shaders::meshFragment(keptDepth)))
                << (es ? "ES " : "") << (keptDepth ? "kept depth " : "") << Log::get().since(0).back().text;
        }
        EXPECT_TRUE(sky.build("sky", shaders::kSkyVertex, skyFs))
            << (es ? "ES " : "") << Log::get().since(0).back().text;
        EXPECT_TRUE(restore.build("restore", shaders::kRestoreVertex, shaders::kRestoreFragment))
            << (es ? "ES " : "") << Log::get().since(0).back().text;
        // A broken stage is refused with its name and the driver's words, and leaves no program.
        Shader bad;
        EXPECT_FALSE(bad.build("broken", shaders::kSkyVertex, "out vec4 c; void main() { c = nothing; }"));
        EXPECT_FALSE(bad.valid());
        EXPECT_NE(Log::get().since(0).back().text.find("broken fragment shader does not compile"), std::string::npos);
    }
}

}  // namespace

}  // namespace sky
