#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/screen.h"
#include "engine/device/device.h"
#include "engine/device/gl.h"

namespace vx::device {
namespace {

// Shaders keep to what OpenGL ES 3.0 also has, so the same code serves WebGL2; only the version
// line differs.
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
out float vLight;
out vec2 vUv;
out float vDepth;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(uModel) * aNormal);
    vLight = 0.55 + 0.55 * max(dot(n, uLight), 0.0);
    vUv = aUv;
    vDepth = -(uView * world).z;
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* litFragment = R"(
in float vLight;
in vec2 vUv;
in float vDepth;
uniform sampler2D uTexture;
uniform vec4 uColor;
#ifdef FOG
uniform vec4 uFogColor;
uniform vec2 uFogRange;
#endif
out vec4 fragColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor;
    vec3 rgb = base.rgb * vLight;
#ifdef FOG
    float seen = clamp((uFogRange.y - vDepth) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    rgb = mix(uFogColor.rgb, rgb, seen);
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
uniform sampler2D uTexture;
#ifdef EFFECTS
uniform vec4 uShine;
uniform vec2 uShineBand;
uniform float uRound;
#endif
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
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

GlId compile(GLenum kind, const std::string& source) {
    GlId shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    requireSuccess(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader");
    return shader;
}

GlId program(const char* vertex, const char* fragment, const std::string& defines = "") {
    std::string prefix = versionLine() + defines;
    GlId vs = compile(GL_VERTEX_SHADER, prefix + vertex), fs = compile(GL_FRAGMENT_SHADER, prefix + fragment);
    GlId p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    requireSuccess(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "shader link");
    return p;
}

GLint at(GlId program, const char* name) { return glGetUniformLocation(program, name); }

GpuTexture makeTexture(int width, int height, const std::uint8_t* rgba, bool repeat) {
    GpuTexture t{0, width, height, newTextureSerial()};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// Tells what a draw changes apart from what it leaves: a 64-bit hash of the bytes it is given,
// eight at a time. Nobody chooses these bytes against it, so speed matters more than strength.
class Signature {
public:
    template <class T>
    Signature& add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return bytes(&value, sizeof value);
    }
    Signature& bytes(const void* data, std::size_t size) {
        const auto* at = static_cast<const unsigned char*>(data);
        for (; size >= 8; size -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, at, size);
        mix(tail ^ (std::uint64_t(size) << 56));
        return *this;
    }
    std::uint64_t value() const { return value_; }

private:
    void mix(std::uint64_t word) {
        value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ULL;
        value_ ^= value_ >> 29;
    }
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

bool shows(const Component& c) { return c.isActiveAndEnabled(); }

}  // namespace

std::uint64_t newTextureSerial() {
    static std::uint64_t last = 0;
    return ++last;
}

Renderer::Renderer() {
    litProgram_ = program(litVertex, litFragment);
    foggyProgram_ = program(litVertex, litFragment, "#define FOG\n");
    flatProgram_ = program(flatVertex, flatFragment);
    effectsProgram_ = program(flatVertex, flatFragment, "#define EFFECTS\n");
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, whitePixel, false);
    // One texel has nothing to pick between levels for.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The pictures' own wrap (textureOf makes them repeat), without mipmaps.
    glGenSamplers(1, &magnifiedSampler_);
    glSamplerParameteri(magnifiedSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(magnifiedSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(magnifiedSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(magnifiedSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenVertexArrays(1, &flatVao_);
    glGenBuffers(1, &flatVbo_);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture.id);
    glDeleteTextures(1, &white_.id);
    glDeleteSamplers(1, &magnifiedSampler_);
    glDeleteBuffers(1, &flatVbo_);
    glDeleteVertexArrays(1, &flatVao_);
    glDeleteFramebuffers(1, &canvas_.framebuffer);
    glDeleteRenderbuffers(1, &canvas_.colour);
    glDeleteRenderbuffers(1, &canvas_.depth);
    glDeleteProgram(litProgram_);
    glDeleteProgram(foggyProgram_);
    glDeleteProgram(flatProgram_);
    glDeleteProgram(effectsProgram_);
}

// ---- caches ----

const GpuTexture& Renderer::textureOf(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width <= 0 || texture->rgba.size() < std::size_t(texture->width) * texture->height * 4)
        return white_;
    auto& slot = textures_[texture.get()];
    if (slot.texture.id && slot.source.lock() == texture) return slot.texture;
    if (slot.texture.id) glDeleteTextures(1, &slot.texture.id);
    // Textures keep rows from the top; GL and the meshes' v start at the bottom.
    std::vector<std::uint8_t> rows(texture->rgba.size());
    std::size_t stride = std::size_t(texture->width) * 4;
    for (int y = 0; y < texture->height; ++y)
        std::copy_n(&texture->rgba[(texture->height - 1 - y) * stride], stride, &rows[y * stride]);
    slot.source = texture;
    slot.texture = makeTexture(texture->width, texture->height, rows.data(), true);
    slot.opaque = true;
    for (std::size_t i = 3; i < rows.size() && slot.opaque; i += 4) slot.opaque = rows[i] == 255;
    return slot.texture;
}

bool Renderer::opaque(const std::shared_ptr<const Texture>& texture) {
    textureOf(texture);
    auto found = textures_.find(texture.get());
    return found != textures_.end() && found->second.opaque;
}

const GpuTexture& Renderer::textureOf(const std::shared_ptr<const Sprite>& sprite) {
    return sprite ? textureOf(sprite->texture) : white_;
}

const Renderer::GpuMesh& Renderer::meshOf(const std::shared_ptr<const Mesh>& mesh) {
    auto& slot = meshes_[mesh.get()];
    if (slot.vao && slot.source.lock() == mesh) return slot;
    if (!slot.vao) {
        glGenVertexArrays(1, &slot.vao);
        glGenBuffers(1, &slot.vbo);
        glGenBuffers(1, &slot.ibo);
    }
    slot.source = mesh;
    static std::uint64_t uploads = 0;
    slot.serial = ++uploads;
    slot.low = slot.high = mesh->positions.empty() ? glm::vec3(0) : mesh->positions[0];
    for (glm::vec3 p : mesh->positions) {
        slot.low = glm::min(slot.low, p);
        slot.high = glm::max(slot.high, p);
    }
    std::vector<float> data;
    data.reserve(mesh->positions.size() * 8);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        glm::vec3 n = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
        glm::vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : glm::vec2(0);
        data.insert(data.end(), {mesh->positions[i].x, mesh->positions[i].y, mesh->positions[i].z, n.x, n.y, n.z, uv.x, uv.y});
    }
    glBindVertexArray(slot.vao);
    glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * 4), mesh->indices.data(), GL_STATIC_DRAW);
    for (int a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
    glBindVertexArray(0);
    slot.indexCount = int(mesh->indices.size());
    return slot;
}

// Pictures and meshes of destroyed objects go from the GPU too, checked now and then.
void Renderer::dropExpired() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.texture.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- the flat batch: interface, sprites, trails, particles ----

void Renderer::push(const Batch& state, std::initializer_list<Vertex> triangles) {
    bool same = state.texture.id == batchState_.texture.id && state.shine == batchState_.shine &&
                state.shineBand == batchState_.shineBand && state.round == batchState_.round &&
                state.magnified == batchState_.magnified;
    if (!same) {
        flush();
        batchState_ = state;
    }
    batch_.insert(batch_.end(), triangles);
}

// The batch becomes one draw of the frame, its vertices part of the frame's buffer.
void Renderer::flush() {
    if (batch_.empty()) return;
    const Batch b = batchState_;
    const DrawState state = state_;
    const glm::mat4 transform = flatTransform_;
    const GlId p = b.shine.a > 0 || b.round ? effectsProgram_ : flatProgram_;
    const GLint first = GLint(frameVertices_.size()), count = GLsizei(batch_.size());
    frameVertices_.insert(frameVertices_.end(), batch_.begin(), batch_.end());
    Signature signature;
    signature.add(p).add(transform).add(b.texture.serial).add(b.shine).add(b.shineBand).add(b.round).add(b.magnified);
    signature.add(state).bytes(batch_.data(), batch_.size() * sizeof(Vertex));
    std::vector<glm::vec3> corners(batch_.size());
    std::transform(batch_.begin(), batch_.end(), corners.begin(), [](const Vertex& v) { return v.position; });
    record(boundsOf(corners.data(), corners.size(), transform), signature.value(), [=, this] {
        apply(state);
        glUseProgram(p);
        glUniformMatrix4fv(at(p, "uTransform"), 1, GL_FALSE, glm::value_ptr(transform));
        glUniform1i(at(p, "uTexture"), 0);
        if (p == effectsProgram_) {
            glUniform4fv(at(p, "uShine"), 1, glm::value_ptr(b.shine));
            glUniform2fv(at(p, "uShineBand"), 1, glm::value_ptr(b.shineBand));
            glUniform1f(at(p, "uRound"), b.round ? 1.0f : 0.0f);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture.id ? b.texture.id : white_.id);
        glBindSampler(0, b.magnified ? magnifiedSampler_ : 0);
        glBindVertexArray(flatVao_);
        glDrawArrays(GL_TRIANGLES, first, count);
        glBindSampler(0, 0);
    });
    batch_.clear();
}

void Renderer::quad(Rect r, glm::vec4 color, const GpuTexture& texture, Batch s) {
    s.texture = texture;
    Vertex a{{r.x, r.y, 0}, {0, 0}, color}, b{{r.x + r.width, r.y, 0}, {1, 0}, color},
        c{{r.x + r.width, r.y + r.height, 0}, {1, 1}, color}, d{{r.x, r.y + r.height, 0}, {0, 1}, color};
    push(s, {a, b, c, a, c, d});
}

void Renderer::beginPixels(glm::ivec2 pixels) {
    flush();
    flatTransform_ = glm::ortho(0.0f, float(pixels.x), 0.0f, float(pixels.y));
    state_ = DrawState{};
}

// ---- the frame ----

void Renderer::startFrame(glm::ivec2 pixels) {
    pixels_ = glm::max(pixels, glm::ivec2(1));
    clip_ = {0, 0, pixels_.x, pixels_.y};
    clearColour_ = {0, 0, 0, 1};
    state_ = DrawState{};
    frame_.clear();
    frameVertices_.clear();
    batch_.clear();
}

void Renderer::beginFrame(glm::ivec2 pixels, Fonts& fonts) {
    startFrame(pixels);
    if (++frames_ % 120 == 0) {
        dropExpired();
        fonts.dropUnused(frames_);
    }
}

// The rows an opaque banner will cover are left out of the game's draws.
void Renderer::draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow) {
    beginFrame(pixels, fonts);
    Camera* camera = Camera::main(world);
    if (camera) clearColour_ = {glm::vec3(camera->backgroundColor), 1};
    clip_.y = std::clamp(coveredBelow, 0, pixels_.y);
    if (camera) drawScene(world, *camera, pixels_);
    beginPixels(pixels_);
    drawInterface(world, fonts);
    flush();
    clip_.y = 0;
}

void Renderer::record(Area bounds, std::uint64_t signature, std::function<void()> issue) {
    bounds = {std::max(bounds.x, clip_.x), std::max(bounds.y, clip_.y), std::min(bounds.z, clip_.z),
              std::min(bounds.w, clip_.w)};
    frame_.push_back({bounds, signature, std::move(issue)});
}

// The pixels whose centres the points' shape can cover, a pixel more on each side for rounding;
// the whole screen when a point lies behind the eye, where its projection says nothing.
Renderer::Area Renderer::boundsOf(const glm::vec3* points, std::size_t count, const glm::mat4& toClip) const {
    glm::vec2 low(1e9f), high(-1e9f);
    for (std::size_t i = 0; i < count; ++i) {
        glm::vec4 clip = toClip * glm::vec4(points[i], 1);
        if (clip.w <= 1e-6f) return {0, 0, pixels_.x, pixels_.y};
        glm::vec2 at = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(pixels_);
        low = glm::min(low, at);
        high = glm::max(high, at);
    }
    glm::vec2 limit(pixels_);
    low = glm::clamp(glm::floor(low) - 1.0f, glm::vec2(0), limit);
    high = glm::clamp(glm::ceil(high) + 1.0f, glm::vec2(0), limit);
    return {int(low.x), int(low.y), int(high.x), int(high.y)};
}

void Renderer::apply(const DrawState& state) {
    state.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(state.backdrop ? GL_LEQUAL : GL_LESS);
    glDepthRangef(state.backdrop ? 1.0f : 0.0f, 1.0f);
    state.cullBack ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

void Renderer::drawScene(World& world, const Camera& camera, glm::ivec2 pixels) {
    glm::mat4 viewProjection = camera.projection() * camera.view();
    MeshQueue meshes = queueMeshes(world, camera.view());
    lightScene(world, camera, viewProjection);
    // The engine's shapes are closed and wound to face outward, so an opaque one's back faces
    // lie behind its front ones: skipping them changes no pixel, and they were a fifth of a run
    // frame's cost on a software renderer (the track's underside and sides, shaded then hidden).
    state_ = {.blend = false, .depthTest = true, .depthWrite = true, .cullBack = true};
    drawMeshes(meshes.opaque);
    // The backdrop goes after the opaque meshes although it lies behind them: where they cover
    // it, the depth test turns its pixels away before they are shaded.
    drawSprites(world, viewProjection, pixels);
    state_ = {.blend = true, .depthTest = true};
    drawMeshes(meshes.seeThrough);
    drawTrails(world, camera, viewProjection);
    drawParticles(world, camera, viewProjection);
}

// Sprite layers hang behind everything else (the backdrop): at the far end of the depth range,
// tested but never written, in their sorting order, then creation order. A sprite is a unit
// square centred on its object, so its transform's scale gives its size in world units. A layer
// wholly behind an opaque one is not drawn at all, nor one faded out: filling the screen twice is
// most of a software renderer's frame.
namespace {

// Whether a texture on the quad with these corners (uv 0,0 1,0 1,1 0,1) shows every texel at two
// pixels or more: the texel footprint of a pixel step, worked out at each corner, where a flat
// quad in perspective has its extremes.
bool magnifiedTwice(const std::array<glm::vec3, 4>& corners, glm::ivec2 texels, const glm::mat4& viewProjection,
                    glm::ivec2 pixels) {
    auto onScreen = [&](glm::vec3 p) -> std::optional<glm::vec2> {
        glm::vec4 clip = viewProjection * glm::vec4(p, 1);
        if (clip.w <= 0) return std::nullopt;
        return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(pixels);
    };
    glm::vec3 u = (corners[1] - corners[0]) / float(texels.x), v = (corners[3] - corners[0]) / float(texels.y);
    for (glm::vec3 corner : corners) {
        auto at = onScreen(corner), alongU = onScreen(corner + u), alongV = onScreen(corner + v);
        if (!at || !alongU || !alongV) return false;
        glm::mat2 texelToPixel(*alongU - *at, *alongV - *at);
        if (std::abs(glm::determinant(texelToPixel)) < 1e-6f) return false;
        glm::mat2 pixelToTexel = glm::inverse(texelToPixel);
        // Rows: the texel steps of one pixel step across and one up.
        glm::vec2 across(pixelToTexel[0][0], pixelToTexel[1][0]), up(pixelToTexel[0][1], pixelToTexel[1][1]);
        if (std::max(glm::length(across), glm::length(up)) > 0.5f) return false;
    }
    return true;
}

}  // namespace

void Renderer::drawSprites(World& world, const glm::mat4& viewProjection, glm::ivec2 pixels) {
    struct Layer {
        const SpriteRenderer* sprite;
        std::array<glm::vec3, 4> corners;
        glm::vec4 bounds;  // on screen: min x, min y, max x, max y in clip units
        bool covers;       // opaque, in front of the eye
    };
    std::vector<Layer> layers;
    for (Component* c : world.allComponents()) {
        auto* s = dynamic_cast<const SpriteRenderer*>(c);
        if (!s || !shows(*s) || !s->sprite || s->color.a <= 0) continue;
        glm::mat4 m = s->transform().localToWorld();
        Layer layer{s, {}, {1e9f, 1e9f, -1e9f, -1e9f}, s->color.a >= 0.999f && opaque(s->sprite->texture)};
        const glm::vec2 unit[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i) {
            layer.corners[i] = glm::vec3(m * glm::vec4(unit[i], 0, 1));
            glm::vec4 clip = viewProjection * glm::vec4(layer.corners[i], 1);
            layer.covers = layer.covers && clip.w > 0;
            glm::vec2 ndc = clip.w > 0 ? glm::vec2(clip) / clip.w : glm::vec2(0);
            layer.bounds = {std::min(layer.bounds.x, ndc.x), std::min(layer.bounds.y, ndc.y),
                            std::max(layer.bounds.z, ndc.x), std::max(layer.bounds.w, ndc.y)};
        }
        layers.push_back(layer);
    }
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Layer& a, const Layer& b) { return a.sprite->sortingOrder < b.sprite->sortingOrder; });
    auto hidden = [&](std::size_t i) {
        glm::vec4 own = glm::clamp(layers[i].bounds, -1.0f, 1.0f);
        for (std::size_t j = i + 1; j < layers.size(); ++j) {
            glm::vec4 b = layers[j].bounds;
            if (layers[j].covers && b.x <= own.x && b.y <= own.y && b.z >= own.z && b.w >= own.w) return true;
        }
        return false;
    };
    flush();
    flatTransform_ = viewProjection;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (hidden(i)) continue;
        const auto& [s, p, bounds, covers] = layers[i];
        Batch state;
        state.texture = textureOf(s->sprite);
        const Texture& picture = *s->sprite->texture;
        state.magnified = magnifiedTwice(p, {picture.width, picture.height}, viewProjection, pixels);
        Vertex a{p[0], {0, 0}, s->color}, b{p[1], {1, 0}, s->color}, c{p[2], {1, 1}, s->color}, d{p[3], {0, 1}, s->color};
        push(state, {a, b, c, a, c, d});
        // An opaque layer needs no blending, and blending is a good part of a full-screen fill.
        state_ = {.blend = !covers, .depthTest = true, .backdrop = true};
        flush();
    }
}

