#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace sky {

class Engine;

/// The game's two pages in the app store, read once from assets/config/store_links.json: the game's own
/// page (rating) and the publisher's page (more apps). Both the main menu and the result screen open them.
class StoreLinks {
public:
    struct Values {
        std::string gamePage;       ///< the game's details page in the store, a full https link
        std::string publisherPage;  ///< the publisher's page in the store, a full https link
    };

    /// The links from the configuration file; a link that is missing or not a full https link is left empty,
    /// with one log line naming the file and the key.
    static const Values& values();
    /// Reads links from JSON already parsed; `source` names it in messages. A bad link is left empty and the
    /// first problem is reported through `problem`.
    static Values parse(const nlohmann::json& j, const std::string& source, std::optional<std::string>& problem);

    /// Opens the game's own store page through the device's link service; an empty link is logged and nothing opens.
    static bool openGamePage(Engine& engine);
    /// Opens the publisher's store page the same way.
    static bool openPublisherPage(Engine& engine);
};

}  // namespace sky
