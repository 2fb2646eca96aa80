#pragma once
#include <glm/vec2.hpp>
#include <map>
#include <string>

namespace sky {

class Input;
class Window;

/// Turns the page's events into the input layer's events: keys on the page, the mouse and fingers on the
/// canvas in drawable pixels with the origin at the bottom-left, the first standard game pad, focus loss, and
/// the browser's back gesture or button as the back key (Escape). The browser calls the callbacks between
/// frames; what they push takes effect at the start of the next frame.
class WebInput {
public:
    WebInput(Input& input, const Window& window, std::string canvas = "#canvas");
    ~WebInput();
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    /// Call once before every frame: reads the game pad and lets go of a back key pressed two frames ago.
    void beforeFrame();

    // The page's callbacks land here (they are file-local functions in the .cpp).
    bool key(const char* key, const char* code, bool down, bool repeat, bool modifier);
    void mouse(int button, glm::vec2 cssPosition, int phase);
    void touch(long identifier, glm::vec2 cssPosition, int phase);
    void focusLost();
    void back();

private:
    glm::vec2 toDrawable(glm::vec2 css) const;
    void readPad();

    Input& input_;
    const Window& window_;
    std::string canvas_;
    std::map<long, int> fingers_;
    int nextFinger_ = 1;
    bool mouseDown_ = false;
    int backFrames_ = 0;  ///< frames left until the back key pressed by the gesture lets go
    bool padSeen_ = false;
    std::map<int, bool> padButtons_;
    glm::vec2 padStick_{0};
};

/// The input layer's key code for a page key event's `key` (0 for keys the game does not use).
int webKeyCode(const char* key);

}  // namespace sky
