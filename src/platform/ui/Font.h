#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/Bitmap.h"

namespace sky {

enum class FontStyle { Regular, Bold };

/// One glyph of a font's signed-distance atlas, in the font's base pixel size, y up from the baseline.
struct Glyph {
    float advance = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< quad corners relative to the pen
    /// Atlas coordinates: u across its width, v down over Font::kMaxAtlasHeight rows however tall the atlas is
    /// yet, so that text laid out before the atlas grows still points at its glyphs (drawing scales v by
    /// Font::rowScale).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool visible = false;
};

/// DejaVu Sans (fonts-dejavu-core) rendered into a signed-distance atlas on demand, so one atlas serves
/// every size and gives clean outlines and shadows. Laying text out needs only a glyph's metrics and its place
/// in the atlas; its distance field is baked when the atlas is next drawn, so a run that draws nothing never
/// bakes one, and the glyphs a frame first shows are baked together, on several threads.
class Font {
public:
    /// Glyphs are made at this size; other sizes scale them.
    static constexpr float kBasePx = 48;
    /// The atlas value of a glyph's edge, and how much it falls per base pixel away from the edge.
    static constexpr float kEdge = 160.0f / 255.0f;
    static constexpr float kPerPixel = 20.0f / 255.0f;
    /// The atlas's width in pixels. It starts a few rows of glyphs tall and doubles its height whenever a glyph
    /// does not fit, up to kMaxAtlasHeight, so that a screen pays only for the glyphs it shows.
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kFirstAtlasHeight = 128;
    static constexpr int kMaxAtlasHeight = 2048;
    /// What a glyph's v is multiplied by to reach the rows of this atlas: a power of two, so exactly.
    static float rowScale(const Bitmap& atlas) {
        return atlas.empty() ? 1.0f : static_cast<float>(kMaxAtlasHeight) / static_cast<float>(atlas.height());
    }

    /// The game's font in that style, loaded once. Never null; a font whose file is missing draws nothing.
    static Font& get(FontStyle style);

    explicit Font(const std::string& file);
    ~Font();
    bool ok() const { return ok_; }
    const Glyph& glyph(std::uint32_t codepoint);
    /// Extra advance between two codepoints, base pixels.
    float kerning(std::uint32_t a, std::uint32_t b);
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  ///< negative
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    /// The distance field in the red channel (every channel holds it), rows from the top, with every glyph asked
    /// for so far baked into it.
    const Bitmap& atlas();
    /// The atlas as a draw batch names it: the same bitmap as atlas(), whose newest glyphs may not be baked yet.
    /// bakeGlyphs() fills them in before it is drawn.
    const Bitmap& atlasToDraw() const { return atlas_; }
    /// Rows the atlas has, or has at its next bake when a glyph laid out since made it grow.
    int atlasHeight() const { return height_; }
    /// Bakes the distance fields of glyphs asked for since the last bake; cheap when there are none.
    void bakeGlyphs();
    /// Glyphs asked for but not yet baked.
    std::size_t glyphsToBake() const { return toBake_.size(); }
    /// Bakes what both of the game's fonts still owe, before the interface is drawn.
    static void bakeAllGlyphs();
    /// Works out, now and on several threads, the distance fields of these characters' glyphs, so that the frame
    /// that first shows one only copies its field into the atlas. Where glyphs lie in the atlas, and so every
    /// picture, stays as the frames ask for them. Start-up calls it off the main thread, while nothing else uses
    /// the font.
    void bakeAhead(const std::vector<std::uint32_t>& codepoints);
    /// Glyphs worked out ahead and not yet copied into the atlas.
    std::size_t glyphsBakedAhead() const { return ahead_.size(); }
    /// Like bakeAhead, without waiting: the fields are worked out one by one on a kept worker thread while the
    /// game goes on (a start's first frame, say, which does not show these characters). A frame that shows one
    /// before it is ready works it out itself, or waits for the one glyph the worker is on. Pictures come out
    /// the same as without it. Call it while nothing else uses the font; afterwards it may be used at once.
    void bakeAheadInBackground(const std::vector<std::uint32_t>& codepoints);

    /// Width in pixels of one line of text at a size (no line breaks).
    float lineWidth(std::string_view utf8, float sizePx);

private:
    /// A glyph placed in the atlas whose distance field is still to be drawn there.
    struct ToBake {
        int index;  ///< the font's glyph index
        int x, y;   ///< top-left corner in the atlas, pixels
        int w, h;   ///< size in the atlas, pixels
    };
    void bake(const ToBake& g);
    /// A distance field worked out ahead of the glyph's place in the atlas.
    struct Field {
        int w = 0, h = 0;
        std::vector<unsigned char> values;
    };
    struct Impl;
    /// The distance field of a glyph as stb makes it; empty when it makes none. Reads the font only, so it may
    /// run on any thread.
    static Field field(const Impl& font, float scale, int index);
    /// Glyphs whose fields are worked out in the background, shared with the worker that works them out.
    struct Later;
    /// The field of a glyph of a background batch, claimed from the worker and worked out now if it has not
    /// begun it, else waited for; null when no batch holds the glyph. Any baking thread may ask.
    const Field* fromLater(int index) const;
    /// Lets go of the background fields of glyphs that landed in the atlas.
    void dropLanded();
    /// The glyph indices of characters not placed or worked out yet, each once, that can be drawn.
    std::vector<int> glyphsToWorkOut(const std::vector<std::uint32_t>& codepoints) const;
    /// The font's glyph for a character, 0 (its missing-glyph glyph) when it has none.
    int glyphIndex(std::uint32_t codepoint) const;
    /// Whether a glyph's box is the right way round and small enough for the atlas, and its outline few enough
    /// points to make its field in good time; logs it when not.
    bool drawable(int index, bool report = true) const;

    std::shared_ptr<Impl> impl_;  ///< shared with background work
    std::vector<ToBake> toBake_;
    bool ok_ = false;
    std::string file_;  ///< for messages
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, scale_ = 1;
    Bitmap atlas_;
    bool fullReported_ = false;
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    std::unordered_map<int, Field> ahead_;              ///< by glyph index, until it lands in the atlas
    std::vector<std::shared_ptr<Later>> later_;         ///< background batches, oldest first
    std::unordered_map<std::uint64_t, float> kerning_;  ///< looking pairs up in the font's tables is slow
    int penX_ = 1, penY_ = 1, rowH_ = 0;
    int height_ = kFirstAtlasHeight;
};

/// Decodes UTF-8; bad bytes read as U+FFFD.
std::vector<std::uint32_t> decodeUtf8(std::string_view s);

}  // namespace sky
