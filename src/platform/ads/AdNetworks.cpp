/*
 * Simulates two ad networks inside the engine: the outcome of a request is decided at once from
 * the settings, its answer waits in pending_, and deliverEvents brings it to the game. beginFrame
 * keeps the screen size, overlays and key hold up to date. One slot, full_, holds the full-screen
 * ad of either network; code that fills or empties it calls syncOverlays and then pauses or
 * resumes the game. Game handlers may call back into this code, so state is looked at again after
 * an event is raised.
 */
#include "platform/ads/AdNetworks.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/data/AssetPath.h"
#include "platform/data/ConfigFile.h"
#include "platform/device/Device.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Display.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Ui.h"

namespace sky::ads {

namespace {

// An answer given this delay stays in pending_ for good, since infinity never compares as due.
constexpr double kNever = std::numeric_limits<double>::infinity();

bool digits(std::string_view s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool lowerHex(std::string_view s, std::size_t n) {
    return s.size() == n &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

constexpr std::string_view kPrefix = "sim-app-pub-";

/// prefix, 16 digits, separator, 10 digits
bool primaryIdForm(std::string_view id, char separator) {
    if (id.substr(0, kPrefix.size()) != kPrefix) return false;
    id.remove_prefix(kPrefix.size());
    // 27 is 16 digits, one separator and 10 digits. The size is tested first, so id[16] and the
    // later substr stay in range.
    return id.size() == 27 && digits(id.substr(0, 16), 16) && id[16] == separator && digits(id.substr(17), 10);
}

/// A square picture for a test creative: a diagonal two-colour field with a white kite-like diamond.
std::shared_ptr<const Bitmap> makePicture(int size, std::uint32_t a, std::uint32_t b) {
    auto img = std::make_shared<Bitmap>(size, size);
    const float half = size / 2.0f;
    // The diamond's measure is a column's part plus a row's part: each part is worked out once, not per pixel.
    std::vector<float> across(static_cast<std::size_t>(size));
    std::vector<float> down(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        // Distances are taken from pixel centres, hence the 0.5. At size 128 half is 64 and the
        // divisors are 32 and 51.2, so the diamond, where the two parts add up to less than 1,
        // reaches 32 pixels to each side and about 51 up and down.
        across[static_cast<std::size_t>(i)] = std::abs(i + 0.5f - half) / (half * 0.5f);
        down[static_cast<std::size_t>(i)] = std::abs(i + 0.5f - half) / (half * 0.8f);
    }
    // Colours are packed as 0xRRGGBB: 0x2e8b57 gives red 46, green 139 and blue 87, with alpha
    // fixed at 255.
    const auto colour = [](std::uint32_t c) { return glm::u8vec4{(c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, 255}; };
    const glm::u8vec4 white{255, 255, 255, 255};
    const glm::u8vec4 first = colour(a);
    const glm::u8vec4 second = colour(b);
    // The pointer moves four bytes a pixel in step with x and y, so it relies on rows lying back
    // to back without padding.
    std::uint8_t* px = img->pixels().data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x, px += 4) {
            const float d = across[static_cast<std::size_t>(x)] + down[static_cast<std::size_t>(y)];
            const glm::u8vec4 c = d < 1.0f ? white : (x + y < size ? first : second);
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            px[3] = c.a;
        }
    return img;
}

struct NativeCreative {
    const char* headline;
    const char* advertiser;
    const char* store;
    const char* body;
    std::uint32_t a, b;
};
// Served in turn by load, starting over after the last. The count comes from std::size, so an
// entry can be added without touching load.
constexpr NativeCreative kNativeCreatives[] = {
    {"Test Ad: Garden Blocks", "Test Advertiser", "Test Store",
     "This is a test ad. Stack the blocks and grow a garden.", 0x2e8b57, 0x98fb98},
    {"Test Ad: Harbour Run", "Sample Studio", "Test Store", "This is a test ad. Race boats around the bay.", 0x1e5aa8,
     0x87cefa},
    {"Test Ad: Chai Corner", "Demo Cafe", "Free", "This is a test ad. Brew the perfect cup.", 0xa0522d, 0xf4a460},
};

}  // namespace

// The names are also stored in the request records, where requestCount matches them as text, so
// changing one changes what callers must ask for.
std::string_view kindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Rectangle:
            return "rectangle";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Native:
            return "native";
    }
    return "banner";
}

std::string_view positionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return "Top";
        case AdPosition::Bottom:
            return "Bottom";
        case AdPosition::TopLeft:
            return "TopLeft";
        case AdPosition::TopRight:
            return "TopRight";
        case AdPosition::BottomLeft:
            return "BottomLeft";
        case AdPosition::BottomRight:
            return "BottomRight";
        case AdPosition::Center:
            return "Center";
    }
    return "Top";
}

