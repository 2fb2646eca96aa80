#pragma once
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/SharedInstance.h"

namespace sky {

template <class T>
class Describe;
class AudioClip;

/// The sound-effect service of a scene: five short clips played once each on request, overlapping
/// whatever already plays, on the audio source of its own object at that source's volume.
class AudioScript : public Component {
public:
    std::shared_ptr<AudioClip> clickSound;         ///< an ordinary button click
    std::shared_ptr<AudioClip> SettingsClick;      ///< the kite shop's browsing arrows
    std::shared_ptr<AudioClip> levelCompleteClip;  ///< level complete
    std::shared_ptr<AudioClip> LevelFailedClip;    ///< level failed
    std::shared_ptr<AudioClip> kiteCutSound;       ///< a rival kite's string is cut

    /// The shared instance: the one created last wins.
    static PublishedInstance<AudioScript> instance;

    void PlayClickSound();
    void PlaySettingsClickSound();
    void PlayLevelCompleteSound();
    void playLevelFailedSound();
    void PlayKiteCutSound();

    static void describe(Describe<AudioScript>& d);

protected:
    void created() override;

private:
    void playOnce(const std::shared_ptr<AudioClip>& clip);
};

}  // namespace sky
