#include "platform/ui/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <span>

#include "platform/data/MappedFile.h"
#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"

// The library's own code is not held to our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace sky {

namespace {
constexpr int kPadding = 8;
/// The widest and tallest distance field a glyph may ask for, pixels with its padding. The game's glyphs at the
/// base size are a few dozen pixels; a damaged glyph box can claim millions, more than the atlas could ever hold.
constexpr int kMaxGlyphSide = 256;
/// The most pixel-by-outline-point steps one glyph's distance field may take. A game glyph takes about a
/// million (70 x 70 pixels, 200 points); a damaged outline of thousands of points over a large box would take
/// minutes.
constexpr double kMaxGlyphWork = 1 << 24;
/// Glyphs one baking thread takes on at least (fewer are not worth a thread), and threads at most.
constexpr std::size_t kGlyphsPerThread = 6;
constexpr std::size_t kMaxBakeThreads = 4;
const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

/// stb reads a font's tables where the font says they are, without checking: the table directory and the
/// tables it reads when it opens the font must lie inside the file, with the sizes they need. Empty when they
/// do; otherwise what is wrong. A plain TrueType font only (no collections).
std::string checkTables(std::span<const std::uint8_t> f) {
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(f[at] << 8 | f[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    if (f.size() < 12) return "shorter than a font's header";
    const std::uint32_t version = u32(0);
    if (version != 0x00010000u && version != 0x74727565u) return "not a TrueType font";
    const std::size_t count = u16(4);
    if (12 + 16 * count > f.size()) return "its table directory runs past the end of the file";
    std::map<std::string, std::pair<std::size_t, std::size_t>> tables;  // tag: offset, length
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 12 + 16 * i;
        const std::uint64_t offset = u32(at + 8), length = u32(at + 12);
        if (offset + length > f.size()) return "a table runs past the end of the file";
        // stb reads the first table of a name; a second one of the same name must not be the one checked.
        tables.emplace(std::string(reinterpret_cast<const char*>(&f[at]), 4), std::pair{offset, length});
    }
    // The smallest size of each table stb reads on opening: head to indexToLocFormat, hhea to numberOfHMetrics.
    for (const auto& [tag, least] : std::map<std::string, std::size_t>{
             {"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 0}, {"loca", 0}, {"glyf", 0}, {"maxp", 6}}) {
        auto it = tables.find(tag);
        if (it == tables.end()) return "it has no " + tag + " table";
        if (it->second.second < least) return "its " + tag + " table is too short";
    }
    const auto [cmap, cmapLength] = tables["cmap"];
    const std::size_t subtables = u16(cmap + 2);
    if (4 + 8 * subtables > cmapLength) return "its cmap table lists more encodings than it holds";
    for (std::size_t i = 0; i < subtables; ++i)
        if (u32(cmap + 4 + 8 * i + 4) + 8 > cmapLength) return "an encoding of its cmap table lies outside it";
    const std::size_t glyphs = u16(tables["maxp"].first + 4);
    const std::size_t locaEntry = u16(tables["head"].first + 50) == 0 ? 2 : 4;
    if ((glyphs + 1) * locaEntry > tables["loca"].second) return "its loca table is shorter than its glyphs need";
    // Each glyph's outline lies inside the glyf table, in order, with room for its bounding box.
    const auto [loca, locaLength] = tables["loca"];
    const std::size_t glyfLength = tables["glyf"].second;
    auto glyphAt = [&, loca = loca](std::size_t g) -> std::size_t {
        return locaEntry == 2 ? 2 * static_cast<std::size_t>(u16(loca + 2 * g)) : u32(loca + 4 * g);
    };
    for (std::size_t g = 0; g < glyphs; ++g) {
        const std::size_t start = glyphAt(g), end = glyphAt(g + 1);
        if (end < start || end > glyfLength || (end > start && end - start < 10))
            return "glyph " + std::to_string(g) + " lies outside its glyf table";
    }
    if (4 * static_cast<std::size_t>(u16(tables["hhea"].first + 34)) > tables["hmtx"].second)
        return "its hmtx table is shorter than its metrics need";
    return {};
}

/// Composite glyphs made of composite glyphs, at most, and the parts one glyph may come to in all (an accented
/// letter has two or three); stb follows parts without a limit.
constexpr int kMaxGlyphNesting = 8;
constexpr std::size_t kMaxGlyphParts = 256;

/// stb reads a glyph's outline without checking it against the glyph's bytes: the points, their flags and
/// coordinates, and the parts of a composite glyph must lie inside it. It also reads one point past the last when
/// the last contour starts off the curve, stops on a composite part placed by matching points, and follows parts
/// that contain themselves for ever. Each glyph is checked once, with the nesting and part count it comes to.
class OutlineCheck {
public:
    explicit OutlineCheck(const stbtt_fontinfo& info) : info_(info) {}

    /// Empty when the glyph's outline is sound; otherwise what is wrong.
    std::string operator()(int index) { return check(index).wrong; }

private:
    struct Result {
        std::string wrong;
        int nesting = 0;
        std::size_t parts = 0;
    };

    std::size_t u16(std::size_t at) const { return static_cast<std::size_t>(info_.data[at] << 8 | info_.data[at + 1]); }
    std::size_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }

    Result check(int index) {
        if (index < 0 || index >= info_.numGlyphs) return {};  // stb draws nothing for it
        if (auto it = done_.find(index); it != done_.end()) return it->second;
        if (!open_.insert(index).second) return {"its parts contain themselves"};
        Result r = read(index);
        open_.erase(index);
        return done_[index] = r;
    }

    Result read(int index) {
        const auto i = static_cast<std::size_t>(index);
        const auto loca = static_cast<std::size_t>(info_.loca);
        const std::size_t start = info_.indexToLocFormat == 0 ? 2 * u16(loca + 2 * i) : u32(loca + 4 * i);
        const std::size_t end = info_.indexToLocFormat == 0 ? 2 * u16(loca + 2 * i + 2) : u32(loca + 4 * i + 4);
        if (end <= start) return {};  // no outline (the tables were checked when the font was opened)
        const std::size_t g = static_cast<std::size_t>(info_.glyf) + start, length = end - start;
        auto at16 = [&](std::size_t at) { return u16(g + at); };
        const auto contours = static_cast<std::int16_t>(at16(0));
        if (contours > 0) return points(g, length, static_cast<std::size_t>(contours));
        if (contours == 0) return {};
        Result r;
        std::size_t at = 10;
        for (bool more = true; more;) {
            if (at + 4 > length) return {"its parts run past its bytes"};
            const std::size_t flags = at16(at), part = at16(at + 2);
            if (!(flags & 2)) return {"a part is placed by matching points"};
            at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0);
            if (at > length) return {"its parts run past its bytes"};
            const Result p = check(static_cast<int>(part));
            if (!p.wrong.empty()) return {"its part, glyph " + std::to_string(part) + ": " + p.wrong};
            r.nesting = std::max(r.nesting, p.nesting + 1);
            r.parts += 1 + p.parts;
            if (r.nesting > kMaxGlyphNesting) return {"its parts nest deeper than " + std::to_string(kMaxGlyphNesting)};
            if (r.parts > kMaxGlyphParts)
                return {"it is made of more than " + std::to_string(kMaxGlyphParts) + " parts"};
            more = flags & 32;
        }
        return r;
    }

    /// A simple glyph: its contours' last points, instructions, flags and coordinates.
    Result points(std::size_t g, std::size_t length, std::size_t contours) const {
        const std::uint8_t* d = info_.data + g;
        auto at16 = [&](std::size_t at) { return u16(g + at); };
        if (12 + 2 * contours > length) return {"its contours run past its bytes"};
        for (std::size_t c = 1; c < contours; ++c)
            if (at16(10 + 2 * c) <= at16(8 + 2 * c)) return {"its contours are out of order"};
        const std::size_t count = at16(8 + 2 * contours) + 1;
        const std::size_t lastStart = contours > 1 ? at16(6 + 2 * contours) + 1 : 0;
        std::size_t at = 12 + 2 * contours + at16(10 + 2 * contours);  // past the instructions
        std::size_t flagged = 0, coordinates = 0;
        bool lastStartsOff = false;
        while (flagged < count) {
            if (at >= length) return {"its points run past its bytes"};
            const std::uint8_t flag = d[at++];
            std::size_t times = 1;
            if (flag & 8) {
                if (at >= length) return {"its points run past its bytes"};
                times += d[at++];
            }
            for (std::size_t k = 0; k < times && flagged < count; ++k, ++flagged) {
                if (flagged == lastStart) lastStartsOff = !(flag & 1);
                coordinates += ((flag & 2) ? 1 : (flag & 16) ? 0 : 2) + ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
            }
        }
        if (at + coordinates > length) return {"its points run past its bytes"};
        if (lastStartsOff && lastStart + 1 == count) return {"its last contour is one point off the curve"};
        return {};
    }

    const stbtt_fontinfo& info_;
    std::map<int, Result> done_;
    std::set<int> open_;
};

}  // namespace

struct Font::Impl {
    /// The library reads the font where it lies, and only the outlines of the glyphs the game shows: the file is
    /// mapped, not read, so that the rest of it takes no memory.
    MappedFile data;
    stbtt_fontinfo info{};
};

struct Font::Later {
    enum State : int { Waiting, Working, Ready, Landed };
    std::vector<int> indices;
    std::unordered_map<int, std::size_t> slotOf;  ///< by glyph index; not changed once the batch is posted
    std::vector<Field> fields;
    std::unique_ptr<std::atomic<int>[]> states;  ///< State of each slot; Waiting ones may be claimed by anyone
    mutable std::mutex mutex;
    mutable std::condition_variable ready;

