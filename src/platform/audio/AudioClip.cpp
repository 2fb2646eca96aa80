/*
 * Loads sound clips from WAV files and gives out their samples on demand. A load first asks the
 * header probe for rate and length and decodes the whole file only when the probe declines; either
 * way the clip keeps just those two numbers and its path, and samples() reads the file again.
 * Asset loads add a path check and a shared cache, and scene files store a clip as its asset path.
 */
#include "platform/audio/AudioClip.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/data/AssetPath.h"
#include "platform/engine/Log.h"

namespace sky {

AudioClip::AudioClip(std::string name, PcmData pcm)
    : name_(std::move(name)),
      sampleRate_(pcm.sampleRate),
      frames_(pcm.frames()),
      kept_(std::make_shared<const PcmData>(std::move(pcm))) {}

namespace {
/// Reads and decodes a WAV file; false with what is wrong in `why` (without the path) when it cannot.
bool readWavFile(const std::string& path, PcmData& pcm, std::string& why) {
    std::vector<std::uint8_t> bytes;
    if (!readFileBytes(path, bytes)) {
        why = "cannot be opened";
        return false;
    }
    return parseWav(bytes, pcm, why);
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path, std::string& error) {
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    // Only the last extension goes: "a.b.wav" becomes "a.b". A dot in first place is kept, so
    // ".wav" does not end up with an empty name.
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    std::shared_ptr<AudioClip> clip;
    WavLayout layout;
    if (probeWavFile(path, layout)) {
        // The header says all a clip keeps: a file its reader is sure of is not decoded until a device asks.
        clip = std::make_shared<AudioClip>(std::move(name), PcmData{});
        clip->sampleRate_ = layout.sampleRate;
        clip->frames_ = layout.frames;
    } else {
        PcmData pcm;
        std::string why;
        if (!readWavFile(path, pcm, why)) {
            error = path + ": " + why;
            return nullptr;
        }
        clip = std::make_shared<AudioClip>(std::move(name), std::move(pcm));
    }
    clip->filePath_ = path;
    // The constructor always fills kept_, here with either an empty PcmData or the full decode.
    // Dropping it sends samples() to the file; without this a probed clip would hand out no
    // samples.
    clip->kept_.reset();
    return clip;
}

std::shared_ptr<const PcmData> AudioClip::samples() const {
    if (kept_) return kept_;
    auto pcm = std::make_shared<PcmData>();
    std::string why;
    if (!readWavFile(filePath_, *pcm, why)) {
        logError("Sound \"" + name_ + "\" cannot be played: " + displayPath(filePath_) + ": " + why);
        return std::make_shared<const PcmData>();
    }
    // The length and rate given out since loading must still hold, so a file with other values
    // yields empty samples. An edit that keeps both passes.
    if (pcm->frames() != frames_ || pcm->sampleRate != sampleRate_) {
        logError("Sound \"" + name_ + "\" cannot be played: " + displayPath(filePath_) +
                 " changed since it was loaded");
        return std::make_shared<const PcmData>();
    }
    return pcm;
}

bool isSafeAssetPath(const std::string& p) {
    if (p.empty() || p.front() == '/') return false;
    for (char c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return false;
    std::size_t start = 0;
    // The bound includes p.size() so that a trailing slash is caught: "sounds/" leaves start at 7,
    // its size, and the empty last part is refused.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string_view part(p.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::shared_ptr<AudioClip> AudioClip::fromAsset(const std::string& relativePath, std::string& error) {
    if (!isSafeAssetPath(relativePath)) {
        error = "\"" + relativePath + "\" is not a path inside the assets folder";
        return nullptr;
    }
    static std::mutex mutex;
    // Weak entries let a clip die with its last user; the next load of that path then replaces the
    // expired entry.
    static std::map<std::string, std::weak_ptr<AudioClip>> cache;
    const std::filesystem::path file = sky::assetPath(relativePath);
    // Held through the load as well, so two threads asking for one path cannot both read it and
    // end up with different clips.
    std::lock_guard lock(mutex);
    if (auto hit = cache[file.string()].lock()) return hit;
    auto clip = fromFile(file.string(), error);
    if (!clip) {
        // Messages name the file as the project does ("assets/sounds/click.wav").
        const std::string full = file.string();
        if (error.rfind(full, 0) == 0) error = displayPath(file) + error.substr(full.size());
        return nullptr;
    }
    clip->assetPath_ = relativePath;
    cache[file.string()] = clip;
    return clip;
}

nlohmann::json FieldCodec<std::shared_ptr<AudioClip>>::toJson(const std::shared_ptr<AudioClip>& clip) {
    // A clip without an asset path, made from samples or by fromFile() alone, is written as null
    // and so is not restored from the scene.
    if (!clip || clip->assetPath().empty()) return nullptr;
    return clip->assetPath();
}

void FieldCodec<std::shared_ptr<AudioClip>>::fromJson(const nlohmann::json& j, std::shared_ptr<AudioClip>& out,
                                                      ReadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return;
    }
    if (!j.is_string()) ctx.expected("a sound path such as \"sounds/click.wav\"", j);
    std::string error;
    auto clip = AudioClip::fromAsset(j.get<std::string>(), error);
    if (!clip) ctx.fail(error);
    out = std::move(clip);
}

}  // namespace sky