// The shown meshes: the opaque ones near to far, so hidden pixels fail the depth test before
// shading; the see-through ones far to near, so they blend over what is behind them.
Renderer::MeshQueue Renderer::queueMeshes(World& world, const glm::mat4& view) {
    MeshQueue queue;
    for (Component* c : world.allComponents()) {
        auto* r = dynamic_cast<const MeshRenderer*>(c);
        if (!r || !shows(*r)) continue;
        const MeshFilter* filter = r->gameObject().get<MeshFilter>();
        if (!filter || !filter->mesh || filter->mesh->indices.empty()) continue;
        const Material* material = r->drawnMaterial();
        float depth = -(view * glm::vec4(r->transform().position(), 1)).z;
        bool clear = material && material->color.a < 0.999f;
        (clear ? queue.seeThrough : queue.opaque).push_back({r, filter->mesh, material, depth});
    }
    auto nearFirst = [](const MeshItem& a, const MeshItem& b) { return a.depth < b.depth; };
    std::sort(queue.opaque.begin(), queue.opaque.end(), nearFirst);
    std::sort(queue.seeThrough.begin(), queue.seeThrough.end(), [&](const MeshItem& a, const MeshItem& b) { return nearFirst(b, a); });
    return queue;
}

void Renderer::lightScene(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    const Fog* fog = world.findObjectOfType<Fog>();
    light_ = {fog ? foggyProgram_ : litProgram_, viewProjection, camera.view(), fog ? fog->color : glm::vec4(0),
              fog ? glm::vec2(fog->start, fog->end) : glm::vec2(0), 0};
    light_.signature = Signature()
                           .add(light_.program)
                           .add(light_.viewProjection)
                           .add(light_.view)
                           .add(light_.fogColour)
                           .add(light_.fogRange)
                           .value();
}

