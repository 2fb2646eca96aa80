// The driver's "vibrations" command: how often the device vibrated, and in which frames.
#include <algorithm>
#include <limits>

#include "platform/device/Device.h"
#include "platform/drive/DriveCommands.h"
#include "platform/engine/Engine.h"

namespace sky::drive {

namespace {

Json cmdVibrations(DriveSession& s, const nlohmann::json& cmd) {
    DriveArgs a(cmd, "vibrations");
    const auto since = static_cast<std::size_t>(a.whole("since", 0, std::numeric_limits<long long>::max(), 0));
    const Device& device = s.engine().service<Device>();
    const std::size_t total = static_cast<std::size_t>(device.vibrationCount());
    // Number of the oldest vibration still kept. With 10003 counted and 10000 kept it is 3, so
    // vibration i sits at position i - 3.
    const std::size_t first = total - device.vibrationFrames().size();
    Json list = Json::array();
    for (std::size_t i = std::max(since, first); i < total; ++i)
        list.push_back({{"index", i}, {"frame", device.vibrationFrames()[i - first]}});
    // "next" is the "since" for the following call, which then lists only newer vibrations. A
    // "since" beyond the total gives an empty list and comes back unchanged.
    return {{"vibrations", list}, {"count", total}, {"next", std::max(since, total)}};
}

}  // namespace

SKY_DRIVE_COMMAND("vibrations", cmdVibrations);

}  // namespace sky::drive
