// The browser build's WAV reader, built for the desktop so that it runs with the other tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"

namespace sky {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as WAV files store numbers: 0x1234 becomes 0x34, 0x12. Taking an int lets 0xFFFE
// and negative samples through without a cast at the call.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, static_cast<int>(v & 0xffff));
    put16(b, static_cast<int>(v >> 16));
}
// The size field counts the body without its padding: a body of 3 bytes records 3 but takes up 4.
// The id must have at least four characters, since exactly four are copied.
void chunk(Bytes& b, const char* id, const Bytes& body) {
    b.insert(b.end(), id, id + 4);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// The defaults describe a plain 16-bit mono file, so a case names only the fields in which it
// differs.
struct Layout {
    int format = 1;  // 1 integer PCM, 3 float, 0xFFFE extensible
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    int subFormat = 1;  // extensible only
};

// The byte rate and block size are derived from the other fields, so they agree with them: 16-bit
// stereo at 22050 Hz gives blocks of 4 bytes and 88200 bytes a second. A test that wants them to
// disagree has to patch the finished file.
Bytes fmtBody(const Layout& l) {
    Bytes f;
    put16(f, l.format);
    put16(f, l.channels);
    put32(f, static_cast<std::uint32_t>(l.rate));
    put32(f, static_cast<std::uint32_t>(l.rate * l.channels * l.bits / 8));
    put16(f, l.channels * l.bits / 8);
    put16(f, l.bits);
    if (l.format == 0xFFFE) {
        // Counts the extension bytes that follow this field: 2 + 4 + 2 + 14 = 22.
        put16(f, 22);
        put16(f, l.bits);
        put32(f, 0);
        put16(f, l.subFormat);
        for (int i = 0; i < 14; ++i) f.push_back(0);  // the rest of the sub-format's GUID
    }
    return f;
}

// `before` holds complete chunks, headers and padding included, and goes between the format and
// the data. The RIFF size leaves out the 8 bytes of its own header: one 16-bit mono sample makes a
// body of 38 and a file of 46 bytes.
Bytes wav(const Layout& l, const Bytes& data, const Bytes& before = {}) {
    Bytes body{'W', 'A', 'V', 'E'};
    chunk(body, "fmt ", fmtBody(l));
    body.insert(body.end(), before.begin(), before.end());
    chunk(body, "data", data);
    Bytes file{'R', 'I', 'F', 'F'};
    put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Copies the bit pattern through memcpy, because reading a float through an integer pointer is
// undefined behaviour.
Bytes floats(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        put32(b, u);
    }
    return b;
}

// The channels and samples are what the reader should give back, not what the file holds: the
// six-channel case expects 2.
struct Case {
    const char* name;
    Bytes file;
    int channels;
    std::vector<std::int16_t> samples;
};

// Expected values follow from the conversion to 16 bits. An 8-bit sample is (v - 128) * 256, so
// 255 gives 32512; 24-bit and 32-bit ones keep their top two bytes; floats are scaled by 32767, so
// -1 gives -32767 and not -32768.
std::vector<Case> readableFiles() {
    Bytes odd;
    chunk(odd, "LIST", {'a', 'b', 'c'});  // an odd-sized chunk is padded to an even size
    return {
        {"16-bit mono", wav({}, {0x01, 0x00, 0xff, 0x7f, 0x00, 0x80}), 1, {1, 32767, -32768}},
        {"16-bit stereo",
         wav({.channels = 2}, {0x01, 0x00, 0xff, 0x7f, 0x00, 0x80, 0xfe, 0xff}),
         2,
         {1, 32767, -32768, -2}},
        {"8-bit stereo is unsigned", wav({.channels = 2, .bits = 8}, {0, 128, 255, 129}), 2, {-32768, 0, 32512, 256}},
        {"24-bit keeps the top bytes", wav({.bits = 24}, {0xff, 0xff, 0x7f, 0x00, 0x00, 0x80}), 1, {32767, -32768}},
        {"32-bit integer", wav({.bits = 32}, {0, 0, 0x34, 0x12}), 1, {0x1234}},
        {"float, clamped, NaN silent",
         wav({.format = 3, .bits = 32}, floats({1.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})),
         1,
         {32767, -32767, 32767, 0}},
        {"extensible PCM", wav({.format = 0xFFFE, .channels = 1, .bits = 16, .subFormat = 1}, {0x02, 0x00}), 1, {2}},
        {"six channels keep the front two", wav({.channels = 6, .bits = 8}, {128, 255, 0, 0, 0, 0}), 2, {0, 32512}},
        {"a chunk before the data is skipped", wav({}, {0x05, 0x00}, odd), 1, {5}},
    };
}

TEST(WebWav, ReadsEveryUncompressedLayoutAsSixteenBitSamples) {
    for (const Case& c : readableFiles()) {
        SCOPED_TRACE(c.name);
        PcmData pcm;
        std::string error;
        ASSERT_TRUE(parseWav(c.file, pcm, error)) << error;
        EXPECT_EQ(pcm.sampleRate, 22050);
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.samples, c.samples);
    }
}

