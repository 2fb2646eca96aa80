#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/WorkerPool.h"
#include "platform/render/Camera.h"
#include "platform/render/Display.h"
#include "platform/render/Gl.h"
#include "platform/render/GpuVertex.h"
#include "platform/render/GpuVertexBlocks.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/Shaders.h"
#include "platform/render/Sky.h"
#include "platform/render/TextureCache.h"

namespace sky {

namespace {

/// The sky's settings when the scene has no Sky: a plain pale-blue day.
const Sky& defaultSky() {
    static Sky s;
    static const bool once = [] {
        s.topColor = {0.42f, 0.6f, 0.86f, 1};
        s.horizonColor = {0.78f, 0.85f, 0.92f, 1};
        s.cloudCover = 0;
        s.fogDensity = 0;
        return true;
    }();
    (void)once;
    return s;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    /// GL_UNSIGNED_SHORT where every vertex has a 16-bit number, or every submesh's vertices count from a first of
    /// their own in 16 bits (see firstVertex); else GL_UNSIGNED_INT.
    GLenum indexType = GL_UNSIGNED_INT;
    std::uint32_t indexBytes = 4;
    /// The vertices keep their texture coordinates: some material drawing the mesh has a texture.
    bool textured = true;
    /// Where each submesh's indices count from, for a mesh of more vertices than 16 bits can number: GLES 3.0 has
    /// no draw call that adds a first vertex, so the attributes are pointed at it before the submesh is drawn.
    /// Empty: every index counts from the mesh's own first vertex.
    std::vector<std::uint32_t> firstVertex;
    /// The vertices are a GpuVertexBlocks' (a city's): each submesh is one of its blocks, drawn through the
    /// block's own place (blockToModel), and the attributes read BlockVertex.
    bool blocks = false;
    std::vector<glm::mat4> blockToModel;
    std::uint32_t pointedAt = 0;        ///< the vertex the attributes point at now
    std::vector<Bounds> submeshBounds;  ///< model space, for skipping what is out of view
    std::uint64_t version = 0;
    std::uint64_t lastUsed = 0;
    std::weak_ptr<const Mesh> source;
};

struct MeshUniforms {
    GLint model, normalMatrix, viewProj, color, texture, useTexture, lit, fog, twoSided, emission, cameraPos,
        lightColor, ambientSky, ambientGround, fogDensity, keptDepth, useKeptDepth, keptOffset;
};

struct SkyUniforms {
    GLint invViewProj, cloudColor, cloudCover, cloudScale, cloudOffset, sunCos;
};

struct CommonUniforms {
    GLint top, horizon, ground, sunDir, sunColor, sunGlow;
};

CommonUniforms commonOf(const Shader& s) {
    return {s.uniform("uSkyTop"), s.uniform("uSkyHorizon"), s.uniform("uSkyGround"),
            s.uniform("uSunDir"), s.uniform("uSunColor"),   s.uniform("uSunGlow")};
}

/// True when the box lies wholly outside one side of the view.
bool outOfView(const Bounds& b, const glm::mat4& modelViewProj) {
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 c = modelViewProj * glm::vec4((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                                      (i & 4) ? b.max.z : b.min.z, 1);
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    for (int n : outside)
        if (n == 8) return true;
    return false;
}

struct DrawItem {
    const Mesh* mesh;
    GpuMesh* gpu;
    Mesh::Submesh submesh;
    std::uint32_t firstVertex;      ///< where the submesh's indices count from
    const glm::mat4* blockToModel;  ///< a block's steps to model space (see GpuMesh::blocks), else null
    const Material* material;
    glm::mat4 model;
    float distance;
};

bool nearerFirst(const DrawItem& a, const DrawItem& b) {
    return a.distance < b.distance;
}

}  // namespace

/// Every row of a kept sky with drifting clouds is drawn again this often, in seconds of game time.
constexpr double kSkyRefreshSeconds = 0.5;
/// Rows of the kept sky drawn again at a time: software GL draws in tiles of 64 by 64 pixels, and a band of whole
/// tiles is cheaper than a thinner one every frame.
constexpr int kSkyBandRows = 64;

/// A mesh's list of this many bytes or more goes up written straight into the driver's memory by several threads
/// (a city's), a smaller one a slice at a time on the calling thread.
constexpr std::size_t kMappedUploadBytes = 256 * 1024;
/// Threads that convert a big mesh's lists, the calling one included.
constexpr std::size_t kUploadThreads = WorkerPool::kThreads + 1;

/// The longest wait for a part to be drawn, in nanoseconds; never reached unless the driver hangs.
constexpr GLuint64 kPartWaitNs = 2'000'000'000;

/// Lines that share a material, drawn one after another from the frame's line buffer.
struct LineRun {
    const Material* material;
    GLsizei vertices;
};

/// FNV-1a over the values that decide how the still scenery looks.
struct KeyHash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
};

struct Renderer::Impl {
    bool ready = false;
    bool failed = false;
    Shader mesh, skyShader, restore;
    bool meshKeptDepth = false;  ///< the mesh program tests against the kept depth
    GLint restoreColor = -1, restoreScale = -1, restoreBias = -1;
    /// The kept picture of the still scenery and the sky behind it.
    bool keepSupported = false;
    /// The kept picture goes on the screen through the driver's copy, colour and depth, instead of a full-screen
    /// pass: software GL copies rows of memory where the picture's pixels are laid out like the screen's and the
    /// copy neither scales nor flips, at a fraction of what sampling every pixel costs. Its colour is then kept
    /// in the screen's order (blue first) and it is drawn upside down, since the driver holds the screen's rows
    /// from the top and a picture's from the bottom. Desktop GL only: ES has no blue-first colour.
    bool blitKept = false;
    GLuint keptFbo = 0, keptColor = 0, keptDepth = 0;
    int keptW = 0, keptH = 0;
    /// The kept picture reaches this many pixels beyond each edge of the screen, so that a shaken frame,
    /// nudged a few pixels over, still finds scenery at its edges.
    int keptMargin = 0;
    std::uint64_t keptKey = 0;
    bool keptValid = false;
    /// How the kept picture's scenery looked last frame: while it changes from frame to frame (a moving
    /// camera) the frame is drawn directly, and the picture is kept again once it holds still.
    std::uint64_t lastKey = 0;
    double keptSkyTime = 0;  ///< the clouds' clock when the kept sky was last moved on
    /// The kept sky's clouds move on a band of rows at a time: the next row to draw again, and the rows owed so
    /// far (the fraction of a row carried over to the next frame).
    int skyRow = 0;
    double skyRowsOwed = 0;
    std::vector<DrawItem> still;
    MeshUniforms mu{};
    SkyUniforms su{};
    CommonUniforms meshCommon{}, skyCommon{};
    GLuint skyVao = 0, skyVbo = 0;
    GLuint lineVao = 0, lineVbo = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::uint64_t frame = 0;
    std::vector<DrawItem> opaque, blended;
    /// The frame's line ribbons, read as untextured meshes are (unless a line's material has a texture): software
    /// GL makes its vertex code once for each layout a program is drawn with.
    std::vector<GpuVertex> lineVertices;
    bool linesTextured = false;  ///< the line vertex array reads texture coordinates
    std::vector<LineRun> lineRuns;