void Renderer::drawMeshes(const std::vector<MeshItem>& items) {
    flush();
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.9f, -0.5f));
    for (const MeshItem& item : items) {
        const GpuMesh& mesh = meshOf(item.mesh);
        const glm::vec4 tint = item.material ? item.material->color : glm::vec4(1);
        const GpuTexture texture = item.material ? textureOf(item.material->mainTexture) : white_;
        const glm::mat4 model = item.renderer->transform().localToWorld();
        const DrawState state = state_;
        const GlId vao = mesh.vao;
        const int indexCount = mesh.indexCount;
        std::array<glm::vec3, 8> corners;
        for (int c = 0; c < 8; ++c)
            corners[c] = {c & 1 ? mesh.high.x : mesh.low.x, c & 2 ? mesh.high.y : mesh.low.y, c & 4 ? mesh.high.z : mesh.low.z};
        Signature signature;
        signature.add(light_.signature).add(mesh.serial).add(texture.serial).add(model).add(tint).add(state);
        record(boundsOf(corners.data(), corners.size(), light_.viewProjection * model), signature.value(), [=, this] {
            apply(state);
            const SceneLight& l = light_;
            glUseProgram(l.program);
            glUniformMatrix4fv(at(l.program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(l.viewProjection));
            glUniformMatrix4fv(at(l.program, "uView"), 1, GL_FALSE, glm::value_ptr(l.view));
            glUniform3fv(at(l.program, "uLight"), 1, glm::value_ptr(light));
            glUniform1i(at(l.program, "uTexture"), 0);
            if (l.program == foggyProgram_) {
                glUniform4fv(at(l.program, "uFogColor"), 1, glm::value_ptr(l.fogColour));
                glUniform2fv(at(l.program, "uFogRange"), 1, glm::value_ptr(l.fogRange));
            }
            glUniformMatrix4fv(at(l.program, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
            glUniform4fv(at(l.program, "uColor"), 1, glm::value_ptr(tint));
            glBindTexture(GL_TEXTURE_2D, texture.id);
            glBindVertexArray(vao);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        });
    }
}

// A ribbon facing the camera, narrowing and fading with age.
void Renderer::drawTrails(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    flatTransform_ = viewProjection;
    glm::vec3 eye = camera.transform().position();
    for (Component* c : world.allComponents()) {
        auto* trail = dynamic_cast<const TrailRenderer*>(c);
        if (!trail || !shows(*trail) || trail->points().size() < 2) continue;
        const auto& points = trail->points();
        glm::vec4 tint = trail->material ? trail->material->color : glm::vec4(1);
        Batch state;
        state.texture = trail->material ? textureOf(trail->material->mainTexture) : white_;
        auto edge = [&](std::size_t i, float side) {
            glm::vec3 along = points[std::min(i + 1, points.size() - 1)].position - points[i ? i - 1 : 0].position;
            glm::vec3 across = glm::cross(along, eye - points[i].position);
            float len = glm::length(across);
            across = len > 1e-6f ? across / len : glm::vec3(1, 0, 0);
            float age = trail->time > 0 ? float((world.time() - points[i].time) / trail->time) : 0.0f;
            age = glm::clamp(age, 0.0f, 1.0f);
            float width = glm::mix(trail->startWidth, trail->endWidth, age);
            glm::vec4 colour = tint * glm::vec4(1, 1, 1, 1 - age);
            return Vertex{points[i].position + across * (width * 0.5f * side), {age, side * 0.5f + 0.5f}, colour};
        };
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            Vertex a = edge(i, -1), b = edge(i, 1), e = edge(i + 1, 1), f = edge(i + 1, -1);
            push(state, {a, b, e, a, e, f});
        }
    }
    flush();
}

void Renderer::drawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    flatTransform_ = viewProjection;
    glm::mat4 toWorld = glm::inverse(camera.view());
    glm::vec3 right = glm::vec3(toWorld[0]), up = glm::vec3(toWorld[1]);
    for (Component* c : world.allComponents()) {
        auto* system = dynamic_cast<const ParticleRenderer*>(c);
        if (!system || !shows(*system) || system->particles().empty()) continue;
        const Material* material = system->drawnMaterial();
        glm::vec4 tint = material ? material->color : glm::vec4(1);
        Batch state;
        state.texture = material ? textureOf(material->mainTexture) : white_;
        state.round = !material || !material->mainTexture;
        for (const auto& p : system->particles()) {
            float life = system->lifetime > 0 ? glm::clamp(p.age / system->lifetime, 0.0f, 1.0f) : 0.0f;
            glm::vec4 colour = tint * glm::vec4(1, 1, 1, 1 - life);
            glm::vec3 r = right * system->size * 0.5f, u = up * system->size * 0.5f;
            Vertex a{p.position - r - u, {0, 0}, colour}, b{p.position + r - u, {1, 0}, colour},
                c2{p.position + r + u, {1, 1}, colour}, d{p.position - r + u, {0, 1}, colour};
            push(state, {a, b, c2, a, c2, d});
        }
    }
    flush();
}

