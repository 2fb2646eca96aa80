// The driver's "sounds" command: what started playing since an index, from which source and how loud.
#include <algorithm>
#include <limits>

#include "platform/audio/Audio.h"
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"

namespace sky::drive {

namespace {

Json cmdSounds(DriveSession& s, const nlohmann::json& cmd) {
    DriveArgs a(cmd, "sounds");
    const auto since = static_cast<std::size_t>(a.whole("since", 0, std::numeric_limits<long long>::max(), 0));
    const Audio& audio = s.engine().service<Audio>();
    const std::vector<PlayedSound>& played = audio.played();
    Json sounds = Json::array();
    // Sounds older than the record holds are gone; reading starts at the oldest one kept.
    for (std::size_t i = std::max(since, audio.firstPlayedIndex()); i < audio.playedTotal(); ++i) {
        const PlayedSound& p = played[i - audio.firstPlayedIndex()];
        sounds.push_back({{"index", i},
                          {"clip", p.clip},
                          {"source", p.source},
                          {"volume", p.volume},
                          {"globalVolume", p.globalVolume},
                          {"oneShot", p.oneShot},
                          {"loop", p.loop},
                          {"frame", p.frame}});
    }
    return {{"sounds", sounds}, {"next", std::max(since, audio.playedTotal())}};
}

}  // namespace

SKY_DRIVE_COMMAND("sounds", cmdSounds);

}  // namespace sky::drive
