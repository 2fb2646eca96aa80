// What the ads cost a frame. Goals: a frame with the secondary network failing every load (one new cache request
// per frame, for good) stays under 50 us of ad work; a frame with a thousand requests that never answer stays
// under 100 us; laying the creatives out stays under 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ads/AdsPluginScript.h"
#include "platform/ads/AdNetworks.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {

using namespace sky;

void BM_FrameWithUnreachableSecondaryNetwork(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    ads::AdNetworks& net = engine.service<ads::AdNetworks>();
    (void)net.set("all", "preset", "instant");
    (void)net.set("secondary.interstitial", "preset", "fail");
    AdsPluginScript& s = engine.createObject("AdsService").addComponent<AdsPluginScript>();
    for (int i = 0; i < 70; ++i) engine.frame(1.0 / 60);
    s.RequestChartboost();
    for (auto _ : state) {
        engine.frame(1.0 / 60);
        if (Log::get().size() > 100000) Log::get().clear();
    }
}
BENCHMARK(BM_FrameWithUnreachableSecondaryNetwork);

void BM_FrameWithRequestsThatNeverAnswer(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    ads::AdNetworks& net = engine.service<ads::AdNetworks>();
    (void)net.set("all", "preset", "never");
    std::vector<std::unique_ptr<ads::BannerView>> views;
    for (int i = 0; i < state.range(0); ++i) {
        views.push_back(std::make_unique<ads::BannerView>("sim-app-pub-1234567890123456/2222222222", ads::kBannerSize,
                                                          ads::AdPosition::Top));
        views.back()->loadAd(ads::AdRequest());
    }
    for (auto _ : state) engine.frame(1.0 / 60);
}
BENCHMARK(BM_FrameWithRequestsThatNeverAnswer)->Arg(0)->Arg(1000);

void BM_LayoutCreatives(benchmark::State& state) {
    Log::get().setEcho(false);
    Engine engine(1);
    ads::AdNetworks& net = engine.service<ads::AdNetworks>();
    (void)net.set("all", "preset", "instant");
    ads::BannerView banner("sim-app-pub-1234567890123456/2222222222", ads::kBannerSize, ads::AdPosition::TopRight);
    ads::RewardedAd video("sim-app-pub-1234567890123456/4444444444");
    banner.loadAd(ads::AdRequest());
    video.loadAd(ads::AdRequest());
    engine.frame(1.0 / 60);
    video.show();
    for (auto _ : state) benchmark::DoNotOptimize(ads::layoutAds(net, 1920, 1080));
}
BENCHMARK(BM_LayoutCreatives);

}  // namespace
