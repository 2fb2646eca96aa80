#include "platform/ui/UiLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine/Log.h"

namespace sky {

UiLayer::~UiLayer() {
    free();
}

void UiLayer::free() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    fbo_ = color_ = 0;
    fboWidth_ = fboHeight_ = 0;
    holds_ = heldBefore_ = false;
}

void UiLayer::listQuads(const std::vector<BatchKey>& batches, const std::vector<std::uint32_t>& indices,
                        std::vector<QuadRef>& out) {
    out.clear();
    // Painter::quad and the culler keep four corners and six indices a quad, the first index its first corner.
    for (std::uint32_t b = 0; b < batches.size(); ++b)
        for (std::uint32_t i = batches[b].firstIndex; i + 6 <= batches[b].firstIndex + batches[b].indexCount; i += 6)
            out.push_back({indices[i], b});
}

void UiLayer::addChanged(const std::vector<Vertex2D>& v, std::uint32_t first) {
    const glm::vec2 lo = glm::min(v[first].pos, v[first + 2].pos), hi = glm::max(v[first].pos, v[first + 2].pos);
    // A pixel is drawn when its centre lies inside a quad: whole pixels around the box, and a margin.
    const auto clampX = [&](float x) { return static_cast<int>(std::clamp(x, 0.0f, static_cast<float>(width_))); };
    const auto clampY = [&](float y) { return static_cast<int>(std::clamp(y, 0.0f, static_cast<float>(height_))); };
    const float m = kRepaintMargin;
    const Box box{clampX(std::floor(lo.x) - m), clampY(std::floor(lo.y) - m), clampX(std::ceil(hi.x) + m),
                  clampY(std::ceil(hi.y) + m)};
    if (box.x0 < box.x1 && box.y0 < box.y1) addBox(box);  // else off the screen
}

