#include "engine/device/shaders.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/device/gl.h"

namespace vx::device {
namespace {

// Light is worked out per vertex: the game's shapes are flat-faced or small, and a software
// renderer spends its frame on per-pixel work. Fog is a variant of its own (FOG), so screens
// without it pay nothing for it.
constexpr const char* litVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uViewProjection;
uniform vec3 uLight;
#ifdef FOG
uniform vec2 uFogRange;
out float vSeen;
#endif
out float vLight;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(uModel) * aNormal);
    vLight = 0.55 + 0.55 * max(dot(n, uLight), 0.0);
    vUv = aUv;
#ifdef FOG
    // Linear in the depth, so interpolated across a face it is what each pixel would work out;
    // only the clamp to the fog's range is the pixel's.
    vSeen = (uFogRange.y + (uView * world).z) / max(uFogRange.y - uFogRange.x, 0.001);
#endif
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* litFragment = R"(
in float vLight;
in vec2 vUv;
uniform vec4 uColor;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
#ifdef FOG
in float vSeen;
uniform vec4 uFogColor;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 base = texture(uTexture, vUv) * uColor;
#else
    vec4 base = uColor;
#endif
    vec3 rgb = base.rgb * vLight;
#ifdef FOG
    rgb = mix(uFogColor.rgb, rgb, clamp(vSeen, 0.0, 1.0));
#endif
    fragColor = vec4(rgb, base.a);
}
)";

constexpr const char* flatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

// The interface's shine band and the particles' soft disc cost every pixel something, so they
// are a variant of their own, compiled with EFFECTS.
constexpr const char* flatFragment = R"(
in vec2 vUv;
in vec4 vColor;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
#ifdef EFFECTS
uniform vec4 uShine;
uniform vec2 uShineBand;
uniform float uRound;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 c = texture(uTexture, vUv) * vColor;
#else
    vec4 c = vColor;
#endif
#ifdef EFFECTS
    float band = uShine.a * max(0.0, 1.0 - abs(vUv.x - uShineBand.x) / max(uShineBand.y, 0.001));
    c.rgb = mix(c.rgb, uShine.rgb, band);
    float disc = 1.0 - smoothstep(0.35, 0.5, length(vUv - vec2(0.5)));
    c.a *= mix(1.0, disc, uRound);
#endif
    fragColor = c;
}
)";

std::string versionLine() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    bool es = version && std::string_view(version).find("OpenGL ES") != std::string_view::npos;
    // ES 3.0 guarantees highp in fragment shaders; fog depths and positions need it.
    return es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

// Throws with the driver's log when a compile or link step failed.
template <class GetStatus, class GetLog>
void requireSuccess(GlId id, GLenum status, GetStatus getStatus, GetLog getLog, const char* what) {
    GLint ok = 0;
    getStatus(id, status, &ok);
    if (ok) return;
    char log[2048];
    getLog(id, sizeof log, nullptr, log);
    throw std::runtime_error(std::string(what) + ": " + log);
}

GlId startShader(GLenum kind, const std::string& source) {
    GlId shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

const char* defines(Programs::Kind kind) {
    switch (kind) {
    case Programs::Foggy: return "#define FOG\n";
    case Programs::Effects: return "#define EFFECTS\n";
    default: return "";
    }
}

bool lit(Programs::Kind kind) { return kind == Programs::Lit || kind == Programs::Foggy; }

}  // namespace

Programs::~Programs() {
    for (const auto& kind : slots_)
        for (const Slot& slot : kind) {
            for (GlId shader : slot.shaders)
                if (shader) glDeleteShader(shader);
            if (slot.program) glDeleteProgram(slot.program);
        }
}

bool Programs::compileNext() {
    for (int kind = 0; kind < int(slots_.size()); ++kind)
        for (bool textured : {false, true})
            if (!slots_[kind][textured].program) {
                start(Kind(kind), textured);
                return true;
            }
    return false;
}

// Compiling and linking are only asked for here; whether they worked is read at first use, when
// the driver may have to finish them.
Programs::Slot& Programs::start(Kind kind, bool textured) {
    Slot& slot = slots_[kind][textured];
    if (slot.program) return slot;
    std::string prefix = versionLine() + (textured ? "#define TEXTURED\n" : "") + defines(kind);
    slot.shaders[0] = startShader(GL_VERTEX_SHADER, prefix + (lit(kind) ? litVertex : flatVertex));
    slot.shaders[1] = startShader(GL_FRAGMENT_SHADER, prefix + (lit(kind) ? litFragment : flatFragment));
    slot.program = glCreateProgram();
    glAttachShader(slot.program, slot.shaders[0]);
    glAttachShader(slot.program, slot.shaders[1]);
    glLinkProgram(slot.program);
    return slot;
}

bool Programs::compiled() const {
    for (const auto& kind : slots_)
        for (const Slot& slot : kind) {
            GLint done = 1;
            if (slot.shaders[0]) glGetProgramiv(slot.program, GL_COMPLETION_STATUS_KHR, &done);
            if (!done) return false;
        }
    return true;
}

bool Programs::checkNext() {
    for (int kind = 0; kind < int(slots_.size()); ++kind)
        for (bool textured : {false, true})
            if (slots_[kind][textured].shaders[0]) {
                get(Kind(kind), textured);
                return true;
            }
    return false;
}

GlId Programs::get(Kind kind, bool textured) {
    Slot& slot = start(kind, textured);
    if (!slot.shaders[0]) return slot.program;  // checked before
    GLint linked = 0;
    glGetProgramiv(slot.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        for (GlId shader : slot.shaders) requireSuccess(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader");
        requireSuccess(slot.program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "shader link");
    }
    for (GlId& shader : slot.shaders) {
        glDeleteShader(shader);  // attached: it goes with the program
        shader = 0;
    }
    return slot.program;
}

}  // namespace vx::device
