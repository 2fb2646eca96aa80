#pragma once
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/render/Bitmap.h"

namespace sky {

class Display;

/// Draws the 3D scene through the main camera: sky, lit and unlit meshes, lines, distance fog. Installed by
/// the backend as a service when there is a GL context (nothing here touches GL otherwise).
///
/// GL state between phases, which 2D drawing (RenderPhase::Ui, Gui, Overlay) can rely on: after Scene3D the
/// depth test and face culling are off, blending is on with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), the viewport
/// covers the whole drawable and the window's framebuffer is bound.
/// A pass that changes them puts them back.
class Renderer : public EngineSystem {
public:
    /// A whole city is queued in parts of about this many triangles when it is drawn into the kept picture or
    /// before any picture is kept (a scene's first frame), with at most two parts queued at a time: software GL
    /// holds every queued triangle, a few hundred bytes each, until it is drawn, and a whole city queued at once was
    /// the largest single use of memory in the game. While one part is drawn the next is queued, so the drawing
    /// takes no longer. Software GL also keeps a drawn part's triangles until it next needs that batch's room, so the
    /// parts are kept small: at four times this size a scene held 1.5 to 2.5 MiB more, for the whole run.
    static constexpr std::uint32_t kTrianglesPerPart = 4096;

    Renderer();
    ~Renderer() override;

    void render(Engine& engine, RenderPhase phase) override;
    /// Frees the GL copies of the meshes the old scene alone drew, once the frames still queued have been drawn,
    /// so that the driver lets their buffers go before the new scene's are made.
    void sceneUnloaded(Engine& engine) override;

    /// Reads the frame drawn last (the back buffer) into a bitmap, rows from the top.
    Bitmap captureFrame(const Display& display) const;

    /// Draw calls and triangles of the last 3D pass (for benchmarks and the driver).
    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int meshesHeld = 0;  ///< meshes with a GL copy after the pass, or after the last scene switch
    };
    const Stats& stats() const { return stats_; }

private:
    struct Impl;
    struct Passes;  ///< gather, sky, opaque, blended, lines: the steps of one 3D frame
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace sky