void UiLayer::addBox(Box box) {
    const auto join = [](const Box& a, const Box& b) {
        return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
    };
    // Boxes that overlap become one, so that no pixel is repainted twice; a grown box may reach others.
    for (std::size_t i = 0; i < changed_.size();) {
        const Box& c = changed_[i];
        if (c.x0 < box.x1 && box.x0 < c.x1 && c.y0 < box.y1 && box.y0 < c.y1) {
            box = join(box, c);
            changed_.erase(changed_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    changed_.push_back(box);
    if (changed_.size() <= kMaxBoxes) return;
    // Too many: the two whose joined box adds the fewest pixels become one.
    std::size_t bestA = 0, bestB = 1;
    long long bestGrowth = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < changed_.size(); ++i)
        for (std::size_t j = i + 1; j < changed_.size(); ++j) {
            const long long growth = join(changed_[i], changed_[j]).area() - changed_[i].area() - changed_[j].area();
            if (growth < bestGrowth) {
                bestGrowth = growth;
                bestA = i;
                bestB = j;
            }
        }
    const Box joined = join(changed_[bestA], changed_[bestB]);
    changed_.erase(changed_.begin() + static_cast<std::ptrdiff_t>(bestB));
    changed_.erase(changed_.begin() + static_cast<std::ptrdiff_t>(bestA));
    addBox(joined);
}

UiLayer::Change UiLayer::compare(const QuadCuller& drawing, int width, int height) {
    scratch_.clear();
    for (const DrawBatch& b : drawing.batches())
        scratch_.push_back({b.texture->id(), b.texture->version(), b.firstIndex, b.indexCount,
                            static_cast<std::uint32_t>(b.kind), b.opaque ? 1u : 0u});
    const std::vector<Vertex2D>& v = drawing.vertices();
    const std::vector<std::uint32_t>& idx = drawing.indices();
    // Every attribute is a float and the shaders read nothing else, so equal bits draw equal pixels.
    const bool sameSize = width == width_ && height == height_;
    if (sameSize && scratch_ == batches_ && v.size() == vertices_.size() && idx == indices_ &&
        std::memcmp(v.data(), vertices_.data(), v.size() * sizeof(Vertex2D)) == 0) {
        change_ = Change::None;
        return change_;
    }
    change_ = Change::Many;
    listQuads(scratch_, idx, newQuads_);
    // Some quads recoloured, resized or moved (a draining bar, a badge sliding in), added or taken away (a
    // counter gaining a digit): only the pixels they covered before and cover now can differ, so only those
    // need drawing again. The two drawings are walked side by side; where they part, a quad found a little
    // further on in the other one means the ones before it came or went.
    if (sameSize && v.size() % 4 == 0) {
        changed_.clear();
        const auto same = [&](std::size_t i, std::size_t j) {
            const QuadRef& o = quads_[i];
            const QuadRef& n = newQuads_[j];
            const BatchKey &ob = batches_[o.batch], &nb = scratch_[n.batch];
            return ob.bitmap == nb.bitmap && ob.version == nb.version && ob.kind == nb.kind && ob.opaque == nb.opaque &&
                   std::memcmp(&vertices_[o.first], &v[n.first], 4 * sizeof(Vertex2D)) == 0;
        };
        std::size_t i = 0, j = 0;
        const std::size_t oldCount = quads_.size(), newCount = newQuads_.size();
        while (i < oldCount || j < newCount) {
            if (i < oldCount && j < newCount && same(i, j)) {
                ++i;
                ++j;
                continue;
            }
            std::size_t added = 0, removed = 0;
            if (i < oldCount && j < newCount && !(i + 1 < oldCount && j + 1 < newCount && same(i + 1, j + 1))) {
                for (std::size_t d = 1; d <= kLookAhead && !added && !removed; ++d) {
                    if (j + d < newCount && same(i, j + d))
                        added = d;
                    else if (i + d < oldCount && same(i + d, j))
                        removed = d;
                }
            }
            if (i >= oldCount) added = newCount - j;
            if (j >= newCount) removed = oldCount - i;
            if (!added && !removed) added = removed = 1;  // this quad changed in place
            for (; added; --added, ++j) addChanged(v, newQuads_[j].first);
            for (; removed; --removed, ++i) addChanged(vertices_, quads_[i].first);
        }
        long long area = 0;
        for (const Box& box : changed_) area += box.area();
        if (area <= static_cast<long long>(kMostRepainted * static_cast<double>(width) * height)) change_ = Change::Few;
    }
    heldBefore_ = holds_;
    width_ = width;
    height_ = height;
    batches_.swap(scratch_);
    quads_.swap(newQuads_);
    vertices_.assign(v.begin(), v.end());
    indices_.assign(idx.begin(), idx.end());
    holds_ = false;
    return change_;
}

void UiLayer::gather(const QuadCuller& drawing, const Box& box, std::vector<std::uint32_t>& indices,
                     std::vector<DrawBatch>& batches) {
    const std::vector<Vertex2D>& v = drawing.vertices();
    const std::vector<std::uint32_t>& idx = drawing.indices();
    const glm::vec2 lo(box.x0, box.y0), hi(box.x1, box.y1);
    for (const DrawBatch& b : drawing.batches()) {
        bool open = false;
        for (std::uint32_t i = b.firstIndex; i + 6 <= b.firstIndex + b.indexCount; i += 6) {
            const std::uint32_t first = idx[i];
            const glm::vec2 a = glm::min(v[first].pos, v[first + 2].pos), c = glm::max(v[first].pos, v[first + 2].pos);
            if (!(a.x < hi.x && lo.x < c.x && a.y < hi.y && lo.y < c.y)) continue;
            if (!open) {
                batches.push_back({b.texture, static_cast<std::uint32_t>(indices.size()), 0, b.kind, b.opaque});
                open = true;
            }
            indices.insert(indices.end(), idx.begin() + i, idx.begin() + i + 6);
            batches.back().indexCount += 6;
        }
    }
}

bool UiLayer::beginDrawing(int width, int height) {
    if (unsupported_) return false;
    idleFrames_ = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &restoreFbo_);
    if (!fbo_ || fboWidth_ != width || fboHeight_ != height) {
        free();
        glGenTextures(1, &color_);
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Read back at the very pixels it was drawn to, so nearest is exact.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete || !gl::check("making the interface's picture")) {
            logInfo("The interface is drawn every frame: the driver cannot keep a picture of it");
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(restoreFbo_));
            free();
            unsupported_ = true;
            return false;
        }
        fboWidth_ = width;
        fboHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The picture still holds the frame before's drawing unless it was let go or made anew above.
    repaintsPart_ = change_ == Change::Few && heldBefore_;
    // A scissor the caller left on would cut the picture short; it comes back with endDrawing.
    restoreScissorOn_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, restoreScissorBox_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
    glClearColor(0, 0, 0, 0);
    if (repaintsPart_) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return true;
}