// ---- the interface ----

void Renderer::drawInterface(World& world, Fonts& fonts) {
    auto* ui = world.find<UiSystem>();
    if (!ui) return;
    for (GameObject* object : ui->drawOrder()) {
        auto* rt = object->get<RectTransform>();
        if (!rt) continue;
        const Image* image = object->get<Image>();
        const Text* text = object->get<Text>();
        if ((!image || !image->enabled()) && (!text || !text->enabled())) continue;
        float alpha = effectiveAlpha(*object);
        if (alpha <= 0.001f) continue;
        Rect rect = rt->rect();
        bool turned = std::abs(object->transform().rotation().w) < 1 - 1e-6f;
        if (image && image->enabled()) turned ? drawTurnedImage(*image, *rt, alpha) : drawImage(*image, rect, alpha);
        // The world scale of an interface object is its reference units' size in pixels: the
        // root canvas carries the canvas scale, tweens add theirs below it.
        if (text && text->enabled() && !text->text.empty())
            drawText(*text, rect, alpha, std::abs(object->transform().lossyScale().y), fonts, frames_);
    }
    if (Button* focused = ui->focusRingShown() ? ui->focused() : nullptr)
        drawFocusRing(focused->gameObject().get<RectTransform>()->rect());
}

// A frame just outside the focused button, over everything else of the interface, thick enough
// to find from across the room on a phone-sized window.
void Renderer::drawFocusRing(const Rect& button) {
    const glm::vec4 colour{1.0f, 0.85f, 0.25f, 1.0f};
    float width = std::max(3.0f, std::round(std::min(button.width, button.height) * 0.05f));
    Rect r{button.x - 2 * width, button.y - 2 * width, button.width + 4 * width, button.height + 4 * width};
    quad({r.x, r.y, r.width, width}, colour, white_, Batch{});
    quad({r.x, r.y + r.height - width, r.width, width}, colour, white_, Batch{});
    quad({r.x, r.y + width, width, r.height - 2 * width}, colour, white_, Batch{});
    quad({r.x + r.width - width, r.y + width, width, r.height - 2 * width}, colour, white_, Batch{});
}

