#pragma once
#include <cstdint>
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

    /// Compares what is to be drawn now (the culled quads, the bitmaps they read at their versions, the screen
    /// size in pixels) with what was drawn the frame before, and remembers it. True when the two are the same.
    bool sameAsBefore(const QuadCuller& drawing, int width, int height);
    /// True when the picture already holds what sameAsBefore was last given.
    bool holdsDrawing() const { return holds_; }

    /// Binds the picture's framebuffer, cleared to transparent, so that the interface can be drawn into it;
    /// false (nothing bound) when the driver cannot keep one. `restoreFbo` is bound again by endDrawing.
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
        std::uint32_t fill;  ///< Fill: the first vertex of the quad, in what sameAsBefore was given
    };
    /// Rectangles over the squares of the screen that the held drawing touches, in the order of Way.
    const std::vector<Run>& runs() const { return runs_; }
    /// The same rectangles as quads, six indices each, from index first(way) on: Opaque and Blended ones read the
    /// picture at the same pixels, Fill ones carry the fill's colour and lie where it does.
    const std::vector<Vertex2D>& cover() const { return cover_; }
    const std::vector<std::uint32_t>& coverIndices() const { return coverIndices_; }
    std::size_t first(Way way) const { return first_[static_cast<int>(way)]; }
    std::size_t count(Way way) const { return first_[static_cast<int>(way) + 1] - first(way); }
    /// Called every frame the interface is drawn without the picture: lets it go after kIdleFrames.
    void idle();

private:
    struct BatchKey {
        std::uint64_t bitmap, version;
        std::uint32_t firstIndex, indexCount;
        std::uint32_t kind, opaque;
        bool operator==(const BatchKey&) const = default;
    };
    void free();
    void findCover();

    std::vector<Vertex2D> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<BatchKey> batches_, scratch_;
    int width_ = 0, height_ = 0;
    bool holds_ = false;
    int idleFrames_ = 0;

    GLuint fbo_ = 0, color_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    GLint restoreFbo_ = 0;
    bool unsupported_ = false;

    /// How a square of the screen is covered: by how many quads, the last of them, and whether it is opaque.
    struct Tile {
        std::uint32_t quads = 0, last = 0;
        bool opaque = false;
    };
    std::vector<Run> runs_;
    std::size_t first_[4] = {};
    std::vector<Vertex2D> cover_;
    std::vector<std::uint32_t> coverIndices_;
    std::vector<Tile> tiles_;
};

}  // namespace sky
