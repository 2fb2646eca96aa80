#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sky::soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDt = 1.0 / kSampleRate;

using Buffer = std::vector<double>;

/// A small fixed-seed noise source: the same seed always gives the same hiss.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1) {}
    /// White noise in [-1, 1].
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483647.5 - 1.0;
    }

private:
    std::uint32_t state_;
};

std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double noteHz(double semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

/// Adds into a buffer; in a loop, what runs past the end comes round to the start, so the seam is seamless.
void mixAt(Buffer& out, std::size_t at, const Buffer& sound, double gain, bool wrap) {
    for (std::size_t i = 0; i < sound.size(); ++i) {
        std::size_t j = at + i;
        if (j >= out.size()) {
            if (!wrap) break;
            j %= out.size();
        }
        out[j] += sound[i] * gain;
    }
}

/// Scales to a peak and turns into 16-bit samples. One-shots get a 2 ms fade at each end against clicks.
PcmData finish(Buffer b, double peak, bool oneShot) {
    if (oneShot) {
        const std::size_t fade = std::min(b.size() / 2, samplesFor(0.002));
        for (std::size_t i = 0; i < fade; ++i) {
            const double g = static_cast<double>(i) / static_cast<double>(fade);
            b[i] *= g;
            b[b.size() - 1 - i] *= g;
        }
    }
    double maxAbs = 0;
    for (double x : b) maxAbs = std::max(maxAbs, std::abs(x));
    const double scale = maxAbs > 0 ? peak / maxAbs : 0;
    PcmData pcm;
    pcm.sampleRate = kSampleRate;
    pcm.channels = 1;
    pcm.samples.reserve(b.size());
    for (double x : b)
        pcm.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(x * scale, -1.0, 1.0) * 32767.0)));
    return pcm;
}

/// A bell-like tone: a few partials that die away, the higher ones sooner.
Buffer bell(double hz, double seconds, double decay) {
    Buffer b(samplesFor(seconds));
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.45}, {3.0, 0.2}, {4.2, 0.08}};
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        double s = 0;
        for (const auto& p : partials) s += p[1] * std::sin(kTwoPi * hz * p[0] * t) * std::exp(-t * decay * p[0]);
        b[i] = s * std::min(1.0, t / 0.004);
    }
    return b;
}

/// A plucked string: harmonics falling away, the high ones first, with a soft attack.
Buffer pluck(double hz, double seconds, double brightness) {
    Buffer b(samplesFor(seconds));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        double s = 0;
        for (int k = 1; k <= 6; ++k) {
            if (hz * k > kSampleRate * 0.45) break;
            s += std::pow(brightness, k - 1) / k * std::sin(kTwoPi * hz * k * t) * std::exp(-t * (2.5 + 1.8 * k));
        }
        b[i] = s * std::min(1.0, t / 0.003);
    }
    return b;
}

/// A hand drum: a low thump whose pitch drops, with a little slap of noise on top.
Buffer drum(double hz, double seconds, double decay, double slap, Noise& noise) {
    Buffer b(samplesFor(seconds));
    double phase = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        phase += kTwoPi * hz * (1.0 + 1.2 * std::exp(-t * 35.0)) * kDt;
        b[i] = std::sin(phase) * std::exp(-t * decay) + slap * noise.next() * std::exp(-t * 90.0);
    }
    return b;
}

Buffer click() {
    Noise noise(11);
    Buffer b(samplesFor(0.05));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        b[i] = std::exp(-t * 95.0) * (0.7 * std::sin(kTwoPi * 1900 * t) + 0.3 * std::sin(kTwoPi * 3400 * t)) +
               0.35 * noise.next() * std::exp(-t * 450.0);
    }
    return b;
}

/// The shop's browsing arrows: a lower, rounder tick than the ordinary click, and quieter.
Buffer settingsClick() {
    Buffer b(samplesFor(0.04));
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        b[i] = std::exp(-t * 130.0) * std::sin(kTwoPi * 1250 * t) * std::min(1.0, t / 0.0015);
    }
    return b;
}