    ~Impl() {
        for (auto& [id, g] : meshes) freeMesh(g);
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        if (skyVbo) glDeleteBuffers(1, &skyVbo);
        if (lineVao) glDeleteVertexArrays(1, &lineVao);
        if (lineVbo) glDeleteBuffers(1, &lineVbo);
        freeKept();
    }

    void freeKept() {
        if (keptFbo) glDeleteFramebuffers(1, &keptFbo);
        if (keptColor) glDeleteTextures(1, &keptColor);
        if (keptDepth) glDeleteTextures(1, &keptDepth);
        keptFbo = keptColor = keptDepth = 0;
        keptW = keptH = keptMargin = 0;
        keptValid = false;
    }

    /// A framebuffer of w x h pixels with a colour and a depth texture; false when the driver refuses. Its colour
    /// is laid out blue first where `blueFirst`.
    static bool makeTarget(int w, int h, bool blueFirst, GLuint& fbo, GLuint& color, GLuint& depth) {
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        if (blueFirst)  // an unsized format takes the layout of the pixels handed over
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return complete && gl::check("making a framebuffer");
    }

    /// Sizes the kept picture to the screen and its margin on every side; a picture of another size goes. Its
    /// framebuffer is made when the picture is first drawn (makeKept): a start's first frame draws its scenery
    /// directly, and making the framebuffer is mostly the driver clearing memory for more than two screens.
    void sizeKept(int w, int h, int margin) {
        if (keptW == w + 2 * margin && keptH == h + 2 * margin) return;
        freeKept();
        keptW = w + 2 * margin;
        keptH = h + 2 * margin;
        keptMargin = margin;
    }

    /// Makes the kept picture's framebuffer at its size unless it is made; false when the driver refuses to keep
    /// a picture.
    bool makeKept() {
        if (keptFbo) return true;
        if (makeTarget(keptW, keptH, blitKept, keptFbo, keptColor, keptDepth)) return true;
        logInfo("Still scenery is drawn every frame: the driver cannot keep a picture of it");
        freeKept();
        keepSupported = false;
        return false;
    }

    static void freeMesh(GpuMesh& g) {
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ibo) glDeleteBuffers(1, &g.ibo);
        g = {};
    }

    /// Points the bound vertex array's attributes at g's array buffer (bound), from vertex `first` on.
    static void pointAttributes(const GpuMesh& g, std::uint32_t first) {
        if (g.blocks)
            pointBlockAttributes(first);
        else
            pointAttributes(g.textured, g.textured ? sizeof(GpuVertex) : kUntexturedGpuVertexSize, first);
    }