void Renderer::drawImage(const Image& image, const Rect& rect, float alpha) {
    glm::vec4 colour = image.color * glm::vec4(1, 1, 1, alpha);
    if (colour.a <= 0.001f) return;
    Batch state;
    if (const auto* shine = image.gameObject().get<ShineEffect>(); shine && shine->enabled() && shine->playing) {
        state.shine = shine->color;
        state.shineBand = {glm::mix(-shine->width, 1 + shine->width, shine->position), shine->width * 0.5f};
    }
    const Texture* picture = image.sprite ? image.sprite->texture.get() : nullptr;
    bool reshaped = picture && picture->height > 0 && rect.height > 0 &&
                    std::abs(rect.width / rect.height / (float(picture->width) / picture->height) - 1) > 0.02f;
    if (reshaped && state.shine.a == 0) {
        slicedQuad(rect, colour, textureOf(image.sprite), {picture->width, picture->height});
        return;
    }
    state.magnified = !picture || (rect.width >= picture->width && rect.height >= picture->height);
    quad(rect, colour, textureOf(image.sprite), state);
}

void Renderer::drawTurnedImage(const Image& image, const RectTransform& rt, float alpha) {
    glm::vec4 colour = image.color * glm::vec4(1, 1, 1, alpha);
    if (colour.a <= 0.001f) return;
    glm::vec2 size = rt.localSize(), low = -rt.pivot * size, high = (1.0f - rt.pivot) * size;
    glm::mat4 toScreen = rt.transform().localToWorld();
    auto corner = [&](float x, float y, glm::vec2 uv) {
        return Vertex{glm::vec3(toScreen * glm::vec4(x, y, 0, 1)) * glm::vec3(1, 1, 0), uv, colour};
    };
    Vertex a = corner(low.x, low.y, {0, 0}), b = corner(high.x, low.y, {1, 0}), c = corner(high.x, high.y, {1, 1}),
           d = corner(low.x, high.y, {0, 1});
    Batch state;
    state.texture = textureOf(image.sprite);
    push(state, {a, b, c, a, c, d});
}

