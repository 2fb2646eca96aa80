// The driver's commands that press and read the interface as a player's finger and eyes would.
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace sky::drive {

namespace {

using nlohmann::json;

Json cmdPress(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "press");
    const std::string path = a.text("path");
    SceneObject* o = s.engine().findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    Button* button = o->getComponent<Button>();
    if (!button) a.fail("\"" + path + "\" has no Button");
    // A pointer down and up at the button's centre, routed as a finger's: whatever would stop a player stops this.
    const PressResult r = s.engine().service<Ui>().pressButton(*button);
    if (!r) a.fail(r.reason);
    return {{"path", path}, {"pressed", true}};
}

Json cmdText(DriveSession& s, const json& cmd) {
    DriveArgs a(cmd, "text");
    const std::string path = a.text("path");
    SceneObject* o = s.engine().findByPath(path);
    if (!o) a.fail("no object at \"" + path + "\"");
    // A button's label usually sits on a child: the object's own Text, else the first one below it.
    const Text* t = o->getComponentInChildren<Text>(true);
    if (!t) a.fail("\"" + path + "\" has no Text on it or below it");
    return {{"text", t->text}, {"path", t->sceneObject().path()}, {"shown", t->isShown()}};
}

}  // namespace

SKY_DRIVE_COMMAND("press", cmdPress);
SKY_DRIVE_COMMAND("text", cmdText);

}  // namespace sky::drive
