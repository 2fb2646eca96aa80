#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "platform/ui/Painter.h"

namespace sky {

/// What a Painter recorded, less what never reaches the screen: quads outside it, and the parts of quads that a
/// fully opaque plain fill recorded later covers (a dimmed screen under a card, a card's rim and shadow under its
/// body). Software GL pays for every layer of every pixel, so hidden layers are worth cutting away before they
/// are drawn. What is left is cut into axis-aligned pieces whose corners carry the quad's own attributes at that
/// point, so every pixel that shows comes out as it would have; opaque fills are marked so that they can be drawn
/// without blending.
class QuadCuller {
public:
    /// A fill smaller than this many square pixels hides less than it costs: software GL works through the
    /// edges of what is cut out of a quad tile by tile, more slowly than through a quad's whole tiles.
    static constexpr float kMinOccluderArea = 96 * 96;
    /// At most this many opaque fills are tested against, the largest first; the first ones met from the top
    /// are kept.
    static constexpr std::size_t kMaxOccluders = 48;
    /// A quad is cut into at most this many pieces; past that, what an occluder hides of it is drawn anyway.
    static constexpr std::size_t kMaxPieces = 12;

    /// Works out what of painter's quads shows on a screen of that size in pixels (origin bottom-left). A drawing
    /// the same as the one given last time, bit for bit, keeps what was worked out for it.
    void cull(const Painter& painter, glm::vec2 screen);

    const std::vector<Vertex2D>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    /// In painter's order where quads overlap; a batch of opaque plain fills has `opaque` set. A batch that
    /// overlaps none of the batches drawn between it and an earlier one of its kind and texture joins that one
    /// (a row of buttons is their shapes, then their labels): software GL keeps a copy of its whole drawing
    /// state (some 30 KiB) for every change of shader, texture or blending while a frame is queued.
    const std::vector<DrawBatch>& batches() const { return batches_; }

private:
    struct Box {
        float x0, y0, x1, y1;
        float area() const { return (x1 - x0) * (y1 - y0); }
    };
    struct Quad {
        std::uint32_t firstVertex;
        const Bitmap* texture;
        DrawKind kind;
        bool opaque;
        std::uint32_t firstPiece, pieceCount;
    };
    void emit(const Quad& q, const Box& piece);
    /// True when painter holds what cull was last given, on a screen of the same size.
    bool sameAsLast(const Painter& painter, glm::vec2 screen) const;
    /// Joins batches as batches() says, moving whole quads (six indices each); the vertices stay as they are.
    void regroup();

    std::vector<Quad> quads_;
    std::vector<Box> pieces_, work_, occluders_;
    std::vector<Vertex2D> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<DrawBatch> batches_;
    /// regroup's work: each joined batch's quads (the first index of each) and bounds, in drawing order.
    struct Group {
        DrawBatch batch;
        Box bounds;
        std::vector<std::uint32_t> quads;
        /// The clusters placed in it, each its bounds and where its quads end in quads: a group that spans a
        /// grid of buttons is tested cluster by cluster, and quad by quad only where a cluster is near.
        std::vector<Box> clusters;
        std::vector<std::uint32_t> clusterEnds;
    };
    std::vector<Group> groups_;
    std::vector<Box> quadBoxes_;
    std::vector<std::uint32_t> regrouped_;
    const Painter* painter_ = nullptr;
    /// What cull was last given: a menu waiting for a press records the same drawing every frame, and working out
    /// what of it shows costs far more than comparing it.
    std::vector<Vertex2D> lastVertices_;
    std::vector<std::uint32_t> lastIndices_;
    std::vector<DrawBatch> lastBatches_;
    glm::vec2 lastScreen_{-1, -1};
};

}  // namespace sky