// A picture drawn at another shape than its own keeps its corners: it is cut in nine at a third
// of its smaller side, the corners keep one scale and the edges and middle stretch, so rounded
// cards and buttons keep round corners at any size.
void Renderer::slicedQuad(Rect r, glm::vec4 color, const GpuTexture& texture, glm::ivec2 texels) {
    float border = std::min(texels.x, texels.y) / 3.0f;
    float k = std::min(r.width / texels.x, r.height / texels.y);
    float xs[4] = {r.x, r.x + border * k, r.x + r.width - border * k, r.x + r.width};
    float ys[4] = {r.y, r.y + border * k, r.y + r.height - border * k, r.y + r.height};
    float us[4] = {0, border / texels.x, 1 - border / texels.x, 1};
    float vs[4] = {0, border / texels.y, 1 - border / texels.y, 1};
    Batch state;
    state.texture = texture;
    // Corners at k, edges and middle stretched at least as much.
    state.magnified = k >= 1;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Vertex a{{xs[i], ys[j], 0}, {us[i], vs[j]}, color}, b{{xs[i + 1], ys[j], 0}, {us[i + 1], vs[j]}, color},
                c{{xs[i + 1], ys[j + 1], 0}, {us[i + 1], vs[j + 1]}, color}, d{{xs[i], ys[j + 1], 0}, {us[i], vs[j + 1]}, color};
            push(state, {a, b, c, a, c, d});
        }
}

namespace {

// The text with a line break at each blank where the next word would run past width pixels.
std::string wrapped(const std::string& text, float width, int pixelSize, bool bold, const Fonts& fonts) {
    std::string out, line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(' ', start), text.size());
        std::string word = text.substr(start, end - start);
        std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && fonts.width(longer, float(pixelSize), bold) > width) {
            out += line + "\n";
            line = word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    return out + line;
}

}  // namespace

void Renderer::drawText(const Text& text, const Rect& rect, float alpha, float scale, Fonts& fonts, long frame) {
    int pixelSize = std::max(1, int(std::lround(text.fontSize * scale)));
    const GpuTexture& picture =
        fonts.picture(text.wrap ? wrapped(text.text, rect.width, pixelSize, text.bold, fonts) : text.text, pixelSize,
                      text.bold, frame);
    float x = rect.x;
    if (text.align == Text::Align::Center) x = rect.x + (rect.width - picture.width) / 2;
    if (text.align == Text::Align::Right) x = rect.x + rect.width - picture.width;
    float y = std::round(rect.y + (rect.height - picture.height) / 2);
    textQuad(picture, {std::round(x), y}, text.color * glm::vec4(1, 1, 1, alpha));
}

// Text pictures are uploaded top row first, so v runs downward here.
void Renderer::textQuad(const GpuTexture& picture, glm::vec2 at, glm::vec4 colour) {
    float w = float(picture.width), h = float(picture.height);
    Vertex a{{at.x, at.y, 0}, {0, 1}, colour}, b{{at.x + w, at.y, 0}, {1, 1}, colour},
        c{{at.x + w, at.y + h, 0}, {1, 0}, colour}, d{{at.x, at.y + h, 0}, {0, 0}, colour};
    push(Batch{picture, {}, {}, false}, {a, b, c, a, c, d});
}

