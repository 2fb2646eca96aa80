/*
 * Rewrites the label from the saved earnings at each refresh, so no amount is held here that could
 * go stale.
 */
#include "menus/CashLabel.h"

#include "core/SaveKeys.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace sky {

void CashLabel::describe(Describe<CashLabel>& d) {
    d.field("suffix", &CashLabel::suffix);
}

void CashLabel::refresh() {
    // An object without a Text is skipped without a log line.
    if (Text* text = getComponent<Text>())
        text->text = std::to_string(engine().service<PreferenceStore>().getInt(SaveKeys::kTotalEarning)) + suffix;
}

SKY_COMPONENT(CashLabel);

}  // namespace sky
