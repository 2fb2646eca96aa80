/*
 * Reads, changes and writes out the tunable values of the two simulated ad networks, with JSON as
 * the common form. A file goes through loadFile into loadJson and a single run-time value through
 * set; settings of one kind of ad end in readKind on both ways, which checks a value before
 * storing it. A bad value is thrown as BadValue with its JSON path and comes back to the caller as
 * a message. Changes are made on a copy that replaces *this only once the whole input has been
 * accepted.
 */
#include "platform/ads/NetworkSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ads/AdTypes.h"
#include "platform/data/AssetPath.h"
#include "platform/data/ConfigFile.h"
#include "platform/data/ReadContext.h"

namespace sky::ads {

using nlohmann::json;

namespace {

// Thrown by the readers below and caught in loadJson and set, so it does not reach their callers.
// The path counts from the JSON root and is empty for the root itself.
struct BadValue {
    std::string path;
    std::string what;
};

// Used for the "got" half of messages. A string is shown with its value as well, which helps to
// tell a quoted number from a real one.
std::string typeName(const json& v) {
    if (v.is_number()) return "a number";
    if (v.is_boolean()) return "a bool";
    if (v.is_string()) return "a text " + ReadContext::show(v);
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    return "null";
}

double number(const json& v, const std::string& path, double lo, double hi) {
    if (!v.is_number()) throw BadValue{path, "expected a number, got " + typeName(v)};
    const double d = v.get<double>();
    // Both bounds are allowed. The condition is written as a negated whole so that NaN, which
    // fails every comparison, is refused too.
    if (!(d >= lo && d <= hi))
        throw BadValue{path, "expected a number from " + amountText(lo) + " to " + amountText(hi) + ", got " +
                                 ReadContext::show(v)};
    return d;
}

bool boolean(const json& v, const std::string& path) {
    if (!v.is_boolean()) throw BadValue{path, "expected true or false, got " + typeName(v)};
    return v.get<bool>();
}

std::string text(const json& v, const std::string& path) {
    if (!v.is_string()) throw BadValue{path, "expected a text, got " + typeName(v)};
    return v.get<std::string>();
}

std::vector<std::string> texts(const json& v, const std::string& path) {
    // An empty list is refused along with other types, so a list read from JSON leaves at least
    // one failure message to draw from.
    if (!v.is_array() || v.empty()) throw BadValue{path, "expected a list of one or more texts, got " + typeName(v)};
    std::vector<std::string> out;
    // The index joins the path, so a number in second place is reported at
    // /primary/banner/failureMessages/1.
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(text(v[i], path + "/" + std::to_string(i)));
    return out;
}

// One day, 86400 seconds: the upper limit for the delays and the video length read from JSON.
constexpr double kLongest = 24 * 3600.0;

// Overwrites only the fields named in the object; the others keep their values. Fields before a
// bad one are already stored when BadValue is thrown, so callers must pass settings they can throw
// away.
void readKind(AdKindSettings& k, const json& j, const std::string& path) {
    if (!j.is_object()) throw BadValue{path, "expected an object, got " + typeName(j)};
    // The json type keeps object keys sorted, not in file order. "preset" therefore comes after
    // "fillRate", "loadDelay" and "neverAnswer": an object with loadDelay 3 and preset "slow" ends
    // with a loadDelay of 8.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string p = path + "/" + key;
        const json& v = it.value();
        if (key == "preset") {
            if (!k.applyPreset(text(v, p)))
                throw BadValue{p, "expected one of \"instant\", \"normal\", \"slow\", \"fail\", \"never\", got " +
                                      ReadContext::show(v)};
        } else if (key == "fillRate") {
            k.fillRate = static_cast<float>(number(v, p, 0, 1));
        } else if (key == "loadDelay") {
            k.loadDelay = number(v, p, 0, kLongest);
        } else if (key == "neverAnswer") {
            k.neverAnswer = boolean(v, p);
        } else if (key == "failureMessages") {
            k.failureMessages = texts(v, p);
        } else if (key == "closeButtonDelay") {
            k.closeButtonDelay = number(v, p, 0, kLongest);
        } else if (key == "videoLength") {
            k.videoLength = number(v, p, 0, kLongest);
        } else if (key == "showFailureRate") {
            k.showFailureRate = static_cast<float>(number(v, p, 0, 1));
        } else if (key == "showFailureMessage") {
            k.showFailureMessage = text(v, p);
        } else if (key == "rewardType") {
            k.rewardType = text(v, p);
        } else if (key == "rewardAmount") {
            k.rewardAmount = number(v, p, -1e15, 1e15);
        } else {
            throw BadValue{p,
                           "unknown setting (known: preset, fillRate, loadDelay, neverAnswer, failureMessages, "
                           "closeButtonDelay, videoLength, showFailureRate, showFailureMessage, rewardType, "
                           "rewardAmount)"};
        }
    }
}

// Writes the same keys that readKind accepts, apart from "preset", which is not stored, so the
// result can be loaded again. A new field needs an entry here, a branch in readKind and a place in
// its list of known settings.
json kindJson(const AdKindSettings& k) {
    return {{"fillRate", k.fillRate},
            {"loadDelay", k.loadDelay},
            {"neverAnswer", k.neverAnswer},
            {"failureMessages", k.failureMessages},
            {"closeButtonDelay", k.closeButtonDelay},
            {"videoLength", k.videoLength},
            {"showFailureRate", k.showFailureRate},
            {"showFailureMessage", k.showFailureMessage},
            {"rewardType", k.rewardType},
            {"rewardAmount", k.rewardAmount}};
}

}  // namespace