void UiLayer::repaint(const Box& box) {
    glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void UiLayer::endDrawing() {
    glScissor(restoreScissorBox_[0], restoreScissorBox_[1], restoreScissorBox_[2], restoreScissorBox_[3]);
    if (restoreScissorOn_)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    repaintsPart_ = false;
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(restoreFbo_));
    holds_ = true;
    heldBefore_ = false;
    findCover();
}

void UiLayer::idle() {
    if (fbo_ && ++idleFrames_ >= kIdleFrames) free();
}

void UiLayer::findCover() {
    const int cols = (width_ + kTile - 1) / kTile, rows = (height_ + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), Tile{});
    auto at = [&](int x, int y) -> Tile& { return tiles_[static_cast<std::size_t>(y * cols + x)]; };
    auto box = [&](std::uint32_t first, glm::vec2& a, glm::vec2& b) {
        a = glm::min(vertices_[first].pos, vertices_[first + 2].pos);
        b = glm::max(vertices_[first].pos, vertices_[first + 2].pos);
    };
    // Painter::quad and the culler keep four corners a quad, bottom-left and top-right at 0 and 2, and six indices
    // in order. A square that holds any of a quad is laid over the screen; one wholly inside an opaque fill is
    // opaque in the picture too, whatever was blended over it, and replaces the screen there rather than blending.
    for (const BatchKey& batch : batches_)
        for (std::uint32_t i = batch.firstIndex; i + 6 <= batch.firstIndex + batch.indexCount; i += 6) {
            glm::vec2 a, b;
            box(indices_[i], a, b);
            const auto tile = [](float p, int n) {
                return std::clamp(static_cast<int>(std::floor(p / kTile)), 0, n - 1);
            };
            for (int y = tile(a.y, rows); y <= tile(b.y - 0.001f, rows); ++y)
                for (int x = tile(a.x, cols); x <= tile(b.x - 0.001f, cols); ++x) {
                    ++at(x, y).quads;
                    at(x, y).last = indices_[i];
                }
            if (!batch.opaque) continue;
            const int x0 = std::max(0, static_cast<int>(std::ceil(a.x / kTile)));
            const int y0 = std::max(0, static_cast<int>(std::ceil(a.y / kTile)));
            const int x1 = std::min(cols, static_cast<int>(std::floor(b.x / kTile)));
            const int y1 = std::min(rows, static_cast<int>(std::floor(b.y / kTile)));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) at(x, y).opaque = true;
        }
    // A square that only a dimmed screen's plain colour reaches gets that colour drawn again, exactly as it was.
    std::vector<std::uint8_t> plain(vertices_.size() / 4, 0);
    for (const BatchKey& batch : batches_)
        if (batch.kind == static_cast<std::uint32_t>(DrawKind::Fill) && !batch.opaque)
            for (std::uint32_t i = batch.firstIndex; i + 6 <= batch.firstIndex + batch.indexCount; i += 6) {
                // A colour mixed from itself at the corners may come out a rounding away from itself.
                const Vertex2D* c = &vertices_[indices_[i]];
                auto near = [&](int k) {
                    return glm::all(glm::lessThan(glm::abs(c[k].color - c[0].color), glm::vec4(1e-5f)));
                };
                plain[indices_[i] / 4] = near(1) && near(2) && near(3);
            }
    auto wayOf = [&](const Tile& t, std::uint32_t& fill) {
        fill = 0;
        if (t.opaque) return Way::Opaque;
        if (t.quads != 1 || !plain[t.last / 4]) return Way::Blended;
        fill = t.last;
        return Way::Fill;
    };
    // One rectangle for each run of squares covered one way along a row; a run that repeats the one below grows up
    // into it.
    std::vector<Run> open, next, row;
    runs_.clear();
    for (int y = 0; y < rows; ++y) {
        row.clear();
        for (int x = 0; x < cols;) {
            std::uint32_t fill = 0, fillNext = 0;
            const Way way = wayOf(at(x, y), fill);
            int end = x + 1;
            while (end < cols && wayOf(at(end, y), fillNext) == way && fillNext == fill &&
                   (at(end, y).quads == 0) == (at(x, y).quads == 0))
                ++end;
            if (at(x, y).quads) row.push_back({x, y, end, y + 1, way, fill});
            x = end;
        }
        next.clear();
        for (Run r : row) {
            auto same = std::find_if(open.begin(), open.end(), [&](const Run& o) {
                return o.x0 == r.x0 && o.x1 == r.x1 && o.way == r.way && o.fill == r.fill;
            });
            if (same != open.end()) {
                r.y0 = same->y0;
                open.erase(same);
            }
            next.push_back(r);
        }
        runs_.insert(runs_.end(), open.begin(), open.end());
        open.swap(next);
    }
    runs_.insert(runs_.end(), open.begin(), open.end());
    std::stable_sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.way < b.way; });
    cover_.vertices.clear();
    cover_.indices.clear();
    const glm::vec2 size{static_cast<float>(width_), static_cast<float>(height_)};
    for (int w = 0; w < 4; ++w) cover_.firsts[w] = 0;
    for (Run& r : runs_) {
        r.x0 *= kTile;
        r.y0 *= kTile;
        r.x1 = std::min(r.x1 * kTile, width_);
        r.y1 = std::min(r.y1 * kTile, height_);
        glm::vec2 a{static_cast<float>(r.x0), static_cast<float>(r.y0)};
        glm::vec2 b{static_cast<float>(r.x1), static_cast<float>(r.y1)};
        glm::vec4 color{1, 1, 1, 1};
        if (r.way == Way::Fill) {
            // Only where the fill itself lies, so that its edges fall on the same pixels as before.
            glm::vec2 fa, fb;
            box(r.fill, fa, fb);
            a = glm::max(a, fa);
            b = glm::min(b, fb);
            color = vertices_[r.fill].color;
        }
        const auto base = static_cast<std::uint32_t>(cover_.vertices.size());
        for (const glm::vec2 p : {a, glm::vec2(b.x, a.y), b, glm::vec2(a.x, b.y)})
            cover_.vertices.push_back({p, p / size, color, {}, {}});
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) cover_.indices.push_back(base + k);
        cover_.firsts[static_cast<int>(r.way) + 1] = cover_.indices.size();
    }
    // Ways with no run start where the way before them ends.
    for (int w = 1; w < 4; ++w) cover_.firsts[w] = std::max(cover_.firsts[w], cover_.firsts[w - 1]);
}