std::string amountText(double amount) {
    char buf[64];
#if defined(__cpp_lib_to_chars)
    auto r = std::to_chars(buf, buf + sizeof buf, amount);
    return std::string(buf, r.ptr);
#else
    // The browser build's C++ library cannot write floating-point numbers with to_chars: the shortest text
    // that reads back the same, whole amounts without a fraction, as to_chars gives them.
    if (std::isfinite(amount) && amount == std::trunc(amount) && std::fabs(amount) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", amount);
        return buf;
    }
    // Adds a digit until the text reads back as the same number: 0.26 gives 0.3 with one digit,
    // which differs, and 0.26 with two, which ends the loop. Seventeen digits are enough for any
    // finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, amount);
        if (std::strtod(buf, nullptr) == amount) break;
    }
    return buf;
#endif
}

// ---------------------------------------------------------------- the service

AdNetworks::AdNetworks() : engine_(&Engine::current()) {
    const std::string settingsPath = assetPath("config/ads_networks.json").string();
    if (std::filesystem::exists(settingsPath))
        if (auto err = settings_.loadFile(settingsPath)) logError("Simulated ad networks keep their defaults: " + *err);
    // Seeded after the file is loaded, so that a seed given there takes effect and the same
    // requests meet the same rolls in each run.
    random_.seed(settings_.seed);

    // The secondary network starts itself at launch with the account's credentials.
    const std::filesystem::path credentialsFile = assetPath("config/ads_secondary_network.json");
    const std::string credentialsPath = displayPath(credentialsFile);
    // The first failed check fills problem and ends the chain. The order matters: each get call
    // relies on the contains and is_string tests before it.
    std::string problem;
    nlohmann::json j;
    if (auto unreadable = readConfigFile(credentialsFile, j)) {
        problem = *unreadable;
    } else if (!j.is_object()) {
        problem = credentialsPath + ": expected a JSON object";
    } else if (!j.contains("appId") || !j["appId"].is_string() || !lowerHex(j["appId"].get<std::string>(), 24)) {
        problem = credentialsPath + ": /appId: expected 24 lower-case hexadecimal digits";
    } else if (!j.contains("appSignature") || !j["appSignature"].is_string() ||
               !lowerHex(j["appSignature"].get<std::string>(), 40)) {
        problem = credentialsPath + ": /appSignature: expected 40 lower-case hexadecimal digits";
    }
    if (!problem.empty()) logError("The secondary ad network cannot start: " + problem);
    const bool ok = problem.empty();
    // Bad credentials are answered too, after the same delay, with false. The setting and the
    // answered flag are tested again on delivery because either may have changed during the wait.
    if (!settings_.secondaryNeverStarts)
        answerAfter(settings_.secondaryStartDelay, [this, ok] {
            if (!settings_.secondaryNeverStarts && !secondaryStartAnswered_) finishSecondaryStart(ok);
        });
}

AdNetworks::~AdNetworks() {
    // The interface may outlive this service: its overlays must not call back into it.
    if (ui_ && engine_->findService<Ui>() == ui_) {
        // Reached only while the interface that holds the overlays is still the engine's own;
        // otherwise ui_ is compared but never followed, as its object may be gone.
        for (int id : {fullOverlay_, bannerOverlay_, rectangleOverlay_}) ui_->removeOverlay(id);
        ui_->removeTapObserver(tapObserver_);
    }
    // Events still queued hold ad objects; they go without being raised.
    std::lock_guard lock(queueMutex_);
    queue_.clear();
}

// Affects later requests only: load and secondaryCache fix the outcome and the delay at the moment
// they are called.
std::optional<std::string> AdNetworks::set(std::string_view kind, std::string_view field, std::string_view value) {
    return settings_.set(kind, field, value);
}

// The observer runs after the record is stored, so a requestCount made from inside it already
// includes the new request.
void AdNetworks::record(Request request) {
    requests_.push_back(std::move(request));
    if (requestObserver) requestObserver(requests_.back());
}

// Real time rather than game time, because pauseGame stops the game while loading delays, video
// lengths and close buttons must run on.
double AdNetworks::now() const {
    return engine_->time().realTime;
}

// Queues an event for deliverEvents instead of raising it on the spot, so handlers run outside the
// call that caused it. The lock covers the event queue alone.
void AdNetworks::post(std::function<void()> event) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(event));
}

std::size_t AdNetworks::queuedEvents() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

// Holds an answer until its time. The running number breaks ties, so answers due at the same
// moment keep the order in which they were asked for.
void AdNetworks::answerAfter(double delay, std::function<void()> answer) {
    pending_.push_back({now() + delay, pendingOrder_++, std::move(answer)});
}

