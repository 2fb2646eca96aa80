#include "platform/render/Renderer.h"

#include "platform/render/Display.h"
#include "platform/render/Gl.h"

namespace sky {

struct Renderer::Impl {};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

void Renderer::render(Engine& engine, RenderPhase phase) {
    const Display* display = engine.findService<Display>();
    if (!display || !display->hasGl) return;
    if (phase != RenderPhase::Scene3D) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, display->width, display->height);
    glDepthMask(GL_TRUE);
    glClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats_ = {};

    // What 2D passes expect (see the header).
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

Bitmap Renderer::captureFrame(const Display& display) const {
    Bitmap out(display.width, display.height);
    if (!display.hasGl || out.empty()) return out;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(out.pixels().size());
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