// ---- adverts ----

Rect Renderer::advertCloseButton(glm::ivec2 pixels) {
    float size = std::round(pixels.x * 0.11f);
    return {pixels.x - size * 1.3f, pixels.y - size * 1.3f, size, size};
}

void Renderer::drawAdvert(std::string_view title, std::string_view line, bool closable, glm::ivec2 pixels, Fonts& fonts) {
    beginFrame(pixels, fonts);
    beginPixels(pixels);
    float w = float(pixels.x), h = float(pixels.y), unit = w / 1080.0f;
    quad({0, 0, w, h}, {0.96f, 0.96f, 0.98f, 1}, white_, Batch{});
    quad({0, h * 0.35f, w, h * 0.4f}, {0.24f, 0.48f, 1.0f, 1}, white_, Batch{});
    auto label = [&](const std::string& s, float size, float y, glm::vec4 colour, bool bold) {
        const GpuTexture& t = fonts.picture(s, std::max(1, int(size * unit)), bold, frames_);
        textQuad(t, {std::round((w - t.width) / 2), std::round(y - t.height / 2.0f)}, colour);
    };
    label("Advertisement", 44, h * 0.9f, {0.35f, 0.38f, 0.5f, 1}, false);
    label(std::string(title), 96, h * 0.6f, {1, 1, 1, 1}, true);
    label(std::string(line), 60, h * 0.47f, {1, 1, 1, 1}, false);
    label("Test advert", 44, h * 0.2f, {0.35f, 0.38f, 0.5f, 1}, false);
    if (closable) {
        Rect r = advertCloseButton(pixels);
        quad(r, {0.1f, 0.1f, 0.15f, 0.85f}, white_, Batch{});
        float pad = r.width * 0.3f;
        // The cross: two thin bars corner to corner.
        float t = r.width * 0.05f;
        auto bar = [&](glm::vec2 from, glm::vec2 to) {
            glm::vec2 dir = glm::normalize(to - from), side{-dir.y * t, dir.x * t};
            Vertex p{{from - side, 0}, {0, 0}, glm::vec4(1)}, q{{from + side, 0}, {0, 0}, glm::vec4(1)},
                s{{to + side, 0}, {0, 0}, glm::vec4(1)}, u{{to - side, 0}, {0, 0}, glm::vec4(1)};
            push(Batch{white_, {}, {}, false}, {p, q, s, p, s, u});
        };
        bar({r.x + pad, r.y + pad}, {r.x + r.width - pad, r.y + r.height - pad});
        bar({r.x + pad, r.y + r.height - pad}, {r.x + r.width - pad, r.y + pad});
    }
    flush();
}

void Renderer::drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels) {
    startFrame(pixels);
    beginPixels(pixels_);
    float alpha = ++frames_ % 2 ? 0.9f : 0.91f;
    quad({0, 0, float(pixels_.x), float(pixels_.y)}, {1, 1, 1, alpha}, textureOf(texture), Batch{});
    present();
}

void Renderer::drawBanner(float height, glm::ivec2 pixels, Fonts& fonts) {
    beginPixels(pixels);
    float w = float(pixels.x);
    quad({0, 0, w, height}, {0.98f, 0.98f, 1.0f, 1}, white_, Batch{});
    quad({0, height - 2, w, 2}, {0.24f, 0.48f, 1.0f, 1}, white_, Batch{});
    const GpuTexture& t = fonts.picture("Test banner  -  Velorix", std::max(1, int(height * 0.4f)), true, frames_);
    textQuad(t, {std::round((w - t.width) / 2), std::round((height - t.height) / 2)}, {0.2f, 0.25f, 0.45f, 1});
    flush();
}

// ---- presenting: what changed, drawn again ----

namespace {

constexpr std::size_t mostAreas = 6;  // each is a pass over the draws it meets
constexpr double wholeShare = 0.6;    // of the canvas: beyond it, one clear and one pass cost less

using Area = Renderer::Area;

long long size(const Area& a) { return a.z > a.x && a.w > a.y ? (long long)(a.z - a.x) * (a.w - a.y) : 0; }
Area joined(const Area& a, const Area& b) { return {glm::min(a.x, b.x), glm::min(a.y, b.y), glm::max(a.z, b.z), glm::max(a.w, b.w)}; }
Area common(const Area& a, const Area& b) { return {glm::max(a.x, b.x), glm::max(a.y, b.y), glm::min(a.z, b.z), glm::min(a.w, b.w)}; }

// Few areas from many: two become one where that adds no pixels to draw, then the pair that
// adds fewest, until few enough are left.
std::vector<Area> merged(std::vector<Area> areas) {
    std::erase_if(areas, [](const Area& a) { return size(a) == 0; });
    auto cost = [&](std::size_t i, std::size_t j) { return size(joined(areas[i], areas[j])) - size(areas[i]) - size(areas[j]); };
    for (;;) {
        std::size_t bestI = 0, bestJ = 0;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j)
                if (long long c = cost(i, j); c < best) std::tie(best, bestI, bestJ) = std::tuple(c, i, j);
        if (areas.size() < 2 || (best > 0 && areas.size() <= mostAreas)) return areas;
        areas[bestI] = joined(areas[bestI], areas[bestJ]);
        areas.erase(areas.begin() + std::ptrdiff_t(bestJ));
    }
}

}  // namespace

