// Feeds arbitrary bytes to every configuration file of the ads and the store pages: the simulated networks'
// settings, the secondary network's credentials, the primary network's identifiers and the store links. The
// input is each of those files in turn, read the way the game reads it at start-up; then the networks start on
// it and run for a few seconds. A file must be read or refused with a message naming it; a crash or a sanitizer
// report is a finding.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "ads/MedaitionSetting.h"
#include "core/StoreLinks.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/NetworkSettings.h"
#include "platform/data/AssetPath.h"
#include "platform/data/ConfigFile.h"
#include "platform/engine/Engine.h"

namespace {

using namespace sky;

/// A problem must name the file it is about.
void mustName(const std::optional<std::string>& problem, const std::string& file) {
    if (problem && problem->find(file) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    static const bool rooted = [] {
        setAssetRoot(fuzz::scratch());
        return true;
    }();
    (void)rooted;
    const std::string_view text = fuzz::asText(data, size);
    for (const char* name :
         {"ads_networks.json", "ads_secondary_network.json", "ads_mediation.json", "store_links.json"})
        fuzz::writeFile(fuzz::scratch() / "config" / name, text);
    const std::filesystem::path file = assetPath("config/ads_mediation.json");

    nlohmann::json j;
    std::optional<std::string> problem = readConfigFile(file, j);
    mustName(problem, displayPath(file));
    if (!problem) {
        std::optional<std::string> mediation, links;
        (void)MedaitionSetting::parse(j, "ads_mediation.json", mediation);
        mustName(mediation, "ads_mediation.json");
        (void)StoreLinks::parse(j, "store_links.json", links);
        mustName(links, "store_links.json");
        ads::NetworkSettings settings;
        mustName(settings.loadJson(j, "ads_networks.json"), "ads_networks.json");
        (void)settings.toJson().dump();
    }
    // The networks read their settings and credentials themselves when they start.
    Engine engine(1);
    engine.service<ads::AdNetworks>();
    for (int frame = 0; frame < 8; ++frame) engine.frame(0.3);
    return 0;
}
