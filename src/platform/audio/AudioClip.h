#pragma once
#include <memory>
#include <string>

#include "platform/audio/WavFile.h"
#include "platform/data/FieldCodec.h"

namespace sky {

/// A sound held in memory, ready to be played by any number of audio sources at once.
class AudioClip {
public:
    AudioClip(std::string name, PcmData pcm);

    /// Reads a WAV file. Returns none and sets `error` to "path: what is wrong" when it cannot.
    static std::shared_ptr<AudioClip> fromFile(const std::string& path, std::string& error);
    /// A clip under the assets folder by relative path ("sounds/click.wav"). Loading the same path again
    /// while the first clip is still in use gives the same clip. Paths that leave the assets folder are refused.
    static std::shared_ptr<AudioClip> fromAsset(const std::string& relativePath, std::string& error);

    /// The file name without its folder and extension ("click").
    const std::string& name() const { return name_; }
    /// The path under the assets folder it was loaded from ("sounds/click.wav"); empty for other clips.
    const std::string& assetPath() const { return assetPath_; }
    /// Duration in seconds.
    float length() const { return static_cast<float>(pcm_.seconds()); }
    const PcmData& pcm() const { return pcm_; }

private:
    std::string name_;
    std::string assetPath_;
    PcmData pcm_;
};

/// True when `relativePath` names a file inside the assets folder: not empty, not absolute, no ".." part,
/// no backslash and no control characters.
bool isSafeAssetPath(const std::string& relativePath);

/// A clip in scene files: its path under the assets folder ("sounds/click.wav"), or null for none.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static std::string kind() { return "AudioClip"; }
    static nlohmann::json toJson(const std::shared_ptr<AudioClip>& clip);
    static void fromJson(const nlohmann::json& j, std::shared_ptr<AudioClip>& out, ReadContext& ctx);
};

}  // namespace sky