    explicit Later(std::vector<int> glyphs) : indices(std::move(glyphs)), fields(indices.size()) {
        states = std::make_unique<std::atomic<int>[]>(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            states[i] = Waiting;
            slotOf.emplace(indices[i], i);
        }
    }

    /// Works the slot's field out when no one has begun it; true when this thread did.
    bool claim(std::size_t slot, const Impl& font, float scale) {
        int expected = Waiting;
        if (!states[slot].compare_exchange_strong(expected, Working)) return false;
        fields[slot] = Font::field(font, scale, indices[slot]);
        {
            std::lock_guard lock(mutex);
            states[slot] = Ready;
        }
        ready.notify_all();
        return true;
    }
};

Font& Font::get(FontStyle style) {
    static Font regular(std::string(kFontDir) + "DejaVuSans.ttf");
    static Font bold(std::string(kFontDir) + "DejaVuSans-Bold.ttf");
    return style == FontStyle::Bold ? bold : regular;
}

Font::Font(const std::string& file) : impl_(std::make_shared<Impl>()) {
    impl_->data = MappedFile(file);
    if (impl_->data.empty()) {
        logError("Font not loaded: " + file + ": missing or not a TrueType font (install fonts-dejavu-core)");
        return;
    }
    if (const std::string wrong = checkTables(impl_->data.bytes()); !wrong.empty()) {
        logError("Font not loaded: " + file + ": " + wrong + " (install fonts-dejavu-core)");
        return;
    }
    if (!stbtt_InitFont(&impl_->info, impl_->data.data(), 0)) {
        logError("Font not loaded: " + file + ": missing or not a TrueType font (install fonts-dejavu-core)");
        return;
    }
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    if (a - d <= 0) {
        // Glyphs are scaled by the line's height, ascender to descender; none would have a size.
        logError("Font not loaded: " + file + ": its ascender is not above its descender (install fonts-dejavu-core)");
        return;
    }
    ok_ = true;
    file_ = file;
    scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBasePx);
    ascent_ = a * scale_;
    descent_ = d * scale_;
    lineGap_ = g * scale_;
}

