#pragma once
#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/ui/QuadCuller.h"

namespace sky {

/// A picture of the interface kept from one frame to the next. Most frames draw exactly what the frame before
/// drew (a menu waiting for a press, a card over a paused level), and software GL pays for every blended layer
/// of every pixel each time: while the drawing stays the same it is drawn once into this picture, with its
/// transparency kept, and each later frame lays the picture over the scene in one layer, only where the
/// interface covers something. Made and used only while a GL context is current.
class UiLayer {
public:
    /// Pixels: the picture is laid over the screen in squares of this side that hold some of the interface.
    static constexpr int kTile = 32;
    /// A picture not laid over the screen for this many frames is let go, and its memory with it.
    static constexpr int kIdleFrames = 120;

    UiLayer() = default;
    ~UiLayer();
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;

    /// A change of the screen larger than this share of it is drawn straight onto the screen: repainting that
    /// much of the picture and laying it over costs more than drawing it once.
    static constexpr float kMostRepainted = 0.25f;
    /// Pixels a changed quad's box grows by on each side, for the edge pixels its soft rim blends into.
    static constexpr int kRepaintMargin = 2;
    /// At most this many boxes are repainted in one frame: changes far apart (a draining bar at the top, a hint
    /// at the bottom) keep boxes of their own, so the screen between them is not repainted. Beyond that the
    /// boxes nearest each other are merged.
    static constexpr std::size_t kMaxBoxes = 4;
    /// A changed quad is looked for this many quads ahead in the other drawing before it counts as a changed one
    /// rather than one added or taken away (a counter gaining a digit, a badge appearing).
    static constexpr std::size_t kLookAhead = 8;

    /// How what is to be drawn now differs from what was drawn the frame before.
    enum class Change : std::uint8_t {
        None,  ///< the same quads, bitmaps and screen size, bit for bit
        Few,   ///< some quads changed, came or went, all inside changedBoxes()
        Many,  ///< anything else
    };
    /// A rectangle of pixels from the bottom-left, x1 and y1 past its last column and row.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Box&) const = default;
        long long area() const { return static_cast<long long>(x1 - x0) * (y1 - y0); }
    };
    /// Compares what is to be drawn now (the culled quads, the bitmaps they read at their versions, the screen
    /// size in pixels) with what was drawn the frame before, and remembers it.
    Change compare(const QuadCuller& drawing, int width, int height);
    /// True when the picture already holds what compare was last given.
    bool holdsDrawing() const { return holds_; }
    /// After a Few change: the pixels, old and new places, of the quads that changed, clamped to the screen, in
    /// at most kMaxBoxes boxes that do not overlap.
    const std::vector<Box>& changedBoxes() const { return changed_; }
    /// True between beginDrawing and endDrawing when only changedBoxes() are drawn again: each of them is cleared
    /// and drawn with the scissor on by the caller (repaint), the rest of the picture kept.
    bool repaintsPart() const { return repaintsPart_; }
    /// Clears one of changedBoxes() in the picture and keeps the drawing inside it with the scissor.
    void repaint(const Box& box);
    /// Appends to `indices` the six indices of each of drawing's quads that reach into box, and to `batches`
    /// runs of them that share a batch of drawing's, in drawing's order: all that shows inside the box, and
    /// little else for software GL to set up.
    static void gather(const QuadCuller& drawing, const Box& box, std::vector<std::uint32_t>& indices,
                       std::vector<DrawBatch>& batches);

    /// Binds the picture's framebuffer so that the interface can be drawn into it; false (nothing bound) when the
    /// driver cannot keep one. When the picture held the drawing of the frame before and only a few quads changed,
    /// nothing is cleared and repaintsPart() is true: the caller repaints each changed box; otherwise the whole
    /// picture is cleared to transparent. `restoreFbo` and the scissor test's state come back with endDrawing.
    bool beginDrawing(int width, int height);
    void endDrawing();

