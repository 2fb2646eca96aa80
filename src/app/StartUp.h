#pragma once
#include <future>
#include <memory>
#include <string>

namespace sky {
class Engine;
class PreferenceStore;
}  // namespace sky

namespace sky::app {

/// Starts making, on a worker thread, what a run that draws needs before its first frame and that needs no window,
/// while the window and its GL context come up (a few dozen milliseconds of loading the GL driver): the interface,
/// the first scene read and built but not shown yet (SceneManager::prepare), the meshes of its shown objects and
/// the glyphs of its texts; and, on a thread of its own, the sound device when the scene plays a sound as it opens
/// (Audio::openDefaultDeviceAhead, AudioSource::readyAhead).
/// Nothing else may use the engine until the future is waited for. Every thread this needs is started before it
/// returns, so call it before the window loads its libraries: while a library loads, no thread can start.
/// Bad scene data is logged meanwhile and reported again when the scene is opened. The saved progress, when given
/// (opened meanwhile on a thread of its own), is installed into the engine once the scene is built, so that the
/// scene's components may read it as they ready what they will show (Component::readyAhead).
std::future<void> prepareStartMeanwhile(Engine& engine, const std::string& scene,
                                        std::future<std::unique_ptr<PreferenceStore>> prefs = {});

}  // namespace sky::app