Font::~Font() = default;

const Glyph& Font::glyph(std::uint32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    Glyph g;
    if (!ok_) return glyphs_[cp] = g;
    const int index = glyphIndex(cp);
    if (index == 0 && cp != 0xFFFD && cp > 32) return glyphs_[cp] = glyph(0xFFFD);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &adv, &lsb);
    g.advance = adv * scale_;
    if (!drawable(index)) return glyphs_[cp] = g;
    // The box stb's distance field will fill: the glyph's bitmap box grown by the padding on every side.
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, scale_, scale_, &ix0, &iy0, &ix1, &iy1);
    if (ix0 == ix1 || iy0 == iy1) return glyphs_[cp] = g;  // a space: nothing to draw
    const int w = ix1 - ix0 + 2 * kPadding, h = iy1 - iy0 + 2 * kPadding;
    const int xoff = ix0 - kPadding, yoff = iy0 - kPadding;
    if (penX_ + w + 1 > kAtlasWidth) {
        penX_ = 1;
        penY_ += rowH_ + 1;
        rowH_ = 0;
    }
    // Rows are added at the bottom, so the glyphs placed so far keep their pixels and their coordinates.
    while (penY_ + h + 1 > height_ && height_ < kMaxAtlasHeight) height_ *= 2;
    if (penY_ + h + 1 > height_ || w + 2 > kAtlasWidth) {
        if (!fullReported_) logError("Font atlas is full; further glyphs are left out");
        fullReported_ = true;
        return glyphs_[cp] = g;
    }
    g.u0 = static_cast<float>(penX_) / kAtlasWidth;
    g.v0 = static_cast<float>(penY_) / kMaxAtlasHeight;
    g.u1 = static_cast<float>(penX_ + w) / kAtlasWidth;
    g.v1 = static_cast<float>(penY_ + h) / kMaxAtlasHeight;
    g.x0 = static_cast<float>(xoff);
    g.x1 = static_cast<float>(xoff + w);
    g.y1 = static_cast<float>(-yoff);
    g.y0 = static_cast<float>(-yoff - h);
    g.visible = true;
    toBake_.push_back({index, penX_, penY_, w, h});
    penX_ += w + 1;
    rowH_ = std::max(rowH_, h);
    return glyphs_[cp] = g;
}

