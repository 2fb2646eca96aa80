#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace sky {

template <class T>
class Describe;
class KiteAiScript;

/// Sits on a rival kite's body. Once the rival is entangled with the player's string, the body turns
/// see-through: the player's kite flies just beyond the rival it caught, on the same line of sight, and
/// would otherwise be hidden behind it for the whole fight.
class SeeThroughWhileCaught : public Component {
public:
    /// How much of the body still shows while it is caught, 0 (gone) to 1 (solid).
    float alpha = 0.45f;

    /// The body has turned see-through.
    bool seeThrough() const { return faded_; }

    static void describe(Describe<SeeThroughWhileCaught>& d);

protected:
    void firstRun() override;
    void update() override;

private:
    Ref<KiteAiScript> rival_;  ///< the rival this body belongs to, found once
    bool faded_ = false;       ///< an entanglement lasts until the rival goes, so the fade is done once
};

}  // namespace sky