const UiLayer::Cover& UiLayer::coverOutside(const std::vector<Box>& boxes) {
    cut_.vertices.clear();
    cut_.indices.clear();
    for (std::size_t& f : cut_.firsts) f = 0;
    const glm::vec2 size{static_cast<float>(width_), static_cast<float>(height_)};
    std::vector<glm::vec4>& pieces = pieces_;
    std::vector<glm::vec4>& next = nextPieces_;
    for (int w = 0; w < 3; ++w) {
        for (std::size_t i = cover_.firsts[w]; i < cover_.firsts[w + 1]; i += 6) {
            const Vertex2D* q = &cover_.vertices[cover_.indices[i]];
            // A cover quad's corners run bottom-left, bottom-right, top-right, top-left.
            pieces.assign(1, {q[0].pos, q[2].pos});
            for (const Box& b : boxes) {
                next.clear();
                for (const glm::vec4& p : pieces) {
                    const float x0 = std::max(p.x, static_cast<float>(b.x0)),
                                x1 = std::min(p.z, static_cast<float>(b.x1));
                    const float y0 = std::max(p.y, static_cast<float>(b.y0)),
                                y1 = std::min(p.w, static_cast<float>(b.y1));
                    if (x0 >= x1 || y0 >= y1) {
                        next.push_back(p);
                        continue;
                    }
                    // Full-width bands below and above the box, then what is left beside it.
                    if (p.y < y0) next.push_back({p.x, p.y, p.z, y0});
                    if (y1 < p.w) next.push_back({p.x, y1, p.z, p.w});
                    if (p.x < x0) next.push_back({p.x, y0, x0, y1});
                    if (x1 < p.z) next.push_back({x1, y0, p.z, y1});
                }
                pieces.swap(next);
            }
            for (const glm::vec4& p : pieces) {
                const auto base = static_cast<std::uint32_t>(cut_.vertices.size());
                for (const glm::vec2 c :
                     {glm::vec2(p.x, p.y), glm::vec2(p.z, p.y), glm::vec2(p.z, p.w), glm::vec2(p.x, p.w)})
                    cut_.vertices.push_back({c, c / size, q[0].color, {}, {}});
                for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) cut_.indices.push_back(base + k);
            }
        }
        cut_.firsts[w + 1] = cut_.indices.size();
    }
    return cut_;
}

}  // namespace sky