bool AdKindSettings::applyPreset(std::string_view preset) {
    if (preset == "instant") {
        fillRate = 1, loadDelay = 0, neverAnswer = false;
    } else if (preset == "normal") {
        fillRate = 1, loadDelay = 1, neverAnswer = false;
    } else if (preset == "slow") {
        fillRate = 1, loadDelay = 8, neverAnswer = false;
    } else if (preset == "fail") {
        // The delay is left alone, so a failure still takes as long as the loadDelay set before.
        // "never" likewise keeps both fill rate and delay, and the other presets clear neverAnswer
        // to get out of it.
        fillRate = 0, neverAnswer = false;
    } else if (preset == "never") {
        neverAnswer = true;
    } else {
        return false;
    }
    return true;
}

const std::vector<std::string>& NetworkSettings::kindNames() {
    // Each name here must also be known to kind(), because set() dereferences the result for "all"
    // without a null check.
    static const std::vector<std::string> names{
        "banner", "rectangle", "interstitial", "rewarded", "native", "secondary.interstitial", "secondary.rewarded"};
    return names;
}

// The pointer leads into this object, so it must not outlive it. Calling it on a copy gives the
// copy's settings, which loadJson and set rely on.
AdKindSettings* NetworkSettings::kind(std::string_view name) {
    if (name == "banner") return &banner;
    if (name == "rectangle") return &rectangle;
    if (name == "interstitial") return &interstitial;
    if (name == "rewarded") return &rewarded;
    if (name == "native") return &native;
    if (name == "secondary.interstitial") return &secondaryInterstitial;
    if (name == "secondary.rewarded") return &secondaryRewarded;
    return nullptr;
}

std::optional<std::string> NetworkSettings::loadFile(const std::string& path) {
    json j;
    // A problem with reading the file is returned as it stands; only problems with the values get
    // the path put in front by loadJson.
    if (auto problem = readConfigFile(path, j)) return problem;
    return loadJson(j, displayPath(path));
}

