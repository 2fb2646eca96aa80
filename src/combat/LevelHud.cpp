/*
 * Polls the level manager each update and rewrites the badge when the level number changes.
 */
#include "combat/LevelHud.h"

#include "level/LevelManagerScript.h"
#include "platform/data/Describe.h"
#include "platform/ui/Text.h"

namespace sky {

void LevelHud::describe(Describe<LevelHud>& d) {
    d.field("levelText", &LevelHud::levelText).field("prefix", &LevelHud::prefix);
}

void LevelHud::update() {
    const LevelManagerScript* lm = LevelManagerScript::instance.get();
    // While the manager or text is absent, shown_ stays unchanged, so the number is still written
    // once both exist.
    if (!lm || !levelText || lm->levelPrefs == shown_) return;
    shown_ = lm->levelPrefs;
    levelText->text = prefix + std::to_string(shown_);
}

SKY_COMPONENT(LevelHud);

}  // namespace sky