// The canvas at the frame's size; a new one holds nothing worth keeping.
void Renderer::prepareCanvas() {
    if (canvas_.framebuffer && canvas_.pixels == pixels_) return;
    if (!canvas_.framebuffer) {
        glGenFramebuffers(1, &canvas_.framebuffer);
        glGenRenderbuffers(1, &canvas_.colour);
        glGenRenderbuffers(1, &canvas_.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, canvas_.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, pixels_.x, pixels_.y);
    glBindRenderbuffer(GL_RENDERBUFFER, canvas_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, pixels_.x, pixels_.y);
    glBindFramebuffer(GL_FRAMEBUFFER, canvas_.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, canvas_.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, canvas_.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("GL: no canvas of " + std::to_string(pixels_.x) + " x " + std::to_string(pixels_.y));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    canvas_.pixels = pixels_;
    last_.draws.clear();
}

// Where this frame's draws differ from the last frame's: none when the whole picture changed.
// Draws alike at the start and at the end of both lists are left; between them, lists of one
// length are compared draw by draw, else every draw there counts as changed. A pixel is drawn by
// the same draws in the same order unless a changed draw (the old one or the new) touches it.
std::optional<std::vector<Renderer::Area>> Renderer::damagedAreas() const {
    const std::vector<Footprint>& old = last_.draws;
    if (old.empty() || last_.pixels != pixels_ || last_.clearColour != clearColour_) return std::nullopt;
    auto same = [&](std::size_t i, std::size_t j) { return old[i] == Footprint{frame_[j].bounds, frame_[j].signature}; };
    std::size_t n = old.size(), m = frame_.size(), start = 0, end = 0;
    while (start < std::min(n, m) && same(start, start)) ++start;
    while (end < std::min(n, m) - start && same(n - 1 - end, m - 1 - end)) ++end;
    std::vector<Area> areas;
    for (std::size_t i = start; i < n - end; ++i)
        if (n != m || !same(i, i)) areas.push_back(old[i].bounds);
    for (std::size_t j = start; j < m - end; ++j)
        if (n != m || !same(j, j)) areas.push_back(frame_[j].bounds);
    areas = merged(std::move(areas));
    long long total = 0;
    for (const Area& a : areas) total += size(a);
    if (double(total) > wholeShare * double(pixels_.x) * pixels_.y) return std::nullopt;
    return areas;
}

// One area of the picture, or all of it.
void Renderer::redraw(std::optional<Area> area) {
    // A clear of the whole picture is the software renderer's fast one; a part is drawn like a shape.
    area ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    if (area) glScissor(area->x, area->y, area->z - area->x, area->w - area->y);
    glDepthMask(GL_TRUE);
    glClearColor(clearColour_.r, clearColour_.g, clearColour_.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Draw& draw : frame_) {
        if (area) {
            Area piece = common(*area, draw.bounds);
            if (size(piece) == 0) continue;
            glScissor(piece.x, piece.y, piece.z - piece.x, piece.w - piece.y);
        }
        draw.issue();
    }
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::drawOnScreen(bool backBufferKept) {
    if (onScreen_ != backBufferKept) last_.draws.clear();
    onScreen_ = backBufferKept;
}

// Every frame goes to the same place, the screen or the canvas: drawn on another, a picture's
// edges and roundings can differ, and parts drawn again later would not fit it.
void Renderer::present() {
    flush();
    if (!onScreen_) prepareCanvas();
    std::optional<std::vector<Area>> parts = damagedAreas();
    glBindFramebuffer(GL_FRAMEBUFFER, onScreen_ ? 0 : canvas_.framebuffer);
    glViewport(0, 0, pixels_.x, pixels_.y);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The view mirrors z (a camera looks along its +z), so a face turned to the camera, wound
    // the right-hand way round its outward normal, runs clockwise on the screen.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frameVertices_.size() * sizeof(Vertex)), frameVertices_.data(), GL_STREAM_DRAW);
    const double whole = double(pixels_.x) * pixels_.y;
    double redrawn = parts ? 0 : whole;
    if (parts) {
        for (const Area& area : *parts) {
            redraw(area);
            redrawn += double(size(area));
        }
    } else {
        redraw(std::nullopt);
    }
    glBindVertexArray(0);
    if (!onScreen_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, pixels_.x, pixels_.y, 0, 0, pixels_.x, pixels_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    changed_ = std::move(parts);
    last_.pixels = pixels_;
    last_.clearColour = clearColour_;
    last_.draws.clear();
    for (const Draw& draw : frame_) last_.draws.push_back({draw.bounds, draw.signature});
    redrawnSum_ += redrawn / whole;
    ++presented_;
}

double Renderer::redrawnShare() {
    double share = presented_ ? redrawnSum_ / double(presented_) : 0.0;
    redrawnSum_ = 0;
    presented_ = 0;
    return share;
}

std::vector<std::uint8_t> Renderer::readPixels(glm::ivec2 pixels) const {
    std::vector<std::uint8_t> bottomUp(std::size_t(pixels.x) * pixels.y * 4), rows(bottomUp.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixels.x, pixels.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::size_t stride = std::size_t(pixels.x) * 4;
    for (int y = 0; y < pixels.y; ++y) std::copy_n(&bottomUp[(pixels.y - 1 - y) * stride], stride, &rows[y * stride]);
    for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return rows;
}

}  // namespace vx::device