// Rates at or beyond either end need no draw, so the seeded sequence advances only for those
// between: at 0.25, a draw of 0.1 fills and one of 0.6 does not.
bool AdNetworks::rollFill(const AdKindSettings& k) {
    if (k.fillRate >= 1) return true;
    if (k.fillRate <= 0) return false;
    return random_.value() < k.fillRate;
}

// Goes round the configured messages: with three, turns 0, 1, 2 and 3 give the first, second,
// third and first again. The caller keeps the turn, and an empty list leaves it unchanged.
std::string AdNetworks::nextFailure(const AdKindSettings& k, std::size_t& turn) {
    if (k.failureMessages.empty()) return "No fill";
    return k.failureMessages[turn++ % k.failureMessages.size()];
}

AdKindSettings& AdNetworks::settingsFor(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return settings_.banner;
        case AdKind::Rectangle:
            return settings_.rectangle;
        case AdKind::Interstitial:
            return settings_.interstitial;
        case AdKind::Rewarded:
            return settings_.rewarded;
        case AdKind::Native:
            return settings_.native;
    }
    return settings_.banner;
}

// The size is set before syncOverlays, whose rectangles depend on it. The interface is attached
// once, in the first frame that finds it.
void AdNetworks::beginFrame(Engine& engine) {
    if (const Display* d = engine.findService<Display>()) setScreenSize(d->width, d->height);
    if (Ui* ui = engine.findService<Ui>()) {
        if (!ui_) attachUi(*ui);
    } else if (Input* input = engine.findService<Input>(); input && !pointer_) {
        // Without an interface, presses come straight from the input; the test on pointer_ keeps
        // this to a single handler.
        pointer_ = std::make_unique<AdPointerHandler>(*this);
        input->addPointerHandler(pointer_.get(), AdPointerHandler::kPriority);
    }
    syncOverlays();
    holdKeys(engine, full_.has_value());
}

// Adds one overlay that draws the ads and takes presses for the full-screen one, two that only
// take presses for banners, and an observer for taps on native ads. The ids are kept for
// syncOverlays and for the destructor.
void AdNetworks::attachUi(Ui& ui) {
    ui_ = &ui;
    pointer_.reset();  // the interface routes presses from now on
    tapObserver_ = ui.addTapObserver([this](SceneObject& hit, glm::vec2 p) { countNativeClick(hit, p); });
    Overlay full;
    full.name = "ad";
    full.phase = RenderPhase::Overlay;
    full.order = 1000;
    full.draw = [this](Painter& p, glm::vec2 screen) {
        const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
        for (const OverlayItem& item : layoutAds(*this, w, h)) {
            // The layout measures y from the top and the painter from the bottom: on a screen 720
            // high, a box at y 10 and 50 high starts at 720 - 10 - 50 = 660.
            const Rect r{item.rect.x, h - item.rect.y - item.rect.h, item.rect.w, item.rect.h};  // from the bottom
            switch (item.kind) {
                case OverlayItem::Kind::Box:
                    p.fillRect(r, item.color);
                    break;
                case OverlayItem::Kind::Image:
                    if (item.image) p.image(r, *item.image, item.color);
                    break;
                case OverlayItem::Kind::Text: {
                    TextLook look;
                    look.size = item.textSize;
                    look.color = item.color;
                    look.style = FontStyle::Bold;
                    p.text(item.text, r, look);
                    break;
                }
            }
        }
    };
    full.onPress = [this](glm::vec2 at) {
        // The press is measured from the bottom and the button from the top, so y is turned over
        // before the test. A press outside the button counts as a click on the ad.
        const PixelRect close = closeButtonRect(screenW_, screenH_);
        if (close.contains(at.x, screenH_ - at.y))
            closeFullScreenAd();  // refused until the button shows
        else
            clickFullScreenAd();
    };
    fullOverlay_ = ui.addOverlay(std::move(full));
    for (AdKind kind : {AdKind::Banner, AdKind::Rectangle}) {
        Overlay o;
        o.name = kind == AdKind::Banner ? "banner" : "medium rectangle";
        // One less than the full-screen overlay's 1000. These two get no draw function, as that
        // overlay paints whatever layoutAds returns.
        o.order = 999;
        o.onPress = [this, kind](glm::vec2) { clickBanner(kind); };
        (kind == AdKind::Banner ? bannerOverlay_ : rectangleOverlay_) = ui.addOverlay(std::move(o));
    }
    // Sets the press areas at once, since an ad may have been up before the interface was found.
    syncOverlays();
}