TEST(WebWav, AFileCutShortKeepsItsWholeFrames) {
    Bytes file = wav({.channels = 2}, {1, 0, 2, 0, 3, 0, 4, 0});
    // The data header still claims 8 bytes, but 5 remain: one whole 4-byte frame and a byte that
    // must be dropped.
    file.resize(file.size() - 3);  // the last frame loses most of its right sample
    PcmData pcm;
    std::string error;
    ASSERT_TRUE(parseWav(file, pcm, error)) << error;
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1, 2}));
}

// Pairs each file with a part of the message expected for it, so the tests check the reason for
// the refusal as well as the refusal. The hand-made headers carry a RIFF size of 0, and the reader
// is still expected to name the missing chunk.
std::vector<std::pair<Bytes, const char*>> refusedFiles() {
    Bytes noData{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(noData, "fmt ", fmtBody({}));
    Bytes noFmt{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    chunk(noFmt, "data", {0, 0});
    Bytes tinyBlocks = wav({}, {0, 0});
    // Skips the 12-byte file header, the 8-byte chunk header and 12 bytes of format fields to
    // reach the low byte of the block size, which was 2.
    tinyBlocks[12 + 8 + 12] = 1;  // block size 1 for 16-bit samples
    return {
        {{}, "empty file"},
        {{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no RIFF/WAVE header"},
        {noFmt, "no format chunk"},
        {noData, "no data chunk"},
        {wav({.format = 2, .bits = 4}, {0, 0}), "only uncompressed PCM"},
        {wav({.format = 3, .bits = 64}, Bytes(8, 0)), "only uncompressed PCM"},
        {wav({.channels = 0}, {0, 0}), "unsupported layout: 0 channel(s)"},
        {wav({.rate = 10}, {0, 0}), "unsupported layout: 1 channel(s) at 10 Hz"},
        {tinyBlocks, "block size 1 too small"},
    };
}

TEST(WebWav, RefusesWhatItCannotPlayAndSaysWhy) {
    for (const auto& [file, why] : refusedFiles()) {
        SCOPED_TRACE(why);
        PcmData pcm;
        std::string error;
        EXPECT_FALSE(parseWav(file, pcm, error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

// The process id keeps test processes running at the same time out of each other's files.
std::filesystem::path scratchFolder() {
    return std::filesystem::temp_directory_path() / ("skycut-web-wav-" + std::to_string(::getpid()));
}

// The stream is a temporary that closes at the end of its statement, so the bytes are written out
// before the path is handed to a reader.
std::string writeFile(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path folder = scratchFolder();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A clip read from a file learns its length from the file's header and decodes nothing until its samples are
// asked for: what it says and what it plays are what a whole read makes of the file, and a file the reader
// refuses is refused with the whole read's message.
TEST(WebWav, AClipKnowsItsLengthFromTheHeaderAsAWholeReadWould) {
    std::vector<Case> files = readableFiles();
    Bytes cut = wav({.channels = 2}, {1, 0, 2, 0, 3, 0, 4, 0});
    cut.resize(cut.size() - 3);
    files.push_back({"cut short", cut, 2, {1, 2}});
    Bytes tune(3 * kWavHeadBytes, 7);  // samples running past the head a probe is given
    Bytes after;
    chunk(after, "LIST", {'x', 'y'});
    // The 10 bytes added after the samples would count as 5 more mono frames if the length were
    // taken from the file's size instead of the data chunk's.
    Bytes tail = wav({}, tune);
    tail.insert(tail.end(), after.begin(), after.end());  // a chunk after the samples, past the head
    // The expected samples stay empty in the long cases because the loop below compares the clip
    // with parseWav's result and does not read them.
    files.push_back({"long", wav({}, tune), 1, {}});
    files.push_back({"a chunk after the samples", tail, 1, {}});
    Bytes longBefore;
    chunk(longBefore, "LIST", Bytes(2 * kWavHeadBytes, 1));  // the format chunk is in the head, the data not
    files.push_back({"a long chunk before the samples", wav({}, {9, 0}, longBefore), 1, {9}});
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        PcmData whole;
        std::string why;
        ASSERT_TRUE(parseWav(files[i].file, whole, why)) << why;
        std::string error;
        const auto clip = AudioClip::fromFile(writeFile("good" + std::to_string(i) + ".wav", files[i].file), error);
        ASSERT_TRUE(clip) << error;
        // The length is asked for before samples(), so it is checked while nothing has been
        // decoded yet.
        EXPECT_EQ(clip->frames(), whole.frames());
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(whole.seconds()));
        const auto played = clip->samples();
        EXPECT_EQ(played->samples, whole.samples);
        EXPECT_EQ(played->channels, whole.channels);
    }
    const auto refused = refusedFiles();
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].second);
        PcmData whole;
        std::string why;
        ASSERT_FALSE(parseWav(refused[i].first, whole, why));
        const std::string path = writeFile("bad" + std::to_string(i) + ".wav", refused[i].first);
        std::string error;
        EXPECT_FALSE(AudioClip::fromFile(path, error));
        // The whole message is compared here, not a part of it: the clip adds only the path and a
        // colon before the reader's own words.
        EXPECT_EQ(error, path + ": " + why);
    }
    std::filesystem::remove_all(scratchFolder());
}

}  // namespace
}  // namespace sky
