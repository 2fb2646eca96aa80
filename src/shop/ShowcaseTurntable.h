#pragma once
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace sky {

template <class T>
class Describe;

/// Turns a shop preview slowly about the world's up axis, so the player sees the kite or reel from every side.
class ShowcaseTurntable : public Component {
public:
    float degreesPerSecond = 40;  ///< about world y, degrees per second of game time
    float swayDegrees = 0;        ///< a gentle rock about the local x axis on top of the turn, degrees (0: none)
    float swaySeconds = 3;        ///< seconds of one rock back and forth

    static void describe(Describe<ShowcaseTurntable>& d);

protected:
    void created() override;
    void update() override;

private:
    float turned_ = 0;   ///< degrees turned so far, kept in [0, 360)
    float clock_ = 0;    ///< game seconds since created, for the rock
    glm::vec3 rest_{0};  ///< the local Euler angles the preview was placed with
};

}  // namespace sky