// Matches names and press areas to the ads on show. Changes to full_ are followed by a direct
// call; a banner's change is picked up by the next beginFrame at the latest.
void AdNetworks::syncOverlays() {
    if (!ui_) return;
    if (Overlay* o = ui_->overlay(fullOverlay_)) {
        o->name = full_ ? (full_->rewarded ? "rewarded video" : "interstitial") : "ad";
        o->takesInput = full_ ? std::optional<Rect>(Rect{0, 0, float(screenW_), float(screenH_)}) : std::nullopt;
    }
    for (AdKind kind : {AdKind::Banner, AdKind::Rectangle}) {
        Overlay* o = ui_->overlay(kind == AdKind::Banner ? bannerOverlay_ : rectangleOverlay_);
        if (!o) continue;
        // Cleared first, so a banner since hidden or destroyed stops taking presses. With several
        // of one kind the last in the list sets the area, the same one that clickBanner picks.
        o->takesInput.reset();
        for (const auto& b : bannersOnScreen())
            if (b.kind == kind) {
                const PixelRect r = bannerRect(b.size, b.position, screenW_, screenH_);
                o->takesInput = Rect{r.x, screenH_ - r.y - r.h, r.w, r.h};
            }
    }
}

// Acts on a change only. Without an input service the flag is left as it was, so the next frame
// tries again.
void AdNetworks::holdKeys(Engine& engine, bool hold) {
    if (hold == holdingKeys_) return;
    Input* input = engine.findService<Input>();
    if (!input) return;
    holdingKeys_ = hold;
    // The game's keys and stick read as let go while the ad covers the game, whoever holds them (a player's
    // finger or a script); what holds them is left alone, so they read as held again once the ad closes.
    input->setAtRest(hold);
}

// Held weakly, so tracking does not keep an ad alive; each new ad is also the moment to clear out
// entries that have expired.
void AdNetworks::trackNative(std::weak_ptr<NativeAd> ad) {
    std::erase_if(natives_, [](const std::weak_ptr<NativeAd>& w) { return w.expired(); });
    natives_.push_back(std::move(ad));
}

std::size_t AdNetworks::trackedNativeAds() const {
    return static_cast<std::size_t>(
        std::count_if(natives_.begin(), natives_.end(), [](const auto& w) { return !w.expired(); }));
}

namespace {

/// A registered part a player can see: shown, not faded out, and with an area inside the screen.
bool partOnScreen(const SceneObject& o, int screenW, int screenH) {
    if (!o.shown() || groupAlpha(o) <= 0) return false;
    const RectTransform* rt = o.getComponent<RectTransform>();
    if (!rt) return false;
    const Rect r = rt->screenRect();
    // Touching an edge is not enough: a part that ends exactly at x 0 fails the test on r.x +
    // r.width.
    return !r.empty() && r.x < screenW && r.y < screenH && r.x + r.width > 0 && r.y + r.height > 0;
}

// True when the two are the same object or one lies above the other in the tree, whichever way
// round. Siblings under one parent do not match.
bool sameBranch(const SceneObject& a, const SceneObject& b) {
    for (const SceneObject* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const SceneObject* p = &b; p; p = p->parent())
        if (p == &a) return true;
    return false;
}

}  // namespace

void AdNetworks::countNativeImpressions() {
    for (const auto& w : natives_) {
        const std::shared_ptr<NativeAd> ad = w.lock();
        if (!ad || ad->impressions_ > 0) continue;
        for (const NativeAd::Registration& r : ad->registrations_)
            if (const SceneObject* o = r.object.get(); o && partOnScreen(*o, screenW_, screenH_)) {
                ad->impressions_ = 1;  // one impression for each ad, the first time a player can see it
                break;
            }
    }
}

void AdNetworks::countNativeClick(SceneObject& hit, glm::vec2 p) {
    // A tap counts for an ad when it lands inside one of its registered parts and what took it is that part,
    // something inside it or the panel under it: nothing else drawn over the part caught the finger.
    for (const auto& w : natives_) {
        const std::shared_ptr<NativeAd> ad = w.lock();
        if (!ad) continue;
        for (const NativeAd::Registration& r : ad->registrations_) {
            const SceneObject* o = r.object.get();
            const RectTransform* rt = o ? o->getComponent<RectTransform>() : nullptr;
            // rt is also null when the object is gone, so testing it first guards each use of o
            // that follows.
            if (!rt || !o->shown() || !rt->screenRect().contains(p) || !sameBranch(*o, hit)) continue;
            ++ad->clicks_;
            // One tap counts once for an ad, however many of its parts overlap at that point.
            break;
        }
    }
}

