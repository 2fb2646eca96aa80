/*
 * Turns a vertex and a fragment source into a linked GL program and owns it. build puts the
 * version line for the current context in front of both sources and asks the current ProgramCache
 * for a ready program; only on a miss does it compile, link and hand the result to the cache. A
 * compile or link error is logged and leaves the program held before in place. GL work here,
 * deleting included, needs the context to be current.
 */
#include "platform/render/Shader.h"

#include <vector>

#include "platform/engine/Log.h"
#include "platform/render/ProgramCache.h"

namespace sky {

namespace {

// Gives back a shader the caller must delete, or 0 once the reason is logged and nothing is left
// to free.
GLuint compileStage(GLenum kind, std::string_view name, const std::string& full) {
    GLuint s = glCreateShader(kind);
    if (!s) {
        logError(std::string(name) + ": the driver could not make a shader");
        return 0;
    }
    const char* text = full.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so that log.data() is a terminated string even when the driver
        // reports a length of 0.
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        logError(std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string Shader::versionHeader(bool es) {
    return es ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n" : "#version 330 core\n";
}

bool Shader::contextIsEs() {
    const GLubyte* v = glGetString(GL_VERSION);
    return v && std::string_view(reinterpret_cast<const char*>(v)).starts_with("OpenGL ES");
}

Shader::~Shader() {
    if (program_) glDeleteProgram(program_);
}

Shader& Shader::operator=(Shader&& o) noexcept {
    if (this != &o) {
        if (program_) glDeleteProgram(program_);
        program_ = o.program_;
        // Zeroed so that o's destructor does not delete the program now held here.
        o.program_ = 0;
    }
    return *this;
}

bool Shader::build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource) {
    const std::string header = versionHeader(contextIsEs());
    const std::string vertex = header + std::string(vertexSource);
    const std::string fragment = header + std::string(fragmentSource);
    ProgramCache* cache = ProgramCache::current();
    // The key is made from the texts with the version line already in front, so it depends on the
    // kind of context as well as on the sources.
    const std::uint64_t key = cache ? ProgramCache::keyOf(vertex, fragment) : 0;
    if (GLuint kept = cache ? cache->load(key, name) : 0) {
        if (program_) glDeleteProgram(program_);
        program_ = kept;
        return true;
    }
    GLuint vs = compileStage(GL_VERTEX_SHADER, name, vertex);
    GLuint fs = vs ? compileStage(GL_FRAGMENT_SHADER, name, fragment) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    if (cache) cache->prepare(p);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only marks it and GL frees it along with the program, so the
    // failure path below has just p to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<std::size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        logError(std::string(name) + " shader does not link: " + log.data());
        glDeleteProgram(p);
        return false;
    }
    if (cache) cache->keep(key, p);
    if (program_) glDeleteProgram(program_);
    program_ = p;
    return true;
}

}  // namespace sky