    /// The same for a mesh kept in blocks: BlockVertex, without texture coordinates, its colour's alpha 1.
    static void pointBlockAttributes(std::uint32_t first) {
        constexpr GLsizei kStride = sizeof(BlockVertex);
        const std::uintptr_t base = static_cast<std::uintptr_t>(first) * kStride;
        auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_UNSIGNED_SHORT, GL_FALSE, kStride, at(offsetof(BlockVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, kStride, at(offsetof(BlockVertex, normal)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 3, GL_UNSIGNED_BYTE, GL_TRUE, kStride, at(offsetof(BlockVertex, color)));
        glDisableVertexAttribArray(2);
    }

    /// The same for vertices of `stride` bytes, with or without their texture coordinates.
    static void pointAttributes(bool textured, GLsizei stride, std::uint32_t first) {
        const std::uintptr_t base = static_cast<std::uintptr_t>(first) * static_cast<std::uintptr_t>(stride);
        auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, at(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GpuVertex, color)));
        if (textured) {
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_HALF_FLOAT, GL_FALSE, stride, at(offsetof(GpuVertex, uv)));
        } else {
            glDisableVertexAttribArray(2);  // reads the constant (0, 0), and no texture is drawn with it
        }
    }

    /// Where each submesh of a mesh past 16-bit vertex numbers counts its indices from (its lowest vertex), or
    /// nothing when some submesh spans more vertices than 16 bits can number, or submeshes share indices.
    static std::vector<std::uint32_t> firstVertices(const Mesh& m) {
        std::vector<std::uint32_t> first(m.submeshCount(), 0);
        std::uint32_t end = 0;
        for (std::size_t s = 0; s < m.submeshCount(); ++s) {
            const Mesh::Submesh sm = m.submesh(s);
            if (sm.indexCount == 0) continue;
            if (sm.firstIndex < end) return {};
            end = sm.firstIndex + sm.indexCount;
            const auto from = m.indices.begin() + sm.firstIndex, to = from + sm.indexCount;
            const auto [lo, hi] = std::minmax_element(from, to);
            if (*hi - *lo > 0xFFFF) return {};
            first[s] = *lo;
        }
        return first;
    }

    /// Writes vertices [from, from + n) of m in the GL copy's format, `stride` bytes each, from `to` on.
    static void convertVertices(const Mesh& m, std::size_t from, std::size_t n, std::size_t stride, unsigned char* to) {
        for (std::size_t i = 0; i < n; ++i) {
            const GpuVertex v = GpuVertex::of(m.vertices[from + i]);
            std::memcpy(to + i * stride, &v, stride);
        }
    }

    /// Writes indices [first, first + count) of m as 16-bit numbers counted from `firstVertex`, from `to` on.
    static void convertIndices(const Mesh& m, std::size_t first, std::size_t count, std::uint32_t firstVertex,
                               std::uint16_t* to) {
        for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<std::uint16_t>(m.indices[first + i] - firstVertex);
    }

    /// Maps the bound buffer of `target` (just given `bytes` of storage) for writing, or null where it cannot
    /// be: the browser's GL maps no buffers, and a small mesh is not worth it.
    static void* mapForFilling(GLenum target, std::size_t bytes) {
#ifdef __EMSCRIPTEN__
        (void)target;
        (void)bytes;
        return nullptr;
#else
        if (bytes < kMappedUploadBytes) return nullptr;
        return glMapBufferRange(target, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_WRITE_BIT);
#endif
    }

    /// Fills the bound array and element buffers with m's lists in the GL copy's formats. A big mesh (a city) is
    /// written straight into the driver's memory, in pieces side by side on the worker pool: converted on one
    /// thread a slice at a time, a city's vertices held up the first frame that drew it. A small one goes a
    /// slice at a time, so that no second full list stands beside the mesh's own while it goes up.
    static void fillBuffers(const Mesh& m, GpuMesh& g) {
        constexpr std::size_t kSlice = 4096;
        const std::size_t stride = g.textured ? sizeof(GpuVertex) : kUntexturedGpuVertexSize;
        const std::size_t count = m.vertices.size();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * stride), nullptr, GL_STATIC_DRAW);
        bool filled = false;
        if (auto* to = static_cast<unsigned char*>(mapForFilling(GL_ARRAY_BUFFER, count * stride))) {
            const std::size_t pieces = (count + kSlice - 1) / kSlice;
            WorkerPool::shared().forEach(pieces, kUploadThreads, [&](std::size_t p) {
                const std::size_t from = p * kSlice;
                convertVertices(m, from, std::min(kSlice, count - from), stride, to + from * stride);
            });
            // False when the driver lost what was written (it may, rarely): the slices write it again.
            filled = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
        }
        if (!filled) {
            std::vector<unsigned char> vertices(kSlice * stride);
            for (std::size_t at = 0; at < count; at += kSlice) {
                const std::size_t n = std::min(kSlice, count - at);
                convertVertices(m, at, n, stride, vertices.data());
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * stride),
                                static_cast<GLsizeiptr>(n * stride), vertices.data());
            }
        }
        // A city has more vertices than 16 bits can number, but each of its blocks has fewer: its indices count
        // from the block's own first vertex, and take half the room.
        g.firstVertex.clear();
        if (count > 0x10000) g.firstVertex = firstVertices(m);
        const bool shortIndices = count <= 0x10000 || !g.firstVertex.empty();
        g.indexType = shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        g.indexBytes = shortIndices ? 2 : 4;
        if (!shortIndices) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                         m.indices.data(), GL_STATIC_DRAW);
            return;
        }
        const std::size_t indexBytes = m.indices.size() * sizeof(std::uint16_t);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), nullptr, GL_STATIC_DRAW);
        // Indices of no submesh are never drawn, and left as they are. Each piece is one submesh (a city's block),
        // or the whole list of a mesh that counts its indices from its first vertex.
        struct Piece {
            std::size_t first, count;
            std::uint32_t firstVertex;
        };
        const std::size_t pieces = g.firstVertex.empty() ? 1 : g.firstVertex.size();
        auto pieceOf = [&](std::size_t s) {
            if (g.firstVertex.empty()) return Piece{0, m.indices.size(), 0};
            const Mesh::Submesh sm = m.submesh(s);
            return Piece{sm.firstIndex, sm.indexCount, g.firstVertex[s]};
        };
        if (auto* to = static_cast<std::uint16_t*>(mapForFilling(GL_ELEMENT_ARRAY_BUFFER, indexBytes))) {
            WorkerPool::shared().forEach(pieces, kUploadThreads, [&](std::size_t s) {
                const Piece p = pieceOf(s);
                convertIndices(m, p.first, p.count, p.firstVertex, to + p.first);
            });
            if (glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE) return;
        }
        std::vector<std::uint16_t> indices(kSlice);
        for (std::size_t s = 0; s < pieces; ++s) {
            const Piece p = pieceOf(s);
            for (std::size_t at = p.first; at < p.first + p.count; at += kSlice) {
                const std::size_t n = std::min(kSlice, p.first + p.count - at);
                convertIndices(m, at, n, p.firstVertex, indices.data());
                glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(std::uint16_t)),
                                static_cast<GLsizeiptr>(n * sizeof(std::uint16_t)), indices.data());
            }
        }
    }

    /// Fills the bound array and element buffers with a mesh's lists kept in blocks, as they are, and notes where
    /// each block's vertices begin and how they are placed.
    static void fillBlocks(const GpuVertexBlocks& b, GpuMesh& g) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(BlockVertex)),
                     b.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indices.size() * sizeof(std::uint16_t)),
                     b.indices.data(), GL_STATIC_DRAW);
        g.indexType = GL_UNSIGNED_SHORT;
        g.indexBytes = 2;
        g.firstVertex.clear();
        g.blockToModel.clear();
        g.submeshBounds.clear();
        for (const GpuVertexBlocks::Block& block : b.blocks) {
            g.firstVertex.push_back(block.firstVertex);
            g.blockToModel.push_back(block.toModel());
            g.submeshBounds.push_back(block.box);
        }
    }

    bool setUp() {
        if (ready) return true;
        if (failed) return false;
        // Keeping a picture of the scenery pays where every pixel costs (software GL); a multisampled
        // screen draws directly.
        GLint sampleBuffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        keepSupported = sampleBuffers == 0;
        blitKept = keepSupported && screenDepthCopies();
        const std::string skyFs = std::string(shaders::kSkyCommon) + shaders::kSkyFragment;
        if (!buildMesh(keepSupported && !blitKept) || !skyShader.build("sky", shaders::kSkyVertex, skyFs)) {
            failed = true;
            logError("The 3D renderer is off: its shaders did not build");
            return false;
        }
        su = {skyShader.uniform("uInvViewProj"), skyShader.uniform("uCloudColor"),  skyShader.uniform("uCloudCover"),
              skyShader.uniform("uCloudScale"),  skyShader.uniform("uCloudOffset"), skyShader.uniform("uSunCos")};
        skyCommon = commonOf(skyShader);
        if (keepSupported && !blitKept && !buildRestore()) keepSupported = false;

        const float corners[] = {-1, -1, 3, -1, -1, 3};  // one triangle over the whole screen
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &skyVbo);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

        glGenVertexArrays(1, &lineVao);
        glGenBuffers(1, &lineVbo);
        glBindVertexArray(lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
        pointAttributes(false, sizeof(GpuVertex), 0);
        glBindVertexArray(0);
        ready = gl::check("setting up the 3D renderer");
        failed = !ready;
        return ready;
    }

    /// The mesh program, with the test against the kept depth when `keptDepth`; false, and the one built before
    /// stays, when it does not build. Each program the driver holds costs it a MiB or two for as long as it lives,
    /// and the test's texture fetch would sit in every piece of code the driver makes for it.
    bool buildMesh(bool keptDepth) {
        if (!mesh.build("mesh", shaders::kMeshVertex, shaders::meshFragment(keptDepth))) return false;
        mu = {mesh.uniform("uModel"),      mesh.uniform("uNormalMatrix"),  mesh.uniform("uViewProj"),
              mesh.uniform("uColor"),      mesh.uniform("uTexture"),       mesh.uniform("uUseTexture"),
              mesh.uniform("uLit"),        mesh.uniform("uFog"),           mesh.uniform("uTwoSided"),
              mesh.uniform("uEmission"),   mesh.uniform("uCameraPos"),     mesh.uniform("uLightColor"),
              mesh.uniform("uAmbientSky"), mesh.uniform("uAmbientGround"), mesh.uniform("uFogDensity"),
              mesh.uniform("uKeptDepth"),  mesh.uniform("uUseKeptDepth"),  mesh.uniform("uKeptOffset")};
        meshCommon = commonOf(mesh);
        meshKeptDepth = keptDepth;
        return true;
    }

    /// The pass that puts the kept picture's colour back, built only where the driver's copy is not used.
    bool buildRestore() {
        if (!restore.build("restore", shaders::kRestoreVertex, shaders::kRestoreFragment)) return false;
        restoreColor = restore.uniform("uKeptColor");
        restoreScale = restore.uniform("uKeptScale");
        restoreBias = restore.uniform("uKeptBias");
        return true;
    }

    /// From now on the kept picture goes back through the pass, drawn the right way up: the driver refused its
    /// copy. Without the pass's programs the still scenery is drawn every frame.
    void keepByPass() {
        blitKept = false;
        freeKept();
        if ((restore.valid() || buildRestore()) && (meshKeptDepth || buildMesh(true))) return;
        logInfo("Still scenery is drawn every frame: the kept picture's pass did not build");
        keepSupported = false;
    }

    /// True when the context is desktop GL and the screen's depth is a plain 24 bits, which the kept depth can be
    /// copied to. A screen whose depth shares its pixels with stencil gets the pass: its depth copies only together
    /// with a stencil the kept picture would have to carry too.
    static bool screenDepthCopies() {
#ifdef __EMSCRIPTEN__
        return false;
#else
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!version || std::string_view(version).starts_with("OpenGL ES")) return false;
        GLint depthType = GL_NONE, stencilType = GL_NONE, depthBits = 0, stencilBits = 0, depthKind = GL_NONE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &depthType);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &stencilType);
        if (depthType != GL_NONE) {
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                                  &depthBits);
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                                  &depthKind);
        }
        if (stencilType != GL_NONE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                                  &stencilBits);
        if (!gl::check("reading the screen's depth format")) return false;
        return depthBits == 24 && depthKind == GL_UNSIGNED_NORMALIZED && stencilBits == 0;