// The order counts: the end of a video and the answers now due are queued before the queue is
// emptied, so they reach the game in this same call.
void AdNetworks::deliverEvents(Engine&) {
    countNativeImpressions();
    const double t = now();
    // The small allowance absorbs rounding: a 30-second video measured at 29.9999999999 counts as
    // finished instead of waiting another frame.
    if (full_ && full_->rewarded && !full_->rewardEarned && t - full_->shownAt >= full_->videoLength - 1e-9)
        watchToEnd();

    // Answers whose time has come join the queue in the order they are due.
    std::vector<Pending> due;
    // Due answers are all taken out before any of them runs, because an answer may add to pending_
    // itself.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->due <= t + 1e-9) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // pending_ is in order of asking, not of time: a request at second 1 with a delay of 5 is due
    // at 6, after one made at second 2 with a delay of 1.
    std::sort(due.begin(), due.end(),
              [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& p : due) post(std::move(p.answer));

    // What is queued now is delivered now; what these events queue waits for the next frame.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex_);
        batch.swap(queue_);
    }
    // The lock has been released by now, so an event may call post.
    for (auto& event : batch) event();
}

// ---------------------------------------------------------------- the primary network

std::shared_ptr<AdNetworks::Core> AdNetworks::makeCore(AdKind kind, std::string adUnitId, AdSize size,
                                                       AdPosition position) {
    auto core = std::make_shared<Core>();
    core->id = nextAdId_++;
    core->kind = kind;
    core->adUnitId = std::move(adUnitId);
    core->size = size;
    core->position = position;
    if (kind == AdKind::Banner || kind == AdKind::Rectangle) {
        std::erase_if(bannerViews_, [](const std::weak_ptr<Core>& w) { return w.expired(); });
        bannerViews_.push_back(core);
    }
    return core;
}

// Decides the outcome now and leaves only its delivery for later. A banner may ask again once
// answered, but a full-screen ad loads only from Idle, so one that was shown needs a new object. A
// native object never enters Loading, so several of its requests can be under way together.
void AdNetworks::load(const std::shared_ptr<Core>& core, const AdRequest& request) {
    using State = Core::State;
    const bool fullScreen = core->kind == AdKind::Interstitial || core->kind == AdKind::Rewarded;
    if (core->destroyed() || core->state == State::Loading) return;  // one request at a time per ad object
    if (fullScreen && core->state != State::Idle) return;            // loaded, on screen or used up
    record({"primary", std::string(kindName(core->kind)), core->adUnitId, request.testDevices(), false});

    AdKindSettings& k = settingsFor(core->kind);
    const bool validUnit = primaryIdForm(core->adUnitId, '/');
    // A malformed identifier fails without a random draw, yet it is recorded and answered after
    // the usual delay like any other.
    const bool fill = validUnit && rollFill(k);
    const std::string message =
        validUnit ? nextFailure(k, failureTurn_[core->kind]) : "Invalid ad unit identifier: " + core->adUnitId;
    if (core->kind != AdKind::Native) core->state = State::Loading;

    std::shared_ptr<NativeAd> native;
    if (core->kind == AdKind::Native && fill) {
        // The creative is chosen and drawn here, so the answer only has to hand it over.
        const NativeCreative& c = kNativeCreatives[nativeTurn_++ % std::size(kNativeCreatives)];
        native = std::make_shared<NativeAd>(c.headline, c.advertiser, c.store, c.body, makePicture(128, c.a, c.b),
                                            makePicture(40, 0x4a90d9, 0xffffff));
    }
    // The closure shares ownership of the core, so the core lasts until the answer runs; if it was
    // destroyed in the meantime, nothing is raised.
    auto answer = [core, fill, message, native] {
        if (core->destroyed()) return;
        if (core->kind == AdKind::Native) {
            if (fill)
                core->nativeLoaded.raise(core->sender(), native);
            else
                core->failedToLoad.raise(core->sender(), AdFailedToLoadArgs{message});
            return;
        }
        if (core->state != Core::State::Loading) return;
        if (fill) {
            core->state = Core::State::Loaded;
            core->hasAd = true;
            core->loaded.raise(core->sender(), AdEventArgs{});
        } else {
            // Back to Idle, so the same object may ask again. hasAd is left as it was: a banner
            // whose second request fails keeps the ad from its first.
            core->state = Core::State::Idle;
            core->failedToLoad.raise(core->sender(), AdFailedToLoadArgs{message});
        }
    };
    answerAfter(k.neverAnswer ? kNever : k.loadDelay, std::move(answer));
}

