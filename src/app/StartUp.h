#pragma once
#include <future>
#include <string>

namespace sky {
class Engine;
}

namespace sky::app {

/// Starts making, on a worker thread, what a run that draws needs before its first frame and that needs no window,
/// while the window and its GL context come up (a few dozen milliseconds of loading the GL driver): the interface,
/// the first scene read and built but not shown yet (SceneManager::prepare), the meshes of its shown objects and
/// the glyphs of its texts; and, on a thread of its own, the sound device (Audio::openDefaultDeviceAhead).
/// Nothing else may use the engine until the future is waited for. Every thread this needs is started before it
/// returns, so call it before the window loads its libraries: while a library loads, no thread can start.
/// Bad scene data is logged meanwhile and reported again when the scene is opened.
std::future<void> prepareStartMeanwhile(Engine& engine, const std::string& scene);

}  // namespace sky::app
