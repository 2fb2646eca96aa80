// The driver's "log" command: the lines the game wrote, from an index on.
#include <algorithm>
#include <limits>

#include "platform/drive/DriveCommands.h"
#include "platform/engine/Log.h"

namespace sky::drive {

namespace {

Json cmdLog(DriveSession&, const nlohmann::json& cmd) {
    DriveArgs a(cmd, "log");
    const std::size_t size = Log::get().size();
    const auto since = static_cast<std::size_t>(a.whole("since", 0, std::numeric_limits<long long>::max(), 0));
    Json lines = Json::array();
    const std::vector<LogLine> got = Log::get().since(since);
    std::size_t i = std::max(since, Log::get().oldest());  // lines older than the record holds are gone
    for (const LogLine& l : got) lines.push_back({{"index", i++}, {"text", l.text}, {"error", l.error}});
    // "next" is where the following read should start: past what was read, or the end of the log.
    return {{"lines", lines}, {"next", got.empty() ? size : i}};
}

}  // namespace

SKY_DRIVE_COMMAND("log", cmdLog);

}  // namespace sky::drive
