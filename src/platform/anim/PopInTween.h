#pragma once
#include <glm/glm.hpp>

#include "platform/data/Describe.h"
#include "platform/engine/Component.h"

namespace sky {

/// The pop-in of a dialog box: its object grows from nothing to its own scale with a small overshoot,
/// in real time so that it plays while the game is held still. It plays each time the object is shown
/// and again from its beginning whenever it is restarted.
class PopInTween : public Component {
public:
    float duration = 0.3f;    ///< real seconds from nothing to full size
    float overshoot = 1.2f;   ///< how far past full size it swings (0: none; 1.70158 is the classic back ease)
    bool playOnShown = true;  ///< starts from the beginning every time the object is shown

    /// Starts over from scale 0, whatever it was doing.
    void Restart();
    /// Jumps to the end: full size, no longer playing.
    void Complete();
    bool isPlaying() const { return playing_; }
    /// Real seconds since the last start.
    float elapsed() const { return elapsed_; }
    /// The scale it grows to: the object's own scale when the tween first met it.
    glm::vec3 targetScale() const { return target_; }

    /// Size factor at a fraction t of the way (0..1): 0 at the start, 1 at the end, a little above 1 just before.
    float easeAt(float t) const;

    static void describe(Describe<PopInTween>& d);

protected:
    void created() override;
    void shown() override;
    void update() override;

private:
    void captureTarget();
    void applyScale();

    glm::vec3 target_{1};
    bool haveTarget_ = false;
    bool playing_ = false;
    float elapsed_ = 0;
};

}  // namespace sky