std::optional<std::string> NetworkSettings::loadJson(const json& j, const std::string& source) {
    NetworkSettings next = *this;  // all or nothing
    try {
        if (!j.is_object()) throw BadValue{"", "expected an object, got " + typeName(j)};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            if (key == "primary" || key == "secondary") {
                if (!v.is_object()) throw BadValue{"/" + key, "expected an object, got " + typeName(v)};
                for (auto k = v.begin(); k != v.end(); ++k) {
                    const std::string p = "/" + key + "/" + k.key();
                    // Keys that belong to the secondary network as a whole are tried first; what
                    // remains must be the name of a kind of ad.
                    if (key == "secondary" && k.key() == "startDelay") {
                        next.secondaryStartDelay = number(k.value(), p, 0, kLongest);
                    } else if (key == "secondary" && k.key() == "neverStarts") {
                        next.secondaryNeverStarts = boolean(k.value(), p);
                    } else if (key == "secondary" && k.key() == "clickError") {
                        next.secondaryClickError = text(k.value(), p);
                    } else if (key == "secondary" && k.key() == "confirmClicks") {
                        next.secondaryConfirmClicks = boolean(k.value(), p);
                    } else {
                        // Kinds of the secondary network carry a prefix in kind(): "rewarded"
                        // under "secondary" is looked up as "secondary.rewarded", under "primary"
                        // as plain "rewarded".
                        const std::string name = key == "secondary" ? "secondary." + k.key() : k.key();
                        AdKindSettings* kind = next.kind(name);
                        if (!kind) throw BadValue{p, "unknown kind of ad"};
                        readKind(*kind, k.value(), p);
                    }
                }
            } else if (key == "seed") {
                // The limit is the largest 32-bit unsigned value, checked before the cast because
                // converting a double out of range is undefined. A fraction is cut off: 7.9
                // becomes 7.
                next.seed = static_cast<unsigned>(number(v, "/seed", 0, 4294967295.0));
            } else {
                throw BadValue{"/" + key, "unknown entry (known: primary, secondary, seed)"};
            }
        }
    } catch (const BadValue& e) {
        return source + ": " + (e.path.empty() ? "/" : e.path) + ": " + e.what;
    }
    *this = std::move(next);
    return std::nullopt;
}

// Has the layout loadJson reads, so a saved result restores the settings; keep the keys of the two
// in step.
json NetworkSettings::toJson() const {
    return {{"primary",
             {{"banner", kindJson(banner)},
              {"rectangle", kindJson(rectangle)},
              {"interstitial", kindJson(interstitial)},
              {"rewarded", kindJson(rewarded)},
              {"native", kindJson(native)}}},
            {"secondary",
             {{"startDelay", secondaryStartDelay},
              {"neverStarts", secondaryNeverStarts},
              {"clickError", secondaryClickError},
              {"confirmClicks", secondaryConfirmClicks},
              {"interstitial", kindJson(secondaryInterstitial)},
              {"rewarded", kindJson(secondaryRewarded)}}},
            {"seed", seed}};
}

std::optional<std::string> NetworkSettings::set(std::string_view kindName, std::string_view field,
                                                std::string_view value) {
    // With exceptions turned off, text that is not JSON comes back as a discarded value. A text
    // that happens to be valid JSON needs its own quotes: rewardType given as 10 is a number and
    // is refused, "10" in quotes is accepted.
    json v = json::parse(value, nullptr, false);
    if (v.is_discarded()) v = std::string(value);  // a bare word is a text
    json one = {{std::string(field), v}};
    std::vector<std::string> kinds;
    if (kindName == "all") {
        kinds = kindNames();
    } else if (kind(kindName)) {
        kinds.push_back(std::string(kindName));
    } else if (kindName == "secondary") {
        // Network-wide fields such as startDelay are wrapped as {"secondary": {"startDelay": 2}}
        // and take the same route as a file, with the same checks.
        json j = {{"secondary", one}};
        return loadJson(j, "ads setting");
    } else {
        return "unknown kind of ad \"" + std::string(kindName) +
               "\" (known: banner, rectangle, interstitial, rewarded, native, secondary.interstitial, "
               "secondary.rewarded, secondary, all)";
    }
    // With "all", one object is read into seven kinds in turn; working on a copy means a refused
    // value leaves none of them changed.
    NetworkSettings next = *this;
    for (const std::string& k : kinds) {
        try {
            readKind(*next.kind(k), one, "/" + k);
        } catch (const BadValue& e) {
            return "ads setting: " + e.path + ": " + e.what;
        }
    }
    *this = std::move(next);
    return std::nullopt;
}

}  // namespace sky::ads
