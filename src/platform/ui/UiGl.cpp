#include "platform/ui/UiGl.h"

#include <cstddef>
#include <string>

#include "platform/engine/Log.h"
#include "platform/render/TextureCache.h"
#include "platform/ui/Font.h"
#include "platform/ui/Painter.h"

namespace sky {

namespace {

TextureOptions atlasOptions() {
    TextureOptions o;
    o.redOnly = true;
    return o;
}
const TextureOptions kAtlasOptions = atlasOptions();

/// What a rounded shape's quads read: one texel, which the shader does not use.
const Bitmap& shapeTexel() {
    static const Bitmap texel(1, 1);
    return texel;
}

const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aParams;
uniform vec2 uScreen;
uniform vec2 uUvScale;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vParams;
void main() {
    vUv = aUv * uUvScale;
    vColor = aColor;
    vShape = aShape;
    vParams = aParams;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Software GL runs every branch of a shader for every pixel: images (and the kept picture), drawn every frame, and
// plain fills, drawn every frame where the picture holds only a colour, keep shaders of their own that pay for
// nothing else. Text and rounded shapes share one: they go into the kept picture and are seldom drawn otherwise.
const char* kFragmentHead = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vParams;
uniform sampler2D uTexture;
out vec4 fragColor;
)";

// Images, and the kept picture laid over the screen (its quads are white). Nothing is discarded: a shader that may
// discard keeps software GL from treating an unblended draw as hiding what lies under it, and the picture's opaque
// squares hide the whole scene behind a menu that way.
const char* kImageMain = R"(
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// How much of the pixel a glyph or a rounded rectangle covers (params.x: 1 glyph, 2 rectangle). A glyph's distance
// field: params.y is the edge value, params.z the softness. A rounded rectangle: params.y corner radius, z edge
// softness in pixels, w ring thickness or 0 for solid; shape.xy is the pixel's offset from the centre, shape.zw the
// half size. A rectangle reads a texel it does not use.
const char* kCoverageMain = R"(
void main() {
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d), 0.0001) * vParams.z * 0.75;
    float glyph = smoothstep(vParams.y - w, vParams.y + w, d);
    float r = vParams.y;
    vec2 q = abs(vShape.xy) - vShape.zw + vec2(r);
    float dist = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    float soft = max(vParams.z, 0.5);
    float box = 1.0 - smoothstep(-soft * 0.5, soft * 0.5, dist);
    if (vParams.w > 0.0) box *= smoothstep(-vParams.w - 0.5, -vParams.w + 0.5, dist);
    vec4 c = vColor;
    c.a *= vParams.x < 1.5 ? glyph : box;
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

const char* kFillMain = R"(
void main() {
    fragColor = vColor;
}
)";

/// The share of the screen that the box around every quad of the drawing covers.
float coveredShare(const QuadCuller& drawing, int width, int height) {
    glm::vec2 lo(static_cast<float>(width), static_cast<float>(height)), hi(0, 0);
    for (const Vertex2D& v : drawing.vertices()) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    lo = glm::max(lo, glm::vec2(0));
    hi = glm::min(hi, glm::vec2(static_cast<float>(width), static_cast<float>(height)));
    if (hi.x <= lo.x || hi.y <= lo.y) return 0;
    return (hi.x - lo.x) * (hi.y - lo.y) / (static_cast<float>(width) * static_cast<float>(height));
}

}  // namespace

UiGl::UiGl() {
    const char* mains[kPrograms] = {kImageMain, kCoverageMain, kFillMain};
    const char* names[kPrograms] = {"interface images", "interface text and shapes", "interface fills"};
    for (int k = 0; k < kPrograms; ++k) {
        Program& p = programs_[k];
        if (!p.shader.build(names[k], kVertex, std::string(kFragmentHead) + mains[k])) {
            broken_ = true;
            return;
        }
        p.screen = p.shader.uniform("uScreen");
        p.texture = p.shader.uniform("uTexture");
        p.uvScale = p.shader.uniform("uUvScale");
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex2D));
    auto attrib = [&](GLuint index, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    };
    attrib(0, 2, offsetof(Vertex2D, pos));
    attrib(1, 2, offsetof(Vertex2D, uv));
    attrib(2, 4, offsetof(Vertex2D, color));
    attrib(3, 4, offsetof(Vertex2D, shape));
    attrib(4, 4, offsetof(Vertex2D, params));
    glBindVertexArray(0);
    if (!gl::check("setting up interface drawing")) broken_ = true;
}

UiGl::~UiGl() {
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void UiGl::upload(const std::vector<Vertex2D>& vertices, const std::vector<std::uint32_t>& indices) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2D)), vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
}

void UiGl::drawBatches(TextureCache& textures, std::span<const DrawBatch> batches) {
    int inUse = -1;
    int blending = -1;
    for (const DrawBatch& b : batches) {
        const int k = programIndex(b.kind);
        if (k != inUse) programs_[k].shader.use();
        inUse = k;
        // Opaque fills replace what is under them: blending would only read it back for nothing.
        if (blending != !b.opaque) {
            if (b.opaque)
                glDisable(GL_BLEND);
            else
                glEnable(GL_BLEND);
            blending = !b.opaque;
        }
        // Fills read no texture; a glyph atlas holds its distance field in every channel, so one does. A shape reads
        // a texel it does not use, from a texture sampled as an atlas is: software GL then runs the same code for
        // shapes as for text, rather than code of its own for whatever texture was bound last.
        if (b.kind == DrawKind::Image)
            glBindTexture(GL_TEXTURE_2D, textures.texture(*b.texture));
        else if (b.kind == DrawKind::Text)
            glBindTexture(GL_TEXTURE_2D, textures.texture(*b.texture, kAtlasOptions));
        else if (b.kind == DrawKind::Shape)
            glBindTexture(GL_TEXTURE_2D, textures.texture(shapeTexel(), kAtlasOptions));
        // A glyph's v runs over the tallest atlas its font may grow to; the atlas bound is as tall as it is yet.
        if (b.kind == DrawKind::Text && Font::rowScale(*b.texture) != textRowScale_) {
            textRowScale_ = Font::rowScale(*b.texture);
            glUniform2f(programs_[k].uvScale, 1, textRowScale_);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)));
    }
    glEnable(GL_BLEND);
}