/// Up the major chord and a ringing final chord with a sparkle above it.
Buffer levelComplete() {
    Buffer out(samplesFor(1.9));
    const double arpeggio[] = {3, 7, 10, 15};  // C5 E5 G5 C6, in semitones from A4
    for (int i = 0; i < 4; ++i) mixAt(out, samplesFor(0.11 * i), bell(noteHz(arpeggio[i]), 0.5, 5.0), 0.8, false);
    const std::size_t chordAt = samplesFor(0.5);
    for (double n : {3.0, 7.0, 10.0, 15.0}) mixAt(out, chordAt, bell(noteHz(n), 1.4, 2.2), 0.45, false);
    for (int i = 0; i < 3; ++i)
        mixAt(out, chordAt + samplesFor(0.08 * i), bell(noteHz(22 + 5 * i), 0.6, 6.0), 0.18, false);
    return out;
}

/// Four falling notes, the last one long and sagging, in a soft reedy tone.
Buffer levelFailed() {
    Buffer out(samplesFor(1.9));
    const double notes[] = {-2, -3, -4, -5};  // G4 F#4 F4 E4
    for (int n = 0; n < 4; ++n) {
        const bool last = n == 3;
        const double len = last ? 1.05 : 0.3;
        const std::size_t at = samplesFor(0.32 * n);
        Buffer tone(samplesFor(len));
        double phase = 0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double t = static_cast<double>(i) * kDt;
            const double vibrato = last ? 0.012 * std::sin(kTwoPi * 5.0 * t) * std::min(1.0, t / 0.3) : 0;
            const double sag = last ? -0.03 * std::min(1.0, t / len) : 0;
            phase += kTwoPi * noteHz(notes[n]) * (1 + vibrato + sag) * kDt;
            double s = 0;
            for (int k = 1; k <= 7; k += 2) s += std::sin(phase * k) / (k * k);
            const double attack = std::min(1.0, t / 0.03);
            const double release = std::min(1.0, (len - t) / (last ? 0.4 : 0.06));
            tone[i] = s * attack * std::max(0.0, release);
        }
        mixAt(out, at, tone, 1.0, false);
    }
    return out;
}

/// A taut string snapping: a sharp crack, the freed string's twang falling in pitch, and the whip of the
/// loose end through the air.
Buffer kiteCut() {
    Noise noise(29);
    Buffer out(samplesFor(0.85));
    double phase = 0;
    double lowA = 0, lowB = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double crack = noise.next() * std::exp(-t * 260.0) * 1.2;
        const double hz = 300.0 + 1300.0 * std::exp(-t * 14.0);
        phase += kTwoPi * hz * kDt;
        const double twang =
            (std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase)) * std::exp(-t * 7.0);
        // The whoosh: noise through two smoothing steps, swelling and fading.
        const double n = noise.next();
        lowA += 0.25 * (n - lowA);
        lowB += 0.25 * (lowA - lowB);
        const double whoosh = (lowA - lowB) * 3.0 * std::sin(kPi * std::min(1.0, t / 0.7)) * std::exp(-t * 2.0);
        out[i] = crack + 0.55 * twang + 0.5 * whoosh;
    }
    return out;
}

/// Wind over the rooftops: a smoothed hiss that rises and falls, with a faint whistle. It loops: every
/// slow change repeats exactly over the clip, and the filters run round it twice so the end meets the start.
Buffer wind() {
    const std::size_t n = samplesFor(6.0);
    Noise noise(47);
    Buffer white(n);
    for (double& x : white) x = noise.next();
    Buffer out(n);
    double low1 = 0, low2 = 0, band = 0, bandVel = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(n);  // position in the loop, 0..1
            low1 += 0.08 * (white[i] - low1);
            low2 += 0.08 * (low1 - low2);
            // A resonant band for the whistle, its pitch drifting with the gusts.
            const double hz = 520 + 260 * std::sin(kTwoPi * u * 2 + 0.5);
            const double w = kTwoPi * hz * kDt;
            bandVel += w * (white[i] * 0.02 - band * w - bandVel * 0.02);
            band += bandVel;
            const double gust = 0.55 + 0.28 * std::sin(kTwoPi * u) + 0.14 * std::sin(kTwoPi * u * 3 + 1.0);
            if (pass == 1) out[i] = gust * (low2 * 2.2 + band * 0.9 * (gust - 0.3));
        }
    }
    return out;
}