// Puts a loaded primary ad on the screen. A rewarded ad reports a refusal through failedToShow,
// while an interstitial is refused without an event.
void AdNetworks::showPrimary(const std::shared_ptr<Core>& core) {
    using State = Core::State;
    const bool rewarded = core->kind == AdKind::Rewarded;
    auto failToShow = [this, core](std::string message) {
        post([core, message] {
            if (!core->destroyed()) core->failedToShow.raise(core->sender(), AdErrorArgs{message});
        });
    };
    if (core->destroyed() || core->state != State::Loaded) {
        if (rewarded) failToShow("The ad is not ready to be shown");
        return;
    }
    if (full_) {
        if (rewarded) failToShow("Another full-screen ad is showing");
        return;
    }
    AdKindSettings& k = settingsFor(core->kind);
    // With a rate of 0 no random draw is made. A failed show uses the ad up, and since load takes
    // full-screen ads only in Idle, the game needs a new object.
    if (rewarded && k.showFailureRate > 0 && random_.value() < k.showFailureRate) {
        core->state = State::Used;
        failToShow(k.showFailureMessage);
        return;
    }
    core->state = State::Showing;
    // Delays, length and reward are copied from the settings, so a later change leaves the ad
    // already on the screen alone.
    Full f;
    f.primary = true;
    f.core = core;
    f.rewarded = rewarded;
    f.shownAt = now();
    f.closeAfter = k.closeButtonDelay;
    f.videoLength = k.videoLength;
    f.reward = {k.rewardType, k.rewardAmount};
    full_ = std::move(f);
    syncOverlays();
    pauseGame(true);
    post([core] {
        if (!core->destroyed()) core->opening.raise(core->sender(), AdEventArgs{});
    });
}

// Events still queued for this core test the state and stay silent. If the ad is on the screen it
// goes at once, without a closed event, and the game resumes.
void AdNetworks::destroyPrimary(const std::shared_ptr<Core>& core) {
    if (core->destroyed()) return;
    core->state = Core::State::Destroyed;
    core->hasAd = false;
    if (full_ && full_->primary && full_->core == core) {
        full_.reset();
        syncOverlays();
        resumeGame();
    }
}

// ---------------------------------------------------------------- the screen

std::optional<AdNetworks::FullScreenAd> AdNetworks::fullScreenAd() const {
    if (!full_) return std::nullopt;
    FullScreenAd out;
    out.network = full_->primary ? "primary" : "secondary";
    out.kind = full_->rewarded ? "rewarded" : "interstitial";
    out.location = full_->primary ? "" : full_->location.name;
    out.secondsShown = now() - full_->shownAt;
    out.closeButtonShown = out.secondsShown >= full_->closeAfter - 1e-9;
    out.rewardEarned = full_->rewardEarned;
    // A 30-second video that is 12 seconds in has 18 left. Interstitials and videos whose reward
    // is earned give 0, even when watchToEnd cut the video short.
    out.videoSecondsLeft =
        full_->rewarded && !full_->rewardEarned ? std::max(0.0, full_->videoLength - out.secondsShown) : 0;
    return out;
}

// Serves both a video that has run out, from deliverEvents, and the driver's "watch". A repeated
// call succeeds, but rewardEarned keeps the reward to one.
bool AdNetworks::watchToEnd(std::string* why) {
    if (!full_ || !full_->rewarded) {
        if (why) *why = "no rewarded video is on the screen";
        return false;
    }
    if (full_->rewardEarned) return true;
    full_->rewardEarned = true;
    // A video watched to the end may be closed at once.
    full_->closeAfter = std::min(full_->closeAfter, now() - full_->shownAt);
    if (full_->primary) {
        auto core = full_->core;
        const Reward reward = full_->reward;
        post([core, reward] {
            if (!core->destroyed()) core->earnedReward.raise(core->sender(), reward);
        });
    } else {
        const Location loc = full_->location;
        // The cast drops the fraction, so an amount of 2.9 is reported as 2.
        const int reward = static_cast<int>(full_->reward.amount);
        post([this, loc, reward] { secondaryEvents_.didCompleteRewardedVideo.raise(loc, reward); });
    }
    return true;
}

// Refused until the close delay has passed. A rewarded video can be closed before its end, and
// then the closing events come without a reward.
bool AdNetworks::closeFullScreenAd(std::string* why) {
    if (!full_) {
        if (why) *why = "no full-screen ad is on the screen";
        return false;
    }
    const double shown = now() - full_->shownAt;
    if (shown < full_->closeAfter - 1e-9) {
        if (why) *why = "the close button appears " + amountText(full_->closeAfter) + " s after the ad opens";
        return false;
    }
    // Moved out first because the events below need the core and the location. The slot must be
    // empty before syncOverlays reads it, or the overlay would go on taking presses.
    Full f = std::move(*full_);
    full_.reset();
    syncOverlays();
    resumeGame();
    if (f.primary) {
        f.core->state = Core::State::Used;
        auto core = f.core;
        post([core] {
            if (!core->destroyed()) core->closed.raise(core->sender(), AdEventArgs{});
        });
    } else {
        const Location loc = f.location;
        const bool rewarded = f.rewarded;
        post([this, loc, rewarded] {
            auto& e = secondaryEvents_;
            if (rewarded) {
                e.didCloseRewardedVideo.raise(loc);
                e.didDismissRewardedVideo.raise(loc);
            } else {
                e.didCloseInterstitial.raise(loc);
                e.didDismissInterstitial.raise(loc);
            }
            // Runs after the closing handlers and reads autoCache_ only then. The last argument
            // marks the request as automatic, so that requestCount can leave it out.
            if (autoCache_) secondaryCache(rewarded, loc, true);
        });
    }
    return true;
}