void UiGl::gatherChanged(const UiLayer& layer) {
    // Only the quads that reach into a changed box are sent, box by box: software GL sets up every triangle it
    // is given, inside the scissor or not.
    partIndices_.clear();
    partBatches_.clear();
    partEnds_.clear();
    for (const UiLayer::Box& box : layer.changedBoxes()) {
        UiLayer::gather(*culler_, box, partIndices_, partBatches_);
        partEnds_.push_back(partBatches_.size());
    }
}

void UiGl::drawChanged(UiLayer& layer, TextureCache& textures, bool intoPicture) {
    std::size_t from = 0;
    for (std::size_t k = 0; k < partEnds_.size(); ++k) {
        const UiLayer::Box& box = layer.changedBoxes()[k];
        if (intoPicture)
            layer.repaint(box);
        else
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        drawBatches(textures, std::span(partBatches_).subspan(from, partEnds_[k] - from));
        from = partEnds_[k];
    }
}

void UiGl::composite(const UiLayer::Cover& cover, GLuint picture) {
    // The picture holds colours already multiplied by their coverage: it is blended with (one, 1 - alpha).
    programOf(DrawKind::Image).shader.use();
    glBindTexture(GL_TEXTURE_2D, picture);
    upload(cover.vertices, cover.indices);
    // Where the picture is opaque its pixels replace the screen's; elsewhere they carry their coverage. Where
    // only a plain colour lies, that colour is drawn again as it was: it reads no picture.
    auto drawWay = [&](UiLayer::Way way) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cover.count(way)), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(cover.first(way) * sizeof(std::uint32_t)));
    };
    glDisable(GL_BLEND);
    drawWay(UiLayer::Way::Opaque);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawWay(UiLayer::Way::Blended);
    programOf(DrawKind::Fill).shader.use();
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawWay(UiLayer::Way::Fill);
}

void UiGl::draw(const Painter& painter, int width, int height, TextureCache& textures, int picture) {
    fromPicture_ = false;
    if (broken_ || width <= 0 || height <= 0) return;
    UiLayer* layer = picture >= 0 && picture < kPictures ? &layers_[picture] : nullptr;
    culler_ = &cullers_[layer ? picture : kPictures];
    culler_->cull(painter, {static_cast<float>(width), static_cast<float>(height)});
    if (culler_->indices().empty()) {
        if (layer) layer->idle();
        return;
    }
    if (layer && coveredShare(*culler_, width, height) < kLeastKeptShare) {
        layer->idle();
        layer = nullptr;
    }
    Font::bakeAllGlyphs();  // text laid out this frame may show glyphs not baked yet
    for (Program& p : programs_) {
        p.shader.use();
        glUniform2f(p.screen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(p.texture, 0);
        glUniform2f(p.uvScale, 1, 1);
    }
    textRowScale_ = 1;
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends over what lies below; coverage adds up as (1 - a) of what is left, so that in a picture cleared
    // to transparent the colours come out multiplied by their coverage, ready to be blended with (one, 1 - alpha).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // A drawing the same as the frame before's is drawn once more, into the kept picture, and from then on only
    // the picture is laid over the screen. One that changes much is drawn straight onto the screen.
    const UiLayer::Change change = layer ? layer->compare(*culler_, width, height) : UiLayer::Change::Many;
    bool fromPicture = change == UiLayer::Change::None && layer->holdsDrawing();
    if (layer && layer->repaintsLater()) {
        // Only a few quads changed (a health bar draining): the picture of the frame before is laid over the
        // screen outside their boxes and they are drawn straight inside them; then the picture is repainted in
        // the boxes, for the next frame. Software GL draws into a picture and reads it back only in that order:
        // read in the same frame, the whole frame queued before it would have to be drawn first while the game
        // waits, every frame of a fight.
        gatherChanged(*layer);
        composite(layer->coverOutside(layer->changedBoxes()), layer->texture());
        upload(culler_->vertices(), partIndices_);
        GLint scissorBox[4];
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
        glEnable(GL_SCISSOR_TEST);
        drawChanged(*layer, textures, false);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        if (!scissorOn) glDisable(GL_SCISSOR_TEST);
        glBindTexture(GL_TEXTURE_2D, 0);  // not read while it is drawn into
        if (layer->beginDrawing(width, height)) {
            drawChanged(*layer, textures, true);
            layer->endDrawing();
        }
        fromPicture = true;
    } else if (change != UiLayer::Change::Many && !fromPicture && layer->beginDrawing(width, height)) {
        upload(culler_->vertices(), culler_->indices());
        drawBatches(textures, culler_->batches());
        layer->endDrawing();
        composite(layer->cover(), layer->texture());
        fromPicture = true;
    } else if (fromPicture) {
        composite(layer->cover(), layer->texture());
    } else {
        if (layer) layer->idle();
        upload(culler_->vertices(), culler_->indices());
        drawBatches(textures, culler_->batches());
    }
    fromPicture_ = fromPicture;
    glBindVertexArray(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (!gl::check("drawing the interface")) {
        logError("Interface drawing is switched off after a GL error");
        broken_ = true;
    }
}

}  // namespace sky
