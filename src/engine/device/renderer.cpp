#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/device/gl.h"
#include "engine/device/renderer_state.h"

namespace vx::device {
namespace {

// The next smaller mip level: each texel the mean of the 2 x 2 it covers (the last row or column
// of an odd size folded into its neighbour), as a driver's box filter makes it.
std::vector<std::uint8_t> halved(const std::uint8_t* rgba, int width, int height) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    auto at = [&](int x, int y, int c) { return rgba[(std::size_t(y) * width + x) * 4 + c]; };
    for (int y = 0; y < h; ++y) {
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            for (int c = 0; c < 4; ++c)
                out[(std::size_t(y) * w + x) * 4 + c] =
                    std::uint8_t((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4);
        }
    }
    return out;
}

// Level 0 alone, sampled bilinear. Mip levels come with the first draw that needs them
// (giveMipmaps): a software renderer makes new code for each kind of texture a draw samples, one
// with levels being a kind of its own, so the first frame's pictures without any share one; and
// most pictures are never drawn shrunk.
GpuTexture makeTexture(int width, int height, const std::uint8_t* rgba, bool repeat) {
    GpuTexture t{0, width, height, newTextureSerial()};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// Every mip level of the bound texture made here and uploaded as it is: the driver's own mipmap
// generation would compile its shaders on first use.
void uploadMipmaps(int width, int height, const std::uint8_t* rgba) {
    std::vector<std::uint8_t> level;
    int lod = 1;
    for (int w = width, h = height; w > 1 || h > 1; ++lod) {
        level = halved(lod == 1 ? rgba : level.data(), w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexImage2D(GL_TEXTURE_2D, lod, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, lod - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

void scissor(const Area& area) { glScissor(area.x, area.y, area.z - area.x, area.w - area.y); }

// Textures keep rows from the top; GL and the meshes' v start at the bottom.
std::vector<std::uint8_t> bottomUp(const Texture& texture) {
    std::vector<std::uint8_t> rows(std::size_t(texture.width) * texture.height * 4);
    std::size_t stride = std::size_t(texture.width) * 4;
    for (int y = 0; y < texture.height; ++y)
        std::copy_n(&texture.rgba[(texture.height - 1 - y) * stride], stride, &rows[y * stride]);
    return rows;
}

}  // namespace

Renderer::Impl::Impl() {
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, whitePixel, false);
    // The pictures' own wrap (textureOf makes them repeat), without mipmaps.
    glGenSamplers(1, &bilinearSampler_);
    glSamplerParameteri(bilinearSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(bilinearSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(bilinearSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(bilinearSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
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

Renderer::Impl::~Impl() {
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture.id);
    glDeleteTextures(1, &white_.id);
    glDeleteSamplers(1, &bilinearSampler_);
    glDeleteBuffers(1, &flatVbo_);
    glDeleteVertexArrays(1, &flatVao_);
    glDeleteFramebuffers(1, &offscreen_.framebuffer);
    glDeleteRenderbuffers(1, &offscreen_.colour);
    glDeleteRenderbuffers(1, &offscreen_.depth);
}

// ---- caches ----

const GpuTexture& Renderer::Impl::textureOf(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->width <= 0 || texture->rgba.size() < std::size_t(texture->width) * texture->height * 4)
        return white_;
    auto& slot = textures_[texture.get()];
    if (slot.texture.id && slot.source.lock() == texture) return slot.texture;
    if (slot.texture.id) glDeleteTextures(1, &slot.texture.id);
    const std::vector<std::uint8_t> rows = bottomUp(*texture);
    slot.source = texture;
    slot.texture = makeTexture(texture->width, texture->height, rows.data(), true);
    slot.mipmaps = false;
    slot.opaque = true;
    for (std::size_t i = 3; i < rows.size() && slot.opaque; i += 4) slot.opaque = rows[i] == 255;
    return slot.texture;
}

void Renderer::Impl::giveMipmaps(const GpuTexture& texture) {
    auto found = std::find_if(textures_.begin(), textures_.end(),
                              [&](const auto& entry) { return entry.second.texture.id == texture.id; });
    if (found == textures_.end() || found->second.mipmaps) return;
    std::shared_ptr<const Texture> source = found->second.source.lock();
    if (!source) return;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    uploadMipmaps(source->width, source->height, bottomUp(*source).data());
    found->second.mipmaps = true;
}

bool Renderer::Impl::opaque(const std::shared_ptr<const Texture>& texture) {
    textureOf(texture);
    auto found = textures_.find(texture.get());
    return found != textures_.end() && found->second.opaque;
}

const GpuTexture& Renderer::Impl::textureOf(const std::shared_ptr<const Sprite>& sprite) {
    return sprite ? textureOf(sprite->texture) : white_;
}

const Renderer::Impl::GpuMesh& Renderer::Impl::meshOf(const std::shared_ptr<const Mesh>& mesh) {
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
void Renderer::Impl::dropExpired() {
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

void Renderer::Impl::push(const Batch& state, std::initializer_list<Vertex> triangles) {
    bool same = state.texture.id == batchState_.texture.id && state.shine == batchState_.shine &&
                state.shineBand == batchState_.shineBand && state.round == batchState_.round &&
                state.mipmapped == batchState_.mipmapped && state.scattered == batchState_.scattered;
    if (!same) {
        flush();
        batchState_ = state;
    }
    batch_.insert(batch_.end(), triangles);
}

// The batch becomes one draw of the frame, its vertices part of the frame's buffer.
void Renderer::Impl::flush() {
    if (batch_.empty()) return;
    const Batch b = batchState_;
    const DrawState state = state_;
    const glm::mat4 transform = flatTransform_;
    const bool effects = b.shine.a > 0 || b.round;
    const GlId p = programs_.get(effects ? Programs::Effects : Programs::Flat, sampled(b.texture));
    const GLint first = GLint(frameVertices_.size()), count = GLsizei(batch_.size());
    frameVertices_.insert(frameVertices_.end(), batch_.begin(), batch_.end());
    Signature signature;
    signature.add(p).add(transform).add(b.texture.serial).add(b.shine).add(b.shineBand).add(b.round).add(b.mipmapped);
    signature.add(state).bytes(batch_.data(), batch_.size() * sizeof(Vertex));
    std::vector<glm::vec3> corners(batch_.size());
    std::transform(batch_.begin(), batch_.end(), corners.begin(), [](const Vertex& v) { return v.position; });
    if (b.mipmapped) giveMipmaps(b.texture);
    std::vector<Area> pieces;
    if (b.scattered)
        for (std::size_t i = 0; i + 6 <= corners.size(); i += 6)
            pieces.push_back(boundsOf(&corners[i], 6, transform, frame_.pixels));
    record(boundsOf(corners.data(), corners.size(), transform, frame_.pixels), signature.value(), [=, this] {
        apply(state);
        glUseProgram(p);
        glUniformMatrix4fv(at(p, "uTransform"), 1, GL_FALSE, glm::value_ptr(transform));
        glUniform1i(at(p, "uTexture"), 0);
        if (effects) {
            glUniform4fv(at(p, "uShine"), 1, glm::value_ptr(b.shine));
            glUniform2fv(at(p, "uShineBand"), 1, glm::value_ptr(b.shineBand));
            glUniform1f(at(p, "uRound"), b.round ? 1.0f : 0.0f);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture.id ? b.texture.id : white_.id);
        glBindSampler(0, b.mipmapped ? 0 : bilinearSampler_);
        glBindVertexArray(flatVao_);
        glDrawArrays(GL_TRIANGLES, first, count);
        glBindSampler(0, 0);
    }, std::move(pieces));
    batch_.clear();
}

void Renderer::Impl::quad(Rect r, glm::vec4 color, const GpuTexture& texture, Batch s) {
    s.texture = texture;
    Vertex a{{r.x, r.y, 0}, {0, 0}, color}, b{{r.x + r.width, r.y, 0}, {1, 0}, color},
        c{{r.x + r.width, r.y + r.height, 0}, {1, 1}, color}, d{{r.x, r.y + r.height, 0}, {0, 1}, color};
    push(s, {a, b, c, a, c, d});
}

void Renderer::Impl::beginPixels(glm::ivec2 pixels) {
    flush();
    flatTransform_ = glm::ortho(0.0f, float(pixels.x), 0.0f, float(pixels.y));
    state_ = DrawState{};
}

// ---- the frame ----

void Renderer::Impl::startFrame(glm::ivec2 pixels) {
    frame_.pixels = glm::max(pixels, glm::ivec2(1));
    clip_ = {0, 0, frame_.pixels.x, frame_.pixels.y};
    frame_.clearColour = {0, 0, 0, 1};
    state_ = DrawState{};
    frame_.draws.clear();
    issues_.clear();
    frameVertices_.clear();
    batch_.clear();
}

void Renderer::Impl::beginFrame(glm::ivec2 pixels, Fonts& fonts) {
    startFrame(pixels);
    if (++frames_ % 120 == 0) {
        dropExpired();
        fonts.dropUnused(frames_);
    }
}

// The rows an opaque banner will cover are left out of the game's draws. Under a screen that
// covers the whole picture with an opaque image (the splash), neither the scene nor the interface
// before it is drawn: their pictures, meshes and programs wait for a frame that shows them.
void Renderer::Impl::draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow) {
    beginFrame(pixels, fonts);
    Camera* camera = Camera::main(world);
    if (camera) frame_.clearColour = {glm::vec3(camera->backgroundColor), 1};
    clip_.y = std::clamp(coveredBelow, 0, frame_.pixels.y);
    auto* ui = world.find<UiSystem>();
    const std::vector<GameObject*> interface = ui ? ui->drawOrder() : std::vector<GameObject*>{};
    const std::optional<std::size_t> cover = screenCover(interface);
    if (camera && !cover) drawScene(world, *camera, frame_.pixels);
    beginPixels(frame_.pixels);
    drawInterface(world, interface, cover.value_or(0), fonts);
    flush();
    clip_.y = 0;
}

void Renderer::Impl::record(Area bounds, std::uint64_t signature, std::function<void()> issue, std::vector<Area> pieces) {
    for (Area& piece : pieces) piece = common(piece, clip_);
    frame_.draws.push_back({common(bounds, clip_), signature, std::move(pieces)});
    issues_.push_back(std::move(issue));
}

void Renderer::Impl::apply(const DrawState& state) {
    state.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(state.backdrop ? GL_LEQUAL : GL_LESS);
    glDepthRangef(state.backdrop ? 1.0f : 0.0f, 1.0f);
    state.cullBack ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

void Renderer::Impl::drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels, bool bilinear) {
    startFrame(pixels);
    beginPixels(frame_.pixels);
    float alpha = ++frames_ % 2 ? 0.9f : 0.91f;
    Batch sampling;
    sampling.mipmapped = !bilinear;
    quad({0, 0, float(frame_.pixels.x), float(frame_.pixels.y)}, {1, 1, 1, alpha}, textureOf(texture), sampling);
    present();
}

// ---- presenting: what changed, drawn again ----

// The offscreen target at the frame's size; a new one holds nothing worth keeping.
void Renderer::Impl::prepareOffscreen() {
    if (offscreen_.framebuffer && offscreen_.pixels == frame_.pixels) return;
    if (!offscreen_.framebuffer) {
        glGenFramebuffers(1, &offscreen_.framebuffer);
        glGenRenderbuffers(1, &offscreen_.colour);
        glGenRenderbuffers(1, &offscreen_.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen_.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, frame_.pixels.x, frame_.pixels.y);
    glBindRenderbuffer(GL_RENDERBUFFER, offscreen_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, frame_.pixels.x, frame_.pixels.y);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen_.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, offscreen_.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, offscreen_.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("GL: no offscreen target of " + std::to_string(frame_.pixels.x) + " x " + std::to_string(frame_.pixels.y));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    offscreen_.pixels = frame_.pixels;
    last_.draws.clear();
}

// One box of the picture, its pieces alone, or all of it.
void Renderer::Impl::redraw(const Pass* pass) {
    if (pass) {
        glEnable(GL_SCISSOR_TEST);
        scissor(pass->box);
        clearPieces(*pass);
    } else {
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(frame_.clearColour.r, frame_.clearColour.g, frame_.clearColour.b, 1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < issues_.size(); ++i) {
        if (pass) {
            const Footprint& draw = frame_.draws[i];
            const Area& box = pass->box;
            Area piece = common(box, draw.bounds);
            // Specks scattered over the box but none in it change nothing there.
            if (size(piece) == 0 || (!draw.pieces.empty() && std::none_of(draw.pieces.begin(), draw.pieces.end(), [&](const Area& p) {
                                         return size(common(p, box)) > 0;
                                     })))
                continue;
            scissor(piece);
        }
        issues_[i]();
    }
    if (pass) {
        scissor(pass->box);
        unmarkPieces(*pass);
    }
    glDisable(GL_SCISSOR_TEST);
}

// A clear of the whole picture is the software renderer's fast one; a part of it cleared with
// glClear, the GL driver draws as a shape of its own at several times the price of this one: the
// box's pieces as quads in the clear colour at the far end of the depth range, written whatever
// lies there, and marked in the stencil. The box's draws then change the marked pixels alone:
// scattered specks come in a few boxes, not a box's worth of pixels each.
void Renderer::Impl::clearPieces(const Pass& pass) {
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glDepthRangef(1.0f, 1.0f);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    drawPieces(pass, 1);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// The pieces' marks taken off again, the picture untouched: outside a pass, no pixel is marked.
void Renderer::Impl::unmarkPieces(const Pass& pass) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    drawPieces(pass, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
}

void Renderer::Impl::drawPieces(const Pass& pass, GLint mark) {
    glStencilFunc(GL_ALWAYS, mark, 0xFF);
    const GlId p = programs_.get(Programs::Flat, false);
    const glm::mat4 pixels = glm::ortho(0.0f, float(frame_.pixels.x), 0.0f, float(frame_.pixels.y));
    glUseProgram(p);
    glUniformMatrix4fv(at(p, "uTransform"), 1, GL_FALSE, glm::value_ptr(pixels));
    glBindVertexArray(flatVao_);
    glDrawArrays(GL_TRIANGLES, pass.first, pass.count);
}

void Renderer::Impl::prepareFrames(glm::ivec2 pixels) {
    if (onScreen_) return;
    frame_.pixels = glm::max(pixels, glm::ivec2(1));
    prepareOffscreen();
}

// The back buffer is drawn on only with a stencil, which the parts drawn again need.
void Renderer::Impl::drawOnScreen(bool backBufferKept) {
    if (backBufferKept && !screenStencil_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
        screenStencil_ = bits > 0;
    }
    const bool onScreen = backBufferKept && *screenStencil_;
    if (onScreen_ != onScreen) last_.draws.clear();
    onScreen_ = onScreen;
}

// Each box's pieces, cut to the box, as quads in the clear colour among the frame's vertices.
std::vector<Renderer::Impl::Pass> Renderer::Impl::queuePasses(const Damage& damage) {
    const glm::vec4 clear = frame_.clearColour;
    std::vector<Pass> passes;
    for (const Area& box : damage.boxes) {
        Pass pass{box, GLint(frameVertices_.size()), 0};
        for (const Area& piece : damage.pieces) {
            const Area a = common(piece, box);
            if (size(a) == 0) continue;
            auto corner = [&](int x, int y) { return Vertex{{float(x), float(y), 0}, {0, 0}, clear}; };
            const Vertex p = corner(a.x, a.y), q = corner(a.z, a.y), r = corner(a.z, a.w), t = corner(a.x, a.w);
            frameVertices_.insert(frameVertices_.end(), {p, q, r, p, r, t});
        }
        pass.count = GLsizei(frameVertices_.size()) - pass.first;
        passes.push_back(pass);
    }
    return passes;
}

// Every frame goes to the same place, the screen or the offscreen target: drawn on another, a picture's
// edges and roundings can differ, and parts drawn again later would not fit it.
void Renderer::Impl::present() {
    flush();
    if (!onScreen_) prepareOffscreen();
    std::optional<Damage> damage = damagedAreas(last_, frame_);
    glBindFramebuffer(GL_FRAMEBUFFER, onScreen_ ? 0 : offscreen_.framebuffer);
    glViewport(0, 0, frame_.pixels.x, frame_.pixels.y);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The view mirrors z (a camera looks along its +z), so a face turned to the camera, wound
    // the right-hand way round its outward normal, runs clockwise on the screen.
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE0);
    const std::vector<Pass> passes = damage ? queuePasses(*damage) : std::vector<Pass>{};
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frameVertices_.size() * sizeof(Vertex)), frameVertices_.data(), GL_STREAM_DRAW);
    const double whole = double(frame_.pixels.x) * frame_.pixels.y;
    double redrawn = damage ? 0 : whole;
    if (damage) {
        for (const Pass& pass : passes) {
            redraw(&pass);
            redrawn += double(size(pass.box));
        }
    } else {
        redraw(nullptr);
    }
    glBindVertexArray(0);
    // Copying a picture that did not change would have a software renderer, and a phone's GPU,
    // go over every pixel of the screen for nothing.
    bool unchanged = damage && damage->boxes.empty();
    if (!onScreen_ && !(unchanged && screenKeepsPicture_)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, offscreen_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, frame_.pixels.x, frame_.pixels.y, 0, 0, frame_.pixels.x, frame_.pixels.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    changed_ = damage ? std::optional(std::move(damage->boxes)) : std::nullopt;
    last_ = frame_;
    redrawnSum_ += redrawn / whole;
    ++presented_;
    shownOnce_ = true;
}

double Renderer::Impl::redrawnShare() {
    double share = presented_ ? redrawnSum_ / double(presented_) : 0.0;
    redrawnSum_ = 0;
    presented_ = 0;
    return share;
}

std::vector<std::uint8_t> Renderer::Impl::readPixels(glm::ivec2 pixels) const {
    std::vector<std::uint8_t> bottomUp(std::size_t(pixels.x) * pixels.y * 4), rows(bottomUp.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixels.x, pixels.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::size_t stride = std::size_t(pixels.x) * 4;
    for (int y = 0; y < pixels.y; ++y) std::copy_n(&bottomUp[(pixels.y - 1 - y) * stride], stride, &rows[y * stride]);
    for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return rows;
}

// ---- the public face ----

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

void Renderer::draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow) {
    impl_->draw(world, pixels, fonts, coveredBelow);
}

void Renderer::startPage(glm::ivec2 pixels, Fonts& fonts) {
    impl_->beginFrame(pixels, fonts);
    impl_->beginPixels(pixels);
}

void Renderer::addPage(glm::ivec2 pixels) { impl_->beginPixels(pixels); }
void Renderer::fill(const Rect& rect, glm::vec4 colour) { impl_->fill(rect, colour); }
void Renderer::stroke(glm::vec2 from, glm::vec2 to, float width, glm::vec4 colour) { impl_->stroke(from, to, width, colour); }

void Renderer::label(const std::string& text, int pixelSize, bool bold, glm::vec2 centre, glm::vec4 colour, Fonts& fonts) {
    impl_->label(text, pixelSize, bold, centre, colour, fonts);
}

void Renderer::drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels, bool bilinear) {
    impl_->drawReference(texture, pixels, bilinear);
}

void Renderer::drawOnScreen(bool backBufferKept) { impl_->drawOnScreen(backBufferKept); }
void Renderer::backBufferLost() { impl_->last_.draws.clear(); }
void Renderer::screenKeepsLastPicture() { impl_->screenKeepsPicture_ = true; }
void Renderer::present() { impl_->present(); }

bool Renderer::compileNextProgram() { return impl_->programs_.compileNext(); }

bool Renderer::programsCompiled() const { return impl_->programs_.compiled(); }

bool Renderer::checkNextProgram() { return impl_->programs_.checkNext(); }
void Renderer::prepareFrames(glm::ivec2 pixels) { impl_->prepareFrames(pixels); }
const std::optional<std::vector<Area>>& Renderer::changedAreas() const { return impl_->changed_; }
double Renderer::redrawnShare() { return impl_->redrawnShare(); }
std::vector<std::uint8_t> Renderer::readPixels(glm::ivec2 pixels) const { return impl_->readPixels(pixels); }

}  // namespace vx::device
