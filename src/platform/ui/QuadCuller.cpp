#include "platform/ui/QuadCuller.h"

#include <algorithm>
#include <cstring>

namespace sky {

namespace {

/// Pieces of `from` outside `hole` (at most four), appended to out; false when they do not overlap at all.
template <typename Box>
bool subtract(const Box& from, const Box& hole, std::vector<Box>& out) {
    const float x0 = std::max(from.x0, hole.x0), x1 = std::min(from.x1, hole.x1);
    const float y0 = std::max(from.y0, hole.y0), y1 = std::min(from.y1, hole.y1);
    if (x0 >= x1 || y0 >= y1) return false;
    // Full-width bands below and above the hole, then what is left beside it.
    if (from.y0 < y0) out.push_back({from.x0, from.y0, from.x1, y0});
    if (y1 < from.y1) out.push_back({from.x0, y1, from.x1, from.y1});
    if (from.x0 < x0) out.push_back({from.x0, y0, x0, y1});
    if (x1 < from.x1) out.push_back({x1, y0, from.x1, y1});
    return true;
}

}  // namespace

bool QuadCuller::sameAsLast(const Painter& painter, glm::vec2 screen) const {
    const std::vector<Vertex2D>& v = painter.vertices();
    const std::vector<DrawBatch>& b = painter.batches();
    if (screen != lastScreen_ || v.size() != lastVertices_.size() || b.size() != lastBatches_.size() ||
        painter.indices() != lastIndices_)
        return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const DrawBatch &n = b[i], &o = lastBatches_[i];
        if (n.texture != o.texture || n.firstIndex != o.firstIndex || n.indexCount != o.indexCount ||
            n.kind != o.kind || n.opaque != o.opaque)
            return false;
    }
    // Every attribute is a float, so equal bits are an equal drawing.
    return std::memcmp(v.data(), lastVertices_.data(), v.size() * sizeof(Vertex2D)) == 0;
}

void QuadCuller::cull(const Painter& painter, glm::vec2 screen) {
    if (sameAsLast(painter, screen)) return;
    lastVertices_.assign(painter.vertices().begin(), painter.vertices().end());
    lastIndices_.assign(painter.indices().begin(), painter.indices().end());
    lastBatches_.assign(painter.batches().begin(), painter.batches().end());
    lastScreen_ = screen;
    painter_ = &painter;
    quads_.clear();
    pieces_.clear();
    occluders_.clear();
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    const std::vector<Vertex2D>& v = painter.vertices();
    const std::vector<std::uint32_t>& idx = painter.indices();
    // Painter::quad records four corners (bottom-left, bottom-right, top-right, top-left) and six indices each.
    for (const DrawBatch& b : painter.batches())
        for (std::uint32_t i = b.firstIndex; i + 6 <= b.firstIndex + b.indexCount; i += 6) {
            const std::uint32_t first = idx[i];
            const bool opaque = b.kind == DrawKind::Fill && v[first].color.a >= 1 && v[first + 2].color.a >= 1;
            quads_.push_back({first, b.texture, b.kind, opaque, 0, 0});
        }

    // From the top down: each quad loses what the opaque fills above it cover, then may hide those below.
    const Box screenBox{0, 0, screen.x, screen.y};
    std::vector<Box> next;
    for (auto q = quads_.rbegin(); q != quads_.rend(); ++q) {
        const glm::vec2 a = v[q->firstVertex].pos, b = v[q->firstVertex + 2].pos;
        const Box full{std::max(std::min(a.x, b.x), screenBox.x0), std::max(std::min(a.y, b.y), screenBox.y0),
                       std::min(std::max(a.x, b.x), screenBox.x1), std::min(std::max(a.y, b.y), screenBox.y1)};
        q->firstPiece = static_cast<std::uint32_t>(pieces_.size());
        if (!(full.x0 < full.x1 && full.y0 < full.y1)) continue;  // off the screen (or not a number)
        work_.assign(1, full);
        for (const Box& o : occluders_) {
            next.clear();
            for (const Box& w : work_)
                if (!subtract(w, o, next)) next.push_back(w);
            if (next.size() > kMaxPieces) continue;  // too fragmented: this occluder's share is drawn
            work_.swap(next);
            if (work_.empty()) break;
        }
        pieces_.insert(pieces_.end(), work_.begin(), work_.end());
        q->pieceCount = static_cast<std::uint32_t>(work_.size());
        // The largest occluders go first: what they hide leaves fewer pieces for the smaller ones to cut.
        if (q->opaque && occluders_.size() < kMaxOccluders && full.area() >= kMinOccluderArea)
            occluders_.insert(std::upper_bound(occluders_.begin(), occluders_.end(), full,
                                               [](const Box& a, const Box& b) { return a.area() > b.area(); }),
                              full);
    }

    for (const Quad& q : quads_)
        for (std::uint32_t p = q.firstPiece; p < q.firstPiece + q.pieceCount; ++p) emit(q, pieces_[p]);
    regroup();
}