#endif
    }

    /// The GL copy of m, made or refreshed now when needed (`fresh` then); with texture coordinates when
    /// `textured` (a material drawing it has a texture), and from then on.
    GpuMesh* upload(const MeshPtr& m, bool textured, bool& fresh) {
        fresh = false;
        if (!m || (m->indices.empty() && !m->blocks && !m->cpuReleased())) return nullptr;
        GpuMesh& g = meshes[m->id()];
        g.lastUsed = frame;
        const bool current = g.vao && g.version == m->version();
        // Blocks carry no texture coordinates: a texture on them draws its first texel.
        if (current && (g.textured || !textured || g.blocks)) return &g;
        if (m->cpuReleased()) {
            // Its lists are gone: a copy without texture coordinates draws a texture's first texel; a mesh this
            // renderer never had draws nothing.
            if (current) return &g;
            if (!g.vao) meshes.erase(m->id());
            return nullptr;
        }
        fresh = true;
        g.blocks = m->blocks != nullptr;
        g.textured = !g.blocks && (textured || (g.vao && g.textured));
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        if (m->blocks) {
            fillBlocks(*m->blocks, g);
        } else {
            g.blockToModel.clear();
            fillBuffers(*m, g);
        }
        pointAttributes(g, 0);
        g.pointedAt = 0;
        glBindVertexArray(0);
        g.version = m->version();
        g.source = m;
        if (m->blocks) return &g;  // its blocks know their boxes
        // Each submesh's bounds on their own, side by side for a big mesh.
        g.submeshBounds.assign(m->submeshCount(), Bounds{});
        auto bound = [&](std::size_t s) {
            const Mesh::Submesh sm = m->submesh(s);
            Bounds& b = g.submeshBounds[s];
            for (std::uint32_t i = 0; i < sm.indexCount; ++i) {
                const glm::vec3& p = m->vertices[m->indices[sm.firstIndex + i]].position;
                if (i == 0) b = {p, p};
                b.include(p);
            }
        };
        const bool big = m->vertices.size() * sizeof(GpuVertex) >= kMappedUploadBytes;
        WorkerPool::shared().forEach(m->submeshCount(), big ? kUploadThreads : 1, bound);
        return &g;
    }

    /// Frees the GL copies of meshes that are gone, before anything new is uploaded: when a scene replaces
    /// another, the old city's buffers make room for the new one's instead of standing beside them. Copies not
    /// drawn for a while go too, looked for every so often.
    void dropIdleMeshes() {
        const bool lookForIdle = frame % 120 == 0;
        dropMeshes(lookForIdle);
    }

    /// True when some GL copy's mesh is gone.
    bool holdsGoneMeshes() const {
        return std::any_of(meshes.begin(), meshes.end(), [](const auto& m) { return m.second.source.expired(); });
    }

    void dropMeshes(bool lookForIdle) {
        for (auto it = meshes.begin(); it != meshes.end();) {
            bool drop = it->second.source.expired();
            if (!drop && lookForIdle && frame - it->second.lastUsed >= 600) {
                // A mesh that let its own lists go keeps its copy here for as long as it lives.
                const MeshPtr source = it->second.source.lock();
                drop = !source || !source->cpuReleased();
            }
            if (drop) {
                freeMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

void Renderer::sceneUnloaded(Engine&) {
    Impl& r = *impl_;
    // The next scene's first frame is drawn in parts, like the game's first: queued whole, the new city's
    // triangles would stand in the driver's memory beside everything the old scene left. The kept picture
    // showed the old scene.
    r.lastKey = 0;
    r.keptValid = false;
    if (!r.holdsGoneMeshes()) return;
    // Software GL frees a buffer that queued frames still draw from only once they are drawn, and those frames
    // drew the old city: without waiting for them, its buffers would stand beside the new city's while that one
    // goes up.
    glFinish();
    r.dropMeshes(false);
    stats_.meshesHeld = static_cast<int>(r.meshes.size());
    gl::check("freeing the old scene's meshes");
}
Renderer::~Renderer() = default;

namespace {

/// What one frame's passes share: the view, the sun and the sky, worked out once.
struct FrameView {
    const Display* display;
    const Sky* sky;
    const Camera* camera;
    TextureCache* textures;
    glm::mat4 view, proj, viewProj;
    glm::ivec2 shake;    ///< pixels the picture is nudged by this frame (the camera's shake)
    glm::mat4 keptProj;  ///< the projection of the kept picture: unshaken, widened by its margin
    glm::mat4 keptViewProj;
    glm::vec3 camPos, camFwd, sunDir, lightColor;
    double skyTime;  ///< the clouds' clock
    bool keep;       ///< the still scenery comes from the kept picture
    bool drifting;   ///< clouds move
};

}  // namespace

struct Renderer::Passes {
    Renderer::Impl& r;
    Renderer::Stats& stats;
    FrameView f;
    bool cloudsDue = false;  ///< the kept sky's clouds move on once this frame's drawing is queued
    /// The texture on unit 0 for the mesh shader. Untextured surfaces find none there, not whatever was bound
    /// last (a glyph atlas, the kept picture, another surface's texture): software GL builds its code for a shader
    /// again for every format and size of texture bound where the shader samples, used or not.
    GLuint unit0 = 0;

    void bindUnit0(GLuint texture) {
        if (texture == unit0) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        unit0 = texture;
    }

    /// The view, the sun and the sky of this frame.
    static FrameView view(Renderer::Impl& r, Engine& engine, const Display& display, const Sky& sky,
                          const Camera& camera) {
        const Light* light = Light::main(engine);
        FrameView f{};
        f.display = &display;
        f.sky = &sky;
        f.camera = &camera;
        f.textures = engine.findService<TextureCache>();
        const float aspect = static_cast<float>(display.width) / static_cast<float>(std::max(display.height, 1));
        f.view = camera.viewMatrix();
        const glm::mat4 proj = camera.projectionMatrix(aspect);
        // A shake moves the picture by whole pixels, so that the kept picture lines up with it exactly.
        const float w = static_cast<float>(std::max(display.width, 1)),
                    h = static_cast<float>(std::max(display.height, 1));
        const int margin = static_cast<int>(std::ceil(Camera::kMostShake * h));
        const glm::vec2 shake = glm::clamp(camera.shake, -Camera::kMostShake, Camera::kMostShake) * h;
        f.shake = glm::clamp(glm::ivec2(glm::round(shake)), -margin, margin);
        f.proj = glm::translate(glm::mat4(1), {2.0f * f.shake.x / w, 2.0f * f.shake.y / h, 0}) * proj;
        f.viewProj = f.proj * f.view;
        f.camPos = camera.transform().position();
        f.camFwd = camera.transform().forward();
        f.sunDir = light ? -light->direction() : glm::normalize(glm::vec3(-0.4f, 0.6f, 0.7f));
        f.lightColor = light ? glm::vec3(light->color) * light->intensity : glm::vec3(0.9f);
        if (r.keepSupported) r.sizeKept(display.width, display.height, margin);
        f.keep = r.keepSupported;
        // A kept picture copied by the driver lies upside down (see Impl::blitKept).
        const float flip = r.blitKept ? -1.0f : 1.0f;
        f.keptProj =
            glm::scale(glm::mat4(1), {w / (w + 2.0f * r.keptMargin), flip * h / (h + 2.0f * r.keptMargin), 1}) * proj;
        f.keptViewProj = f.keptProj * f.view;
        f.drifting = sky.cloudCover > 0 && sky.cloudSpeed != 0;
        f.skyTime = engine.time().time;
        return f;
    }

    void setCommon(const CommonUniforms& u) const {
        const Sky& sky = *f.sky;
        glUniform3fv(u.top, 1, glm::value_ptr(glm::vec3(sky.topColor)));
        glUniform3fv(u.horizon, 1, glm::value_ptr(glm::vec3(sky.horizonColor)));
        glUniform3fv(u.ground, 1, glm::value_ptr(glm::vec3(sky.groundColor)));
        glUniform3fv(u.sunDir, 1, glm::value_ptr(f.sunDir));
        glUniform3fv(u.sunColor, 1, glm::value_ptr(glm::vec3(sky.sunColor)));
        glUniform1f(u.sunGlow, sky.sunGlow);
    }

    /// Sorts what is shown into opaque (front to back: cheaper for software rasterisers), blended (back to
    /// front) and still scenery, skipping submeshes out of view.
    void gather(Engine& engine) {
        r.opaque.clear();
        r.blended.clear();
        r.still.clear();
        for (MeshRenderer* mr : engine.findAllActive<MeshRenderer>()) {
            const MeshPtr& mesh = mr->drawnMesh();
            bool textured = false;
            for (std::size_t s = 0; mesh && s < mesh->submeshCount() && !textured; ++s)
                textured = mr->material(s).texture != nullptr;
            bool fresh = false;
            GpuMesh* g = r.upload(mesh, textured, fresh);
            if (!g) continue;
            if (fresh) mr->drawnMeshUploaded();
            const glm::mat4 model = mr->transform().localToWorld();
            const float dist = glm::dot(glm::vec3(model[3]) - f.camPos, f.camFwd);
            // Kept scenery is looked for over the kept picture's wider view.
            const bool kept = f.keep && mr->staticScenery;
            const glm::mat4 mvp = (kept ? f.keptViewProj : f.viewProj) * model;
            for (std::size_t s = 0; s < mesh->submeshCount(); ++s) {
                const Mesh::Submesh sm = mesh->submesh(s);
                if (sm.indexCount == 0) continue;
                if (s < g->submeshBounds.size() && outOfView(g->submeshBounds[s], mvp)) continue;
                const Material& mat = mr->material(s);
                auto& list = mat.transparent ? r.blended : mr->staticScenery ? r.still : r.opaque;
                const std::uint32_t first = s < g->firstVertex.size() ? g->firstVertex[s] : 0;
                const glm::mat4* place = s < g->blockToModel.size() ? &g->blockToModel[s] : nullptr;
                list.push_back({mesh.get(), g, sm, first, place, &mat, model, dist});
            }
        }
        std::sort(r.opaque.begin(), r.opaque.end(), nearerFirst);
        std::sort(r.blended.begin(), r.blended.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    }

    /// The mesh shader with this frame's view, sun and sky.
    void useMeshShader() {
        const Sky& sky = *f.sky;
        r.mesh.use();
        setCommon(r.meshCommon);
        glUniformMatrix4fv(r.mu.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
        glUniform3fv(r.mu.cameraPos, 1, glm::value_ptr(f.camPos));
        glUniform3fv(r.mu.lightColor, 1, glm::value_ptr(f.lightColor));
        glUniform3fv(r.mu.ambientSky, 1, glm::value_ptr(glm::vec3(sky.ambientSkyColor)));
        glUniform3fv(r.mu.ambientGround, 1, glm::value_ptr(glm::vec3(sky.ambientGroundColor)));
        glUniform1f(r.mu.fogDensity, std::max(sky.fogDensity, 0.0f));
        glUniform1i(r.mu.texture, 0);
        glUniform1i(r.mu.useKeptDepth, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        unit0 = 0;
    }

    void setMaterial(const Material& m) {
        glUniform4fv(r.mu.color, 1, glm::value_ptr(m.color));
        GLuint tex = 0;
        if (m.texture && f.textures) tex = f.textures->texture(*m.texture, {true, true, true});
        glUniform1i(r.mu.useTexture, tex ? 1 : 0);
        bindUnit0(tex);
        glUniform1i(r.mu.lit, m.lit ? 1 : 0);
        glUniform1i(r.mu.fog, m.fog ? 1 : 0);
        glUniform1i(r.mu.twoSided, m.doubleSided ? 1 : 0);
        glUniform1f(r.mu.emission, std::clamp(m.emission, 0.0f, 1.0f));
        if (m.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
    }

    /// Draws the items in order, in parts of Renderer::kTrianglesPerPart when `inParts`; the browser's GL is not
    /// software GL and gets them in one go.
    void drawAll(const std::vector<DrawItem>& items, bool inParts) {
#ifdef __EMSCRIPTEN__
        inParts = false;
#endif
        GLsync previous = nullptr;
        std::uint32_t queued = 0;
        for (const DrawItem& it : items) {
            if (inParts && queued >= kTrianglesPerPart) {
                GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                glFlush();
                if (previous) {
                    glClientWaitSync(previous, 0, kPartWaitNs);
                    glDeleteSync(previous);
                }
                previous = done;
                queued = 0;
            }
            draw(it);
            queued += it.submesh.indexCount / 3;
        }
        if (previous) glDeleteSync(previous);
    }

    void draw(const DrawItem& it) {
        // A block's vertices count steps over its own box; its normals are the model's.
        const glm::mat4 model = it.blockToModel ? it.model * *it.blockToModel : it.model;
        glUniformMatrix4fv(r.mu.model, 1, GL_FALSE, glm::value_ptr(model));
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
        glUniformMatrix3fv(r.mu.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
        setMaterial(*it.material);
        glBindVertexArray(it.gpu->vao);
        if (it.gpu->pointedAt != it.firstVertex) {
            glBindBuffer(GL_ARRAY_BUFFER, it.gpu->vbo);
            Renderer::Impl::pointAttributes(*it.gpu, it.firstVertex);
            it.gpu->pointedAt = it.firstVertex;
        }
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(it.submesh.indexCount), it.gpu->indexType,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(it.submesh.firstIndex) * it.gpu->indexBytes));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(it.submesh.indexCount / 3);
    }

    /// The sky on the far plane, behind everything drawn so far, through that projection; leaves the mesh shader
    /// in use.
    void sky(const glm::mat4& proj) {
        const Sky& sky = *f.sky;
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        r.skyShader.use();
        setCommon(r.skyCommon);
        glUniformMatrix4fv(r.su.invViewProj, 1, GL_FALSE,
                           glm::value_ptr(glm::inverse(proj * glm::mat4(glm::mat3(f.view)))));
        glUniform3fv(r.su.cloudColor, 1, glm::value_ptr(glm::vec3(sky.cloudColor)));
        glUniform1f(r.su.cloudCover, std::clamp(sky.cloudCover, 0.0f, 1.0f));
        glUniform1f(r.su.cloudScale, sky.cloudScale);
        const float drift = static_cast<float>(f.skyTime) * sky.cloudSpeed;
        glUniform2f(r.su.cloudOffset, drift, drift * 0.37f);
        glUniform1f(r.su.sunCos, std::cos(glm::radians(std::clamp(sky.sunSize, 0.05f, 30.0f))));
        glBindVertexArray(r.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glDepthMask(GL_TRUE);
        r.mesh.use();
    }

    /// Everything that decides how the kept picture looks.
    std::uint64_t keptKey() const {
        const Sky& sky = *f.sky;
        KeyHash k;
        k.add(f.keptViewProj);
        k.add(r.keptW);
        k.add(r.keptH);
        for (const glm::vec4* c : {&sky.topColor, &sky.horizonColor, &sky.groundColor, &sky.sunColor, &sky.cloudColor,
                                   &sky.ambientSkyColor, &sky.ambientGroundColor})
            k.add(*c);
        for (float v : {sky.sunSize, sky.sunGlow, sky.cloudCover, sky.cloudScale, sky.cloudSpeed, sky.fogDensity})
            k.add(v);
        k.add(f.sunDir);
        k.add(f.lightColor);
        for (const DrawItem& it : r.still) {
            k.add(it.mesh->id());
            k.add(it.mesh->version());
            k.add(it.submesh.firstIndex);
            k.add(it.model);
            const Material& m = *it.material;
            k.add(m.color);
            k.add(m.emission);
            const int flags = m.lit | m.fog << 1 | m.doubleSided << 2;
            k.add(flags);
            k.add(m.texture ? m.texture->id() : 0);
            k.add(m.texture ? m.texture->version() : 0);
        }
        return k.h;
    }

    /// Redraws the kept picture of the still scenery and the sky.
    void redrawKept(std::uint64_t key) {
        // The frames before this one drew the whole city directly (the camera moved). Software GL would hold
        // their queued copy of it beside the one this redraw queues; letting them finish first costs this one
        // frame the overlap, once, when the camera comes to rest.
        glFinish();
        glBindFramebuffer(GL_FRAMEBUFFER, r.keptFbo);
        glViewport(0, 0, r.keptW, r.keptH);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(r.mu.viewProj, 1, GL_FALSE, glm::value_ptr(f.keptViewProj));
        // Upside down, what faces the camera turns the other way round on the picture.
        if (r.blitKept) glFrontFace(GL_CCW);
        std::sort(r.still.begin(), r.still.end(), nearerFirst);
        drawAll(r.still, true);
        sky(f.keptProj);
        glFrontFace(GL_CW);
        glUniformMatrix4fv(r.mu.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, f.display->width, f.display->height);
        r.keptKey = key;
        r.keptSkyTime = f.skyTime;
        r.skyRowsOwed = 0;
        r.keptValid = gl::check("drawing the still scenery");
    }

    /// Moves the kept sky's clouds on to this frame's clock, a band of rows at a time: every row is drawn again
    /// once in kSkyRefreshSeconds of game time, and no frame pays for the whole sky at once (that frame took
    /// several times as long as the others, a hitch twice a second). Where two bands meet, the clouds differ by
    /// at most that long of drift, which the eye does not notice. Only the sky is drawn, where no scenery
    /// covers it. This comes after the frame's own 3D drawing: software GL waits for a picture to be drawn
    /// before anything samples it, and drawn this late the band has the rest of the frame to be done in before
    /// the next frame's copy samples it.
    void moveCloudsOn() {
        if (!cloudsDue) return;
        const double elapsed = f.skyTime - r.keptSkyTime;
        r.keptSkyTime = f.skyTime;
        if (elapsed <= 0) return;  // the game stands still, and so do its clouds
        const double rows = static_cast<double>(r.keptH);
        r.skyRowsOwed = std::min(r.skyRowsOwed + elapsed / kSkyRefreshSeconds * rows, rows);
        if (r.skyRow >= r.keptH) r.skyRow = 0;
        auto band = [&] { return std::min(kSkyBandRows, r.keptH - r.skyRow); };
        if (r.skyRowsOwed < band()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, r.keptFbo);
        glViewport(0, 0, r.keptW, r.keptH);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        for (int n = band(); r.skyRowsOwed >= n; n = band()) {
            glScissor(0, r.skyRow, r.keptW, n);
            sky(f.keptProj);
            r.skyRowsOwed -= n;
            r.skyRow = (r.skyRow + n) % r.keptH;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, f.display->width, f.display->height);
        r.keptValid = gl::check("moving the clouds on");
    }

    /// Puts the kept picture on the screen: through the driver's copy where it can (copyKept), else its colour
    /// through a plain full-screen pass with the depth cleared, and moving things test against the kept depth
    /// in their shader (writing the kept depth back in a pass would cost a depth write for every pixel). False
    /// when nothing was put there.
    bool restoreKept() {
        // The screen's pixel (x, y) shows the kept picture's (x, y) + from: past the margin, less the shake.
        const glm::ivec2 from = glm::ivec2(r.keptMargin) - f.shake;
        if (r.blitKept) return copyKept(from);
        glClear(GL_DEPTH_BUFFER_BIT);
        r.restore.use();
        glUniform1i(r.restoreColor, 0);
        const glm::vec2 kept(r.keptW, r.keptH);
        glUniform2fv(r.restoreScale, 1, glm::value_ptr(glm::vec2(f.display->width, f.display->height) / kept));
        glUniform2fv(r.restoreBias, 1, glm::value_ptr(glm::vec2(from) / kept));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, r.keptColor);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(r.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glEnable(GL_DEPTH_TEST);
        r.mesh.use();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, r.keptDepth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, unit0);
        glUniform1i(r.mu.keptDepth, 1);
        glUniform1i(r.mu.useKeptDepth, 1);
        glUniform2i(r.mu.keptOffset, from.x, from.y);
        return true;
    }

    /// Copies the kept picture's colour and depth to the screen, from its pixel `from` on (counted as if it
    /// were not upside down); moving things then test against the copied depth as usual. False, and kept
    /// pictures are drawn the right way up from now on, when the driver refuses the copy.
    bool copyKept(glm::ivec2 from) {
        const int w = f.display->width, h = f.display->height;
        const int top = r.keptH - from.y;  // the upside-down picture's row that lands on the screen's bottom row
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.keptFbo);
        glBlitFramebuffer(from.x, top, from.x + w, top - h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (gl::check("copying the kept picture to the screen")) return true;
        logInfo("Still scenery is kept the right way up: the driver cannot copy the kept picture");
        r.keepByPass();
        // The mesh program may be a new one, which holds none of this frame's settings yet.
        useMeshShader();
        return false;
    }

    /// The sky and everything opaque, the still scenery from the kept picture where there is one.
    void opaque() {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        const std::uint64_t key = f.keep ? keptKey() : 0;
        const bool kept = f.keep && r.keptValid && key == r.keptKey;
        const bool settled = f.keep && key == r.lastKey;
        const bool firstFrame = f.keep && r.lastKey == 0;
        r.lastKey = key;
        bool fromKept = kept || settled;
        if (fromKept && !kept) {
            fromKept = r.makeKept();
            if (fromKept) redrawKept(key);
        }
        if (fromKept) fromKept = restoreKept();
        if (fromKept) {
            cloudsDue = kept && f.drifting;
            for (const DrawItem& it : r.opaque) draw(it);
        } else {
            // Nothing kept to reuse: the still scenery goes in with everything else, nearest first.
            r.opaque.insert(r.opaque.end(), r.still.begin(), r.still.end());
            std::sort(r.opaque.begin(), r.opaque.end(), nearerFirst);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // A camera on the move draws every frame so, from the first frame on, and its frames are queued whole:
            // waiting for parts of them cost a flying level a few frames a second.
            drawAll(r.opaque, firstFrame);
            sky(f.proj);
        }
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
    }

    /// Blended surfaces, back to front, over the opaque ones without writing depth.
    void blended() {
        r.mesh.use();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const DrawItem& it : r.blended) draw(it);
    }

    /// The two corners of a line's ribbon at one end: across the line, turned to face the camera, at least
    /// a pixel wide on screen; a line thinner than that fades instead of breaking up.
    void ribbonEnd(const glm::vec3& p, const glm::vec3& along, float width, float pixelsPerUnitAtOne, glm::vec3& side,
                   float& alpha) const {
        const glm::vec3 toCam = f.camPos - p;
        glm::vec3 s = glm::cross(along, toCam);
        if (glm::length(s) < 1e-6f) s = glm::cross(along, glm::vec3(0, 1, 0));
        s = glm::length(s) < 1e-6f ? glm::vec3(1, 0, 0) : glm::normalize(s);
        const float depth = std::max(glm::dot(p - f.camPos, f.camFwd), f.camera->nearClipPlane);
        const float px = std::max(width, 0.0f) * pixelsPerUnitAtOne / depth;
        constexpr float kMinPixels = 1.3f;
        alpha = px >= kMinPixels ? 1.0f : std::max(px / kMinPixels, 0.15f);
        const float w = std::max(width, kMinPixels * depth / pixelsPerUnitAtOne);
        side = s * (w * 0.5f);
    }

    /// The strings: every line's ribbon goes into one buffer, uploaded once; lines that share a material
    /// one after another are drawn in one call.
    void lines(Engine& engine) {
        const float pixelsPerUnitAtOne =
            static_cast<float>(f.display->height) /
            (2 * std::tan(glm::radians(std::clamp(f.camera->fieldOfView, 1.0f, 179.0f)) * 0.5f));
        r.lineVertices.clear();
        r.lineRuns.clear();
        for (LineRenderer* line : engine.findAllActive<LineRenderer>()) {
            if (line->positionCount() < 2) continue;
            const glm::vec3 a = line->worldPosition(0), b = line->worldPosition(1);
            const glm::vec3 along = b - a;
            if (glm::length(along) < 1e-5f) continue;
            glm::vec3 sa, sb;
            float aa = 1, ab = 1;
            ribbonEnd(a, along, line->startWidth, pixelsPerUnitAtOne, sa, aa);
            ribbonEnd(b, along, line->endWidth, pixelsPerUnitAtOne, sb, ab);
            auto vtx = [](const glm::vec3& p, float alpha) {
                Vertex v;
                v.position = p;
                v.color = {255, 255, 255, static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255)};
                return v;
            };
            for (const Vertex& v :
                 {vtx(a - sa, aa), vtx(a + sa, aa), vtx(b + sb, ab), vtx(a - sa, aa), vtx(b + sb, ab), vtx(b - sb, ab)})
                r.lineVertices.push_back(GpuVertex::of(v));
            if (r.lineRuns.empty() || !(*r.lineRuns.back().material == line->material))
                r.lineRuns.push_back({&line->material, 0});
            r.lineRuns.back().vertices += 6;
        }
        if (r.lineVertices.empty()) return;
        const glm::mat4 identity(1);
        const glm::mat3 identity3(1);
        glUniformMatrix4fv(r.mu.model, 1, GL_FALSE, glm::value_ptr(identity));
        glUniformMatrix3fv(r.mu.normalMatrix, 1, GL_FALSE, glm::value_ptr(identity3));
        glBindVertexArray(r.lineVao);
        glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.lineVertices.size() * sizeof(GpuVertex)),
                     r.lineVertices.data(), GL_STREAM_DRAW);
        const bool textured = std::any_of(r.lineRuns.begin(), r.lineRuns.end(),
                                          [](const LineRun& run) { return run.material->texture != nullptr; });
        if (textured != r.linesTextured) {
            r.pointAttributes(textured, sizeof(GpuVertex), 0);
            r.linesTextured = textured;
        }
        GLint first = 0;
        for (const LineRun& run : r.lineRuns) {
            setMaterial(*run.material);
            glDisable(GL_CULL_FACE);
            glDrawArrays(GL_TRIANGLES, first, run.vertices);
            first += run.vertices;
            ++stats.drawCalls;
            stats.triangles += run.vertices / 3;
        }
    }
};

void Renderer::render(Engine& engine, RenderPhase phase) {
    const Display* display = engine.findService<Display>();
    if (!display || !display->hasGl || phase != RenderPhase::Scene3D) return;
    Impl& r = *impl_;
    ++r.frame;
    stats_ = {};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, display->width, display->height);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    const Sky* skyComp = Sky::main(engine);
    const Sky& sky = skyComp ? *skyComp : defaultSky();
    Camera* camera = Camera::main(engine);
    glClearColor(sky.horizonColor.r, sky.horizonColor.g, sky.horizonColor.b, 1);
    if (camera && r.setUp()) {
        Passes p{r, stats_, Passes::view(r, engine, *display, sky, *camera)};
        r.dropIdleMeshes();
        p.gather(engine);
        p.useMeshShader();
        p.opaque();
        p.blended();
        p.lines(engine);
        p.moveCloudsOn();
        glBindVertexArray(0);
        stats_.meshesHeld = static_cast<int>(r.meshes.size());
        gl::check("drawing the 3D scene");
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // What 2D passes expect (see the header). The kept depth leaves its texture unit, so that no later
    // drawing into the kept picture samples its own depth.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(0);
    // The 3D picture goes to the driver now: software GL starts drawing it on its own threads while the interface
    // is recorded, instead of drawing both once the frame is presented. A start's first frame, whose interface
    // takes the driver a while to prepare, is done about a city's drawing sooner.
    glFlush();
}

Bitmap Renderer::captureFrame(const Display& display) const {
    Bitmap out(display.width, display.height);
    if (!display.hasGl || out.empty()) return out;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(out.pixels().size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, display.width, display.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    gl::check("reading the frame back");
    // GL's rows start at the bottom; a Bitmap's at the top.
    const std::size_t stride = static_cast<std::size_t>(display.width) * 4;
    for (int y = 0; y < display.height; ++y)
        std::copy_n(rows.data() + static_cast<std::size_t>(display.height - 1 - y) * stride, stride,
                    out.pixels().data() + static_cast<std::size_t>(y) * stride);
    for (std::size_t i = 3; i < out.pixels().size(); i += 4) out.pixels()[i] = 255;
    out.touch();
    return out;
}

}  // namespace sky
