// The memory and start-up floor for the game's figures: an SDL window with an OpenGL 3.3 core context, made
// as the game makes its own, that only clears the screen. Whatever the game holds above this is the game's.
// With --wait each frame waits until its picture is drawn (offscreen nothing else makes software GL draw it).
// With --draw each frame also draws one flat triangle over the screen with the simplest program there is: what
// any drawing at all costs on this driver (software GL pages in its compiler and keeps a program's compiled code
// and its binning memory), beside a clear that needs none of it.
// Usage: gl_floor [--offscreen] [--wait] [--draw] [--frames N] [--size WxH]
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>
#include <SDL_opengl_glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GLuint stage(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

/// One program and one triangle over the whole screen, bound and ready to draw; false if the driver refused it.
bool setUpTriangle() {
    const GLuint program = glCreateProgram();
    const GLuint vs = stage(GL_VERTEX_SHADER,
                            "#version 330 core\nlayout(location = 0) in vec2 aCorner;\n"
                            "void main() { gl_Position = vec4(aCorner, 0.0, 1.0); }\n");
    const GLuint fs = stage(GL_FRAGMENT_SHADER,
                            "#version 330 core\nout vec4 fragColor;\n"
                            "void main() { fragColor = vec4(0.9, 0.5, 0.2, 1.0); }\n");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return false;
    const float corners[] = {-1, -1, 3, -1, -1, 3};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glUseProgram(program);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool offscreen = false;
    bool wait = false;
    bool draw = false;
    long frames = 600;
    int width = 1280, height = 720;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--offscreen")) {
            offscreen = true;
        } else if (!std::strcmp(argv[i], "--wait")) {
            wait = true;
        } else if (!std::strcmp(argv[i], "--draw")) {
            draw = true;
        } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::atol(argv[++i]);
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return 2;
        } else {
            std::fprintf(stderr, "usage: gl_floor [--offscreen] [--wait] [--draw] [--frames N] [--size WxH]\n");
            return 2;
        }
    }
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    const Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetSwapInterval(0);
    if (draw && !setUpTriangle()) {
        std::fprintf(stderr, "gl_floor: the driver would not link the simplest program\n");
        return 3;
    }
    GLsync previous = nullptr;
    for (long f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.4f, 0.6f, 0.9f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (draw) glDrawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
        if (draw && offscreen) {
            // As the game does offscreen: the next frame starts once the one before this was drawn, or software GL
            // would queue dozens of them, each with its own binning memory.
            GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            if (previous) {
                glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
                glDeleteSync(previous);
            }
            previous = drawn;
        }
        // The first frame counts once it is drawn, as the game's does.
        if (wait || f == 0) glFinish();
        if (f == 0) std::fprintf(stderr, "first frame\n");
    }
    if (previous) glDeleteSync(previous);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