void QuadCuller::regroup() {
    if (batches_.size() < 2) return;
    // Boxes that only touch share no pixel: a pixel centre on a shared edge belongs to one side of it.
    auto overlap = [](const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; };
    auto boxOf = [&](std::uint32_t first) {
        const glm::vec2 a = vertices_[indices_[first]].pos, b = vertices_[indices_[first + 2]].pos;
        return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    };
    std::size_t used = 0;  // groups_ keeps its quad lists from frame to frame
    // Puts the quads [from, to) of batch b (its quadBoxes_ and their bounds) into a group.
    auto place = [&](const DrawBatch& b, std::uint32_t from, std::uint32_t to, const Box& bounds) {
        // The earliest group it may join: one of its own kind, with nothing it overlaps drawn since. The earliest
        // rather than the latest, so that a row of buttons drawn as the same few layers each lands on the first
        // button's layers: joined to the latest, a button's body would sit in a group drawn after the first
        // button's rim, and its own rim, drawn over it, could join nothing before it.
        std::size_t join = used;
        for (std::size_t g = used; g-- > 0;) {
            const Group& other = groups_[g];
            if (other.batch.texture == b.texture && other.batch.kind == b.kind && other.batch.opaque == b.opaque)
                join = g;
            if (!overlap(bounds, other.bounds)) continue;
            const auto hit = [&](std::uint32_t i) {
                const Box o = boxOf(i);
                return overlap(o, bounds) &&
                       std::any_of(quadBoxes_.begin(), quadBoxes_.end(), [&](const Box& q) { return overlap(q, o); });
            };
            bool blocked = false;
            for (std::size_t k = 0, begin = 0; k < other.clusters.size() && !blocked; begin = other.clusterEnds[k++])
                blocked = overlap(other.clusters[k], bounds) &&
                          std::any_of(other.quads.begin() + static_cast<std::ptrdiff_t>(begin),
                                      other.quads.begin() + other.clusterEnds[k], hit);
            if (blocked) break;  // it is drawn over this group: after it, never before
        }
        if (join == used) {
            if (groups_.size() == used) groups_.emplace_back();
            Group& fresh = groups_[used++];
            fresh.batch = b;
            fresh.bounds = bounds;
            fresh.quads.clear();
            fresh.clusters.clear();
            fresh.clusterEnds.clear();
        }
        Group& g = groups_[join];
        g.bounds = {std::min(g.bounds.x0, bounds.x0), std::min(g.bounds.y0, bounds.y0),
                    std::max(g.bounds.x1, bounds.x1), std::max(g.bounds.y1, bounds.y1)};
        for (std::uint32_t i = from; i < to; i += 6) g.quads.push_back(i);
        g.clusters.push_back(bounds);
        g.clusterEnds.push_back(static_cast<std::uint32_t>(g.quads.size()));
    };
    // A batch is placed in clusters of quads that overlap or touch: the painter runs one button's rim and the next
    // button's body into one batch, and placed whole they would have to be drawn after the first button's picture.
    auto touch = [](const Box& a, const Box& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    };
    std::size_t units = 0;
    for (const DrawBatch& b : batches_) {
        const std::uint32_t end = b.firstIndex + b.indexCount;
        std::uint32_t from = b.firstIndex;
        quadBoxes_.clear();
        Box bounds = boxOf(from);
        for (std::uint32_t i = b.firstIndex; i < end; i += 6) {
            const Box q = boxOf(i);
            if (!quadBoxes_.empty() && !touch(q, bounds)) {
                place(b, from, i, bounds);
                ++units;
                from = i;
                quadBoxes_.clear();
                bounds = q;
            }
            quadBoxes_.push_back(q);
            bounds = {std::min(bounds.x0, q.x0), std::min(bounds.y0, q.y0), std::max(bounds.x1, q.x1),
                      std::max(bounds.y1, q.y1)};
        }
        place(b, from, end, bounds);
        ++units;
    }
    if (used == units) return;
    regrouped_.clear();
    batches_.clear();
    for (std::size_t g = 0; g < used; ++g) {
        DrawBatch b = groups_[g].batch;
        b.firstIndex = static_cast<std::uint32_t>(regrouped_.size());
        b.indexCount = static_cast<std::uint32_t>(groups_[g].quads.size() * 6);
        for (std::uint32_t i : groups_[g].quads) regrouped_.insert(regrouped_.end(), &indices_[i], &indices_[i] + 6);
        batches_.push_back(b);
    }
    indices_.swap(regrouped_);
}

void QuadCuller::emit(const Quad& q, const Box& piece) {
    const Vertex2D* c = &painter_->vertices()[q.firstVertex];
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    const glm::vec2 a = c[0].pos, b = c[2].pos;
    if (piece.x0 == std::min(a.x, b.x) && piece.x1 == std::max(a.x, b.x) && piece.y0 == std::min(a.y, b.y) &&
        piece.y1 == std::max(a.y, b.y)) {
        vertices_.insert(vertices_.end(), c, c + 4);  // the whole quad, exactly as recorded
    } else {
        // Every attribute runs linearly from the bottom-left corner along x (to c[1]) and along y (to c[3]).
        auto at = [&](float x, float y) {
            const float tx = (x - a.x) / (b.x - a.x), ty = (y - a.y) / (b.y - a.y);
            Vertex2D out = c[0];
            out.pos = {x, y};
            out.uv = c[0].uv + (c[1].uv - c[0].uv) * tx + (c[3].uv - c[0].uv) * ty;
            out.color = c[0].color + (c[1].color - c[0].color) * tx + (c[3].color - c[0].color) * ty;
            out.shape = c[0].shape + (c[1].shape - c[0].shape) * tx + (c[3].shape - c[0].shape) * ty;
            return out;
        };
        vertices_.push_back(at(piece.x0, piece.y0));
        vertices_.push_back(at(piece.x1, piece.y0));
        vertices_.push_back(at(piece.x1, piece.y1));
        vertices_.push_back(at(piece.x0, piece.y1));
    }
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    if (batches_.empty() || batches_.back().texture != q.texture || batches_.back().kind != q.kind ||
        batches_.back().opaque != q.opaque)
        batches_.push_back({q.texture, static_cast<std::uint32_t>(indices_.size() - 6), 0, q.kind, q.opaque});
    batches_.back().indexCount += 6;
}

}  // namespace sky