// A primary ad stays up when clicked. A secondary one goes at once, whatever its close delay, and
// a video tapped before its end earns nothing.
bool AdNetworks::clickFullScreenAd(std::string* why) {
    if (!full_) {
        if (why) *why = "no full-screen ad is on the screen";
        return false;
    }
    if (full_->primary) {
        // The player visits the advertiser and comes back to the ad, which stays until closed.
        auto core = full_->core;
        if (core->kind == AdKind::Interstitial)
            post([core] {
                if (!core->destroyed()) core->leftApplication.raise(core->sender(), AdEventArgs{});
            });
        return true;
    }
    // The secondary network's ad goes away when tapped.
    Full f = std::move(*full_);
    full_.reset();
    syncOverlays();
    resumeGame();
    const Location loc = f.location;
    const bool rewarded = f.rewarded;
    // Both settings are copied at the tap, so the event reports them as they stood then.
    const bool confirm = settings_.secondaryConfirmClicks;
    const std::string clickError = settings_.secondaryClickError;
    post([this, loc, rewarded, confirm, clickError] {
        auto& e = secondaryEvents_;
        if (confirm) e.didPauseClickForConfirmation.raise();
        if (!clickError.empty())
            e.didFailToRecordClick.raise(loc, clickError);
        else if (rewarded)
            e.didClickRewardedVideo.raise(loc);
        else
            e.didClickInterstitial.raise(loc);
        if (rewarded)
            e.didDismissRewardedVideo.raise(loc);
        else
            e.didDismissInterstitial.raise(loc);
        if (autoCache_) secondaryCache(rewarded, loc, true);
    });
    return true;
}

bool AdNetworks::clickBanner(AdKind kind, std::string* why) {
    std::shared_ptr<Core> hit;
    // There is no break, so among several visible banners of the kind the last in the list takes
    // the click.
    for (auto& w : bannerViews_)
        if (auto c = w.lock(); c && c->kind == kind && c->hasAd && !c->hidden && !c->destroyed()) hit = c;
    if (!hit) {
        if (why)
            *why =
                std::string("no ") + (kind == AdKind::Rectangle ? "medium rectangle" : "banner") + " is on the screen";
        return false;
    }
    post([hit] {
        // Tested again before each step, because the handler just raised may have destroyed the
        // banner.
        if (hit->destroyed()) return;
        hit->opening.raise(hit->sender(), AdEventArgs{});
        if (hit->destroyed()) return;
        hit->leftApplication.raise(hit->sender(), AdEventArgs{});
        if (hit->destroyed()) return;
        hit->closed.raise(hit->sender(), AdEventArgs{});
    });
    return true;
}

std::vector<AdNetworks::BannerOnScreen> AdNetworks::bannersOnScreen() const {
    std::vector<BannerOnScreen> out;
    for (auto& w : bannerViews_)
        if (auto c = w.lock(); c && c->hasAd && !c->hidden && !c->destroyed())
            out.push_back({c->kind, c->size, c->position, c->id});
    return out;
}

std::size_t AdNetworks::bannerViewCount(AdKind kind) const {
    std::size_t n = 0;
    for (auto& w : bannerViews_)
        if (auto c = w.lock(); c && c->kind == kind && !c->destroyed()) ++n;
    return n;
}

std::size_t AdNetworks::requestCount(std::string_view network, std::string_view kind, bool includeAutomatic) const {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) {
        return r.network == network && r.kind == kind && (includeAutomatic || !r.automatic);
    }));
}

// A primary ad pauses only when pauseWhileFullScreen_ is set; a secondary one always does. paused_
// remembers whether it happened, so resumeGame does nothing after an ad that left the game
// running.
void AdNetworks::pauseGame(bool primary) {
    if (primary && !pauseWhileFullScreen_) return;
    if (paused_) return;
    // The ad's own pause: the game keeps reading and writing its time scale underneath, and whatever it
    // sets while covered is still in force when the ad closes.
    engine_->setPauseFactor(0);
    paused_ = true;
}