/// The background tune: a bright plucked melody over a drone, a bass and a festive hand-drum beat.
/// Six bars at 120 beats a minute, 12 s, looping without a seam.
Buffer backgroundTune() {
    constexpr double kEighth = 0.25;
    constexpr int kBars = 6;
    const std::size_t n = samplesFor(kEighth * 8 * kBars);
    Buffer out(n, 0.0);
    Noise noise(83);

    // Melody in D major, semitones above D4; -1 holds the note before.
    const int melody[kBars][8] = {
        {12, -1, 9, 7, 9, -1, 7, 4},  {7, 4, 2, 4, 0, -1, -1, -1}, {12, -1, 14, 12, 9, -1, 7, 9},
        {12, 9, 7, 4, 7, -1, -1, -1}, {4, 7, 9, 12, 14, 12, 9, 7}, {9, 7, 4, 2, 0, -1, 7, 9},
    };
    const double d4 = noteHz(-7);
    for (int bar = 0; bar < kBars; ++bar)
        for (int e = 0; e < 8; ++e) {
            const int note = melody[bar][e];
            if (note < 0) continue;
            int held = 1;
            while (e + held < 8 && melody[bar][e + held] < 0) ++held;
            const double hz = d4 * std::pow(2.0, note / 12.0);
            const std::size_t at = samplesFor((bar * 8 + e) * kEighth);
            mixAt(out, at, pluck(hz, 0.35 + 0.25 * held, 0.75), 0.55, true);
            // A second voice an octave up, softer, for shimmer.
            mixAt(out, at, pluck(hz * 2, 0.3, 0.5), 0.12, true);
        }

    // Bass roots per bar: D D G A G A, plucked on beats one and three.
    const double bassRoots[kBars] = {-31, -31, -26, -24, -26, -24};  // D2 D2 G2 A2 G2 A2 from A4
    for (int bar = 0; bar < kBars; ++bar)
        for (int beat : {0, 2})
            mixAt(out, samplesFor((bar * 4 + beat) * 2 * kEighth), pluck(noteHz(bassRoots[bar]), 0.9, 0.55), 0.5, true);

    // A drone of D and A that breathes slowly; its slow swell repeats exactly over the loop.
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * kDt;
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double swell = 0.75 + 0.25 * std::sin(kTwoPi * u * 3);
        // Whole numbers of cycles over 12 s keep the drone's seam clean: 147 Hz and 220 Hz.
        out[i] +=
            0.07 * swell *
            (std::sin(kTwoPi * 147.0 * t) + 0.6 * std::sin(kTwoPi * 220.0 * t) + 0.25 * std::sin(kTwoPi * 294.0 * t));
    }

    // The beat, per bar of eighths: low "dha" and high "ta" strokes, a shaker on every eighth.
    const char pattern[] = "D.TDD.TD";
    for (int bar = 0; bar < kBars; ++bar)
        for (int e = 0; e < 8; ++e) {
            const std::size_t at = samplesFor((bar * 8 + e) * kEighth);
            if (pattern[e] == 'D') mixAt(out, at, drum(85, 0.45, 9.0, 0.25, noise), 0.55, true);
            if (pattern[e] == 'T') mixAt(out, at, drum(330, 0.18, 22.0, 0.5, noise), 0.3, true);
            Buffer shaker(samplesFor(0.06));
            for (std::size_t i = 0; i < shaker.size(); ++i) {
                const double t = static_cast<double>(i) * kDt;
                shaker[i] = noise.next() * std::exp(-t * 70.0);
            }
            // Thin the shaker's hiss towards the top by differencing: it stays crisp, not thick.
            for (std::size_t i = shaker.size() - 1; i > 0; --i) shaker[i] -= shaker[i - 1] * 0.6;
            mixAt(out, at + samplesFor(e % 2 ? 0.02 : 0.0), shaker, e % 2 ? 0.12 : 0.07, true);
        }
    return out;
}

}  // namespace

std::vector<GeneratedSound> generateAll() {
    std::vector<GeneratedSound> all;
    all.push_back({"click.wav", finish(click(), 0.8, true)});
    all.push_back({"settings_click.wav", finish(settingsClick(), 0.4, true)});
    all.push_back({"level_complete.wav", finish(levelComplete(), 0.85, true)});
    all.push_back({"level_failed.wav", finish(levelFailed(), 0.55, true)});
    all.push_back({"kite_cut.wav", finish(kiteCut(), 0.9, true)});
    all.push_back({"background_tune.wav", finish(backgroundTune(), 0.8, false)});
    all.push_back({"wind.wav", finish(wind(), 0.6, false)});
    return all;
}

}  // namespace sky::soundgen