int Font::glyphIndex(std::uint32_t cp) const {
    const int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    // A damaged character map can name a glyph the font does not have (past its count, or below 0 where a 32-bit
    // glyph number is read as an int); that character has no glyph.
    return index < 0 || index >= impl_->info.numGlyphs ? 0 : index;
}

bool Font::drawable(int index, bool report) const {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_GetGlyphBox(&impl_->info, index, &x0, &y0, &x1, &y1)) return true;  // no outline, nothing drawn
    // The box in pixels as stb will size the field, worked in double so that no box can overflow.
    const double s = scale_;
    const double w = std::ceil(x1 * s) - std::floor(x0 * s) + 2 * kPadding;
    const double h = std::ceil(y1 * s) - std::floor(y0 * s) + 2 * kPadding;
    const auto box = [&] {
        return std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1);
    };
    if (x1 < x0 || y1 < y0 || w > kMaxGlyphSide || h > kMaxGlyphSide) {
        if (report)
            logError("Font " + file_ + ": glyph " + std::to_string(index) + " has a box of " + box() +
                     " units, not a glyph that fits the atlas; it is left out");
        return false;
    }
    if (const std::string wrong = OutlineCheck(impl_->info)(index); !wrong.empty()) {
        if (report)
            logError("Font " + file_ + ": glyph " + std::to_string(index) + "'s outline cannot be read (" + wrong +
                     "); it is left out");
        return false;
    }
    // Every pixel of the field measures its distance to every piece of the outline.
    stbtt_vertex* points = nullptr;
    const int count = stbtt_GetGlyphShape(&impl_->info, index, &points);
    stbtt_FreeShape(&impl_->info, points);
    if (w * h * count > kMaxGlyphWork) {
        if (report)
            logError("Font " + file_ + ": glyph " + std::to_string(index) + " has " + std::to_string(count) +
                     " outline points in a box of " + box() + " units, far more than a glyph needs; it is left out");
        return false;
    }
    return true;
}

Font::Field Font::field(const Impl& font, float scale, int index) {
    Field f;
    int xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&font.info, scale, index, kPadding, static_cast<unsigned char>(kEdge * 255),
                                           kPerPixel * 255, &f.w, &f.h, &xoff, &yoff);
    if (!sdf) return {};
    f.values.assign(sdf, sdf + static_cast<std::size_t>(f.w) * static_cast<std::size_t>(f.h));
    stbtt_FreeSDF(sdf, nullptr);
    return f;
}

void Font::bake(const ToBake& t) {
    // Only looked up here: glyphs bake side by side, and the fields worked out ahead go once they all landed.
    const auto ahead = ahead_.find(t.index);
    const Field* later = ahead == ahead_.end() ? fromLater(t.index) : nullptr;
    const Field made = ahead == ahead_.end() && !later ? field(*impl_, scale_, t.index) : Field{};
    const Field& f = ahead != ahead_.end() ? ahead->second : later ? *later : made;
    if (f.values.empty()) return;
    // The field is the size glyph() placed, as both come from the same box; clipped to it all the same.
    auto& px = atlas_.pixels();
    for (int y = 0; y < std::min(f.h, t.h); ++y)
        for (int x = 0; x < std::min(f.w, t.w); ++x) {
            const unsigned char v = f.values[static_cast<std::size_t>(y * f.w + x)];
            px[static_cast<std::size_t>(t.y + y) * kAtlasWidth + static_cast<std::size_t>(t.x + x)] = v;
        }
}

std::vector<int> Font::glyphsToWorkOut(const std::vector<std::uint32_t>& codepoints) const {
    std::vector<int> todo;
    for (std::uint32_t cp : codepoints) {
        if (glyphs_.count(cp)) continue;  // placed already: baked, or owed by the next bake
        int index = glyphIndex(cp);
        if (index == 0 && cp != 0xFFFD && cp > 32) index = glyphIndex(0xFFFD);
        if (ahead_.count(index) || std::find(todo.begin(), todo.end(), index) != todo.end()) continue;
        if (std::any_of(later_.begin(), later_.end(), [index](const auto& l) { return l->slotOf.count(index); }))
            continue;
        // A glyph that cannot be drawn is reported when a text first asks for it, not here.
        if (drawable(index, false)) todo.push_back(index);
    }
    return todo;
}

