#pragma once
#include <string>
#include <vector>

#include "platform/audio/WavFile.h"

namespace sky::soundgen {

/// Every clip rendered at this rate, mono, 16-bit.
constexpr int kSampleRate = 22050;

struct GeneratedSound {
    std::string file;  ///< file name under assets/sounds/ ("click.wav")
    PcmData pcm;
};

/// Renders all of the game's clips. The same program always renders the same samples: noise comes from a
/// fixed-seed generator and nothing reads the clock.
std::vector<GeneratedSound> generateAll();

}  // namespace sky::soundgen
