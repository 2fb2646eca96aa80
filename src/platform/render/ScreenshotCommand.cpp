// The driver's "screenshot" command: the scene as it stands, drawn and written as a PNG.
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/Display.h"
#include "platform/render/Renderer.h"

namespace sky::drive {

namespace {

using nlohmann::json;

Json cmdScreenshot(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "screenshot");
    const std::string file = a.text("file");
    const std::string ext = file.size() >= 4 ? file.substr(file.size() - 4) : "";
    if (!sameLetters(ext, ".png")) a.fail("\"file\" must name a .png file, got \"" + file + "\"");
    Engine& engine = s.engine();
    const Display* display = engine.findService<Display>();
    Renderer* renderer = engine.findService<Renderer>();
    if (!s.canScreenshot() || !display || !display->hasGl || !renderer)
        a.fail("only an --offscreen run draws frames to take a picture of");
    // Draw the scene as it stands now (time does not move), then read it back.
    engine.render();
    const std::size_t before = Log::get().size();
    if (!renderer->captureFrame(*display).writePng(file)) {
        std::string why = "cannot write \"" + file + "\"";
        for (const LogLine& l : Log::get().since(before))
            if (l.error) why = l.text;
        a.fail(why);
    }
    return {{"file", file}, {"width", display->width}, {"height", display->height}};
}

}  // namespace

SKY_DRIVE_COMMAND("screenshot", cmdScreenshot);

}  // namespace sky::drive