void Font::bakeAhead(const std::vector<std::uint32_t>& codepoints) {
    if (!ok_) return;
    const std::vector<int> todo = glyphsToWorkOut(codepoints);
    std::vector<Field> fields(todo.size());
    WorkerPool::shared().forEach(todo.size(), std::min(kMaxBakeThreads, todo.size() / kGlyphsPerThread),
                                 [&](std::size_t i) { fields[i] = field(*impl_, scale_, todo[i]); });
    for (std::size_t i = 0; i < todo.size(); ++i)
        if (!fields[i].values.empty()) ahead_.emplace(todo[i], std::move(fields[i]));
}

void Font::bakeAheadInBackground(const std::vector<std::uint32_t>& codepoints) {
    if (!ok_) return;
    std::vector<int> todo = glyphsToWorkOut(codepoints);
    if (todo.empty()) return;
    auto batch = std::make_shared<Later>(std::move(todo));
    later_.push_back(batch);
    // The worker holds the font's data and the batch, so that neither goes while it works.
    WorkerPool::shared().post([batch, font = impl_, scale = scale_] {
        for (std::size_t i = 0; i < batch->indices.size(); ++i) batch->claim(i, *font, scale);
    });
}

const Font::Field* Font::fromLater(int index) const {
    for (const auto& batch : later_) {
        const auto it = batch->slotOf.find(index);
        if (it == batch->slotOf.end()) continue;
        const std::size_t slot = it->second;
        if (batch->states[slot] == Later::Landed) return nullptr;
        if (!batch->claim(slot, *impl_, scale_)) {
            std::unique_lock lock(batch->mutex);
            batch->ready.wait(lock, [&] { return batch->states[slot] != Later::Working; });
        }
        return &batch->fields[slot];
    }
    return nullptr;
}

void Font::dropLanded() {
    for (const ToBake& t : toBake_)
        for (const auto& batch : later_)
            if (const auto it = batch->slotOf.find(t.index); it != batch->slotOf.end()) {
                std::lock_guard lock(batch->mutex);
                if (batch->states[it->second] == Later::Ready) {
                    batch->fields[it->second] = {};
                    batch->states[it->second] = Later::Landed;
                }
            }
}

void Font::bakeGlyphs() {
    if (toBake_.empty()) return;
    // One byte a pixel: GL draws the atlas from its red channel alone, so RGBA would hold three copies for nothing.
    // Made as tall as the glyphs placed so far need, and grown in place, once for each doubling, when they need
    // more; the GL copy follows it (its id stays).
    if (atlas_.empty())
        atlas_ = Bitmap::grey(kAtlasWidth, height_);
    else
        atlas_.growTo(height_);
    // Each glyph writes its own rectangle of the atlas and stb only reads the font, so glyphs bake side by side.
    std::size_t threads = std::min(kMaxBakeThreads, toBake_.size() / kGlyphsPerThread);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threads = 0;  // a browser page without workers has one thread
#endif
    if (threads <= 1)
        for (const ToBake& t : toBake_) bake(t);
    else
        WorkerPool::shared().forEach(toBake_.size(), threads, [this](std::size_t i) { bake(toBake_[i]); });
    for (const ToBake& t : toBake_) ahead_.erase(t.index);
    dropLanded();
    toBake_.clear();
    atlas_.touch();
}

const Bitmap& Font::atlas() {
    bakeGlyphs();
    return atlas_;
}

void Font::bakeAllGlyphs() {
    get(FontStyle::Regular).bakeGlyphs();
    get(FontStyle::Bold).bakeGlyphs();
}

float Font::kerning(std::uint32_t a, std::uint32_t b) {
    if (!ok_) return 0;
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
    if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
    return kerning_[key] = stbtt_GetGlyphKernAdvance(&impl_->info, glyphIndex(a), glyphIndex(b)) * scale_;
}

float Font::lineWidth(std::string_view utf8, float sizePx) {
    const float k = sizePx / kBasePx;
    float w = 0;
    std::uint32_t prev = 0;
    for (std::uint32_t cp : decodeUtf8(utf8)) {
        if (prev) w += kerning(prev, cp);
        w += glyph(cp).advance;
        prev = cp;
    }
    return w * k;
}

std::vector<std::uint32_t> decodeUtf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        bool bad = false;
        for (int k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

}  // namespace sky
