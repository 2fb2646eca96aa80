#pragma once
#include <memory>
#include <string>

#include "platform/audio/WavFile.h"
#include "platform/data/FieldCodec.h"

namespace sky {

/// A sound, ready to be played by any number of audio sources at once. A clip made from samples keeps them; one
/// read from a file keeps only its format and length once the file was checked, and reads its samples again when
/// a sound device first asks for them: the device keeps its own copy, and most of a scene's sounds never play.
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
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(static_cast<double>(frames_) / sampleRate_) : 0;
    }
    /// Sample frames (one sample per channel each); 0 for a silent clip.
    std::size_t frames() const { return frames_; }
    /// The samples, read again from the clip's file when it keeps none; empty (and the log says why) when the
    /// file no longer reads as it did.
    std::shared_ptr<const PcmData> samples() const;

private:
    std::string name_;
    std::string assetPath_;
    std::string filePath_;  ///< where samples() reads them again; empty: they are always kept
    int sampleRate_ = 0;
    std::size_t frames_ = 0;
    std::shared_ptr<const PcmData> kept_;  ///< none for a clip read from a file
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
