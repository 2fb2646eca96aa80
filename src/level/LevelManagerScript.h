#pragma once
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SharedInstance.h"

namespace sky {

template <class T>
class Describe;

/// The controller of a level: watches the fight and ends the level. The player's kite tells it of a
/// loss through LevelFailed(); the rivals read the level number and the level-1 hint.
class LevelManagerScript : public Component {
public:
    /// The shared instance: the one created last.
    static PublishedInstance<LevelManagerScript> instance;

    int levelPrefs = 0;                    ///< the level being played
    Ref<SceneObject> levelFailedDialogue;  ///< shown when the level is lost
    Ref<SceneObject> gameOverScript;       ///< carries the result screen; hidden until the level ends
    float gameOverPanelTime = 0;           ///< real seconds between the loss and the failure panel
    Ref<SceneObject> backgroundSound;      ///< its music plays while it is shown
    Ref<SceneObject> levelFailedSound;     ///< its sound plays when it is shown
    Ref<SceneObject> handPointerImage;     ///< the pointing-hand hint of level 1

    /// The player's kite has lost. It may come on several frames in a row; each call repeats the same
    /// steps and starts another failure routine, which all end the same way.
    void LevelFailed();

    static void describe(Describe<LevelManagerScript>& d);

protected:
    void created() override;

private:
    Routine WaitLevelFailed();
};

}  // namespace sky
