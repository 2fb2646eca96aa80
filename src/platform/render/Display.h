#pragma once

namespace sky {

/// The surface the game draws on: its size in drawable pixels and whether a GL context is there.
/// Headless runs keep the default size and no GL. The backend updates it before every frame.
class Display {
public:
    int width = 1280;  ///< drawable pixels
    int height = 720;  ///< drawable pixels
    bool hasGl = false;
    /// Nobody sees the frames (an offscreen window); screenshots still read them.
    bool offscreen = false;
    /// Nothing ever draws or reads a picture (a headless run): the interface is laid out and pressed, not painted.
    bool headless = false;
    /// The window's size in screen points (mouse and touch coordinates are in points; on a high-DPI
    /// screen a point covers `pixelRatio()` pixels). Equal to the drawable size off screen.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;

    float aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
    /// Drawable pixels per window point (2 on a typical high-DPI laptop screen).
    float pixelRatio() const {
        return windowWidth > 0 ? static_cast<float>(width) / static_cast<float>(windowWidth) : 1.0f;
    }
};

}  // namespace sky