void AdNetworks::resumeGame() {
    if (!paused_) return;
    paused_ = false;
    engine_->setPauseFactor(1);
}

void AdNetworks::showLongToast(const std::string& text) {
    toasts_.push_back(text);
    engine_->service<Device>().showToast(text);
}

// ---------------------------------------------------------------- the secondary network

void AdNetworks::finishSecondaryStart(bool success) {
    secondaryStartAnswered_ = true;
    secondaryStarted_ = success;
    post([this, success] { secondaryEvents_.didInitialize.raise(success); });
}

// Asks for an ad at one location; each location name has its own entry for each kind. The request
// is recorded even when it goes no further because the network has not started or the entry is
// filled or loading.
void AdNetworks::secondaryCache(bool rewarded, const Location& location, bool automatic) {
    record({"secondary", rewarded ? "rewarded" : "interstitial", location.name, {}, automatic});
    if (!secondaryStarted_) return;  // nothing is cached before start-up
    Cache& c = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
    if (c.cached || c.loading) return;
    c.loading = true;
    const AdKindSettings& k = rewarded ? settings_.secondaryRewarded : settings_.secondaryInterstitial;
    const bool fill = rollFill(k);
    // Both secondary kinds share this one turn through the messages.
    const std::string error = nextFailure(k, secondaryFailureTurn_);
    answerAfter(k.neverAnswer ? kNever : k.loadDelay, [this, rewarded, location, fill, error] {
        Cache& c = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
        c.loading = false;
        auto& e = secondaryEvents_;
        if (fill) {
            c.cached = true;
            if (rewarded)
                e.didCacheRewardedVideo.raise(location);
            else
                e.didCacheInterstitial.raise(location);
            // Looked up afresh, since the handler just raised may have changed the entry.
            Cache& again = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
            if (again.showWhenCached) {
                // Cleared before the display, so the wish is spent even if the game then declines
                // the ad.
                again.showWhenCached = false;
                secondaryDisplay(rewarded, location);
            }
        } else {
            // A failed load also drops a waiting show, so the game has to ask again.
            c.showWhenCached = false;
            if (rewarded)
                e.didFailToLoadRewardedVideo.raise(location, error);
            else
                e.didFailToLoadInterstitial.raise(location, error);
        }
    });
}

// Before start-up the game gets a failure event; while another ad covers the screen nothing
// happens; otherwise the ad shows from the cache, or once it has loaded.
void AdNetworks::secondaryShow(bool rewarded, const Location& location) {
    if (!secondaryStarted_) {
        post([this, rewarded, location] {
            if (rewarded)
                secondaryEvents_.didFailToLoadRewardedVideo.raise(location, "SessionNotStarted");
            else
                secondaryEvents_.didFailToLoadInterstitial.raise(location, "SessionNotStarted");
        });
        return;
    }
    if (full_) return;
    Cache& c = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
    if (c.cached) {
        post([this, rewarded, location] { secondaryDisplay(rewarded, location); });
        return;
    }
    c.showWhenCached = true;
    // A load under way will find the flag by itself. Otherwise one is started, marked automatic
    // because the game asked for a show, not a load.
    if (!c.loading) secondaryCache(rewarded, location, true);
}

void AdNetworks::secondaryDisplay(bool rewarded, const Location& location) {
    Cache& c = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
    // Tested again because secondaryShow only queued this call, and another ad may have opened or
    // used the cached one since.
    if (!c.cached || full_) return;
    auto& e = secondaryEvents_;
    // The game is asked before the ad is taken. Its handler may bring up an ad itself, hence the
    // second look at full_ afterwards.
    const bool yes = rewarded ? e.shouldDisplayRewardedVideo.ask(location) : e.shouldDisplayInterstitial.ask(location);
    if (!yes || full_) return;  // the game said no: the ad stays cached
    Cache& again = (rewarded ? secondaryRewarded_ : secondaryInterstitials_)[location.name];
    again.cached = false;
    const AdKindSettings& k = rewarded ? settings_.secondaryRewarded : settings_.secondaryInterstitial;
    Full f;
    f.primary = false;
    f.rewarded = rewarded;
    f.location = location;
    f.shownAt = now();
    f.closeAfter = k.closeButtonDelay;
    f.videoLength = k.videoLength;
    f.reward = {k.rewardType, k.rewardAmount};
    // The slot, the overlays and the pause are in place before the display events, so a handler
    // that asks about the screen already finds this ad.
    full_ = std::move(f);
    syncOverlays();
    pauseGame(false);
    if (rewarded) {
        e.willDisplayVideo.raise(location);
        e.didDisplayRewardedVideo.raise(location);
    } else {
        e.didDisplayInterstitial.raise(location);
    }
}

}  // namespace sky::ads