    /// The picture's texture: its pixels hold the interface's colours already multiplied by their coverage.
    GLuint texture() const { return color_; }
    /// How a rectangle of the screen is covered from the picture.
    enum class Way : std::uint8_t {
        Opaque,   ///< the picture hides the screen here: its pixels are drawn without blending
        Blended,  ///< the picture's pixels are blended over the screen's
        Fill,     ///< one plain colour lies here and nothing else: it is drawn again, which reads no picture
    };
    /// A rectangle of the screen, pixels from the bottom-left.
    struct Run {
        int x0, y0, x1, y1;
        Way way;
        std::uint32_t fill;  ///< Fill: the first vertex of the quad, in what compare was given
    };
    /// Rectangles over the squares of the screen that the held drawing touches, in the order of Way.
    const std::vector<Run>& runs() const { return runs_; }
    /// Quads that lay the picture over the screen, six indices each, from index first(way) on: Opaque and Blended
    /// ones read the picture at the same pixels, Fill ones carry the fill's colour and lie where it does.
    struct Cover {
        std::vector<Vertex2D> vertices;
        std::vector<std::uint32_t> indices;
        std::size_t firsts[4] = {};
        std::size_t first(Way way) const { return firsts[static_cast<int>(way)]; }
        std::size_t count(Way way) const { return firsts[static_cast<int>(way) + 1] - first(way); }
    };
    /// The runs as quads.
    const Cover& cover() const { return cover_; }
    /// The held picture's cover less the boxes: all of it that a change inside them leaves as it is.
    const Cover& coverOutside(const std::vector<Box>& boxes);
    /// True when the picture holds the drawing of the frame before and only a few quads changed since: the frame
    /// can be laid over the screen from the picture outside changedBoxes(), and the picture repainted inside them.
    bool repaintsLater() const { return change_ == Change::Few && heldBefore_ && holdsPicture(); }
    /// Called every frame the interface is drawn without the picture: lets it go after kIdleFrames.
    void idle();

private:
    struct BatchKey {
        std::uint64_t bitmap, version;
        std::uint32_t firstIndex, indexCount;
        std::uint32_t kind, opaque;
        bool operator==(const BatchKey&) const = default;
    };
    /// One quad of a drawing: its first corner and the batch (bitmap, kind) it is drawn in.
    struct QuadRef {
        std::uint32_t first, batch;
    };
    void free();
    void findCover();
    bool holdsPicture() const { return fbo_ && !unsupported_; }
    static void listQuads(const std::vector<BatchKey>& batches, const std::vector<std::uint32_t>& indices,
                          std::vector<QuadRef>& out);
    /// Adds the pixels of a quad of either drawing to the changed boxes.
    void addChanged(const std::vector<Vertex2D>& v, std::uint32_t first);
    /// Adds pixels to the changed boxes, merging boxes that overlap and, past kMaxBoxes, the nearest ones.
    void addBox(Box box);

    std::vector<Vertex2D> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<BatchKey> batches_, scratch_;
    std::vector<QuadRef> quads_, newQuads_;
    int width_ = 0, height_ = 0;
    bool holds_ = false;
    bool heldBefore_ = false;  ///< the picture held the frame before's drawing when it was compared
    bool repaintsPart_ = false;
    Change change_ = Change::Many;
    std::vector<Box> changed_;
    int idleFrames_ = 0;

    GLuint fbo_ = 0, color_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    GLint restoreFbo_ = 0;
    GLfloat clearColor_[4] = {};
    /// The caller's scissor test, on or off, and its box: the picture's drawing sets its own and gives these back.
    GLboolean restoreScissorOn_ = GL_FALSE;
    GLint restoreScissorBox_[4] = {0, 0, 0, 0};
    bool unsupported_ = false;

    /// How a square of the screen is covered: by how many quads, the last of them, and whether it is opaque.
    struct Tile {
        std::uint32_t quads = 0, last = 0;
        bool opaque = false;
    };
    std::vector<Run> runs_;
    Cover cover_, cut_;
    std::vector<glm::vec4> pieces_, nextPieces_;  ///< coverOutside's pieces of a quad: x0, y0, x1, y1
    std::vector<Tile> tiles_;
};

}  // namespace sky
