// The scene through the main camera: sprite layers, lit meshes with fog, trails, particles.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/gtc/type_ptr.hpp>

#include "engine/device/renderer_state.h"

namespace vx::device {

void Renderer::Impl::drawScene(World& world, const Camera& camera, glm::ivec2 pixels) {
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

// The pixel steps of one texel along u and along v, as the projection's derivative at the point
// gives them (as a GPU's choice of mipmap level does); the texel steps of one pixel step across
// and one up are the rows of its inverse.
float texelsPerPixel(glm::vec3 at, glm::vec3 texelU, glm::vec3 texelV, const glm::mat4& toClip, glm::ivec2 pixels) {
    constexpr float never = std::numeric_limits<float>::infinity();
    const glm::vec4 clip = toClip * glm::vec4(at, 1);
    if (clip.w <= 0) return never;
    auto onScreen = [&](glm::vec3 step) {
        glm::vec4 d = toClip * glm::vec4(step, 0);
        return (glm::vec2(d) * clip.w - glm::vec2(clip) * d.w) / (clip.w * clip.w) * 0.5f * glm::vec2(pixels);
    };
    glm::mat2 texelToPixel(onScreen(texelU), onScreen(texelV));
    if (std::abs(glm::determinant(texelToPixel)) < 1e-12f) return never;
    glm::mat2 pixelToTexel = glm::inverse(texelToPixel);
    glm::vec2 across(pixelToTexel[0][0], pixelToTexel[1][0]), up(pixelToTexel[0][1], pixelToTexel[1][1]);
    return std::max(glm::length(across), glm::length(up));
}

namespace {

// Whether a texture on the quad with these corners (uv 0,0 1,0 1,1 0,1) needs its mipmaps: the
// texel footprint of a pixel step, worked out at each corner, where a flat quad in perspective
// has its extremes.
bool quadNeedsMipmaps(const std::array<glm::vec3, 4>& corners, glm::ivec2 texels, const glm::mat4& viewProjection,
                      glm::ivec2 pixels) {
    glm::vec3 u = (corners[1] - corners[0]) / float(texels.x), v = (corners[3] - corners[0]) / float(texels.y);
    return std::any_of(corners.begin(), corners.end(), [&](glm::vec3 corner) {
        return texelsPerPixel(corner, u, v, viewProjection, pixels) > kBilinearTexels;
    });
}

}  // namespace

// Sprite layers hang behind everything else (the backdrop): at the far end of the depth range,
// tested but never written, in their sorting order, then creation order. A sprite is a unit
// square centred on its object, so its transform's scale gives its size in world units. A layer
// wholly behind an opaque one is not drawn at all, nor one faded out: filling the screen twice is
// most of a software renderer's frame.
void Renderer::Impl::drawSprites(World& world, const glm::mat4& viewProjection, glm::ivec2 pixels) {
    struct Layer {
        const SpriteRenderer* sprite;
        std::array<glm::vec3, 4> corners;
        glm::vec4 bounds;  // on screen: min x, min y, max x, max y in clip units
        bool covers;       // opaque, in front of the eye
    };
    std::vector<Layer> layers;
    for (Component* c : world.allComponents()) {
        auto* s = c->as<SpriteRenderer>();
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
        state.mipmapped = quadNeedsMipmaps(p, {picture.width, picture.height}, viewProjection, pixels);
        Vertex a{p[0], {0, 0}, s->color}, b{p[1], {1, 0}, s->color}, c{p[2], {1, 1}, s->color}, d{p[3], {0, 1}, s->color};
        push(state, {a, b, c, a, c, d});
        // An opaque layer needs no blending, and blending is a good part of a full-screen fill.
        state_ = {.blend = !covers, .depthTest = true, .backdrop = true};
        flush();
    }
}

// The shown meshes: the opaque ones near to far, so hidden pixels fail the depth test before
// shading; the see-through ones far to near, so they blend over what is behind them.
Renderer::Impl::MeshQueue Renderer::Impl::queueMeshes(World& world, const glm::mat4& view) {
    MeshQueue queue;
    for (Component* c : world.allComponents()) {
        auto* r = c->as<MeshRenderer>();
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

void Renderer::Impl::lightScene(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    const Fog* fog = world.findObjectOfType<Fog>();
    light_ = {fog ? Programs::Foggy : Programs::Lit, fog != nullptr, viewProjection, camera.view(), fog ? fog->color : glm::vec4(0),
              fog ? glm::vec2(fog->start, fog->end) : glm::vec2(0), 0};
    light_.signature = Signature()
                           .add(light_.kind)
                           .add(light_.viewProjection)
                           .add(light_.view)
                           .add(light_.fogColour)
                           .add(light_.fogRange)
                           .value();
}

namespace {

// Whether the triangle lies wholly in front of the eye and turned away from it, wound the
// other way round on the screen than a face turned to it (see present).
bool turnedAway(const glm::vec3 (&p)[3], const glm::mat4& toClip) {
    glm::vec2 screen[3];
    for (int k = 0; k < 3; ++k) {
        glm::vec4 clip = toClip * glm::vec4(p[k], 1);
        if (clip.w <= 0) return false;
        screen[k] = glm::vec2(clip) / clip.w;
    }
    glm::vec2 a = screen[1] - screen[0], b = screen[2] - screen[0];
    return a.x * b.y - a.y * b.x > 0;
}

}  // namespace

// At each corner of each triangle drawn: the texture's footprint there, along its own u and v.
bool needsMipmaps(const Mesh& mesh, glm::ivec2 texels, const glm::mat4& toClip, glm::ivec2 pixels, bool backFacesCulled) {
    if (mesh.uvs.size() < mesh.positions.size()) return false;  // the texture's one corner everywhere
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t i[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        const glm::vec3 p[3] = {mesh.positions[i[0]], mesh.positions[i[1]], mesh.positions[i[2]]};
        if (backFacesCulled && turnedAway(p, toClip)) continue;
        const glm::mat2 uvEdges(mesh.uvs[i[1]] - mesh.uvs[i[0]], mesh.uvs[i[2]] - mesh.uvs[i[0]]);
        if (std::abs(glm::determinant(uvEdges)) < 1e-12f) continue;  // one line of the texture at most
        // The position's change along u and along v: the edges times the inverse of their uv change.
        const glm::mat2 toUv = glm::inverse(uvEdges);
        const glm::vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        const glm::vec3 alongU = e1 * toUv[0][0] + e2 * toUv[0][1], alongV = e1 * toUv[1][0] + e2 * toUv[1][1];
        const glm::vec3 texelU = alongU / float(texels.x), texelV = alongV / float(texels.y);
        for (const glm::vec3& corner : p)
            if (texelsPerPixel(corner, texelU, texelV, toClip, pixels) > kBilinearTexels) return true;
    }
    return false;
}

namespace {

// A colour in the steps of the picture's eight bits a channel. A material gliding to a new colour
// (the track's at every colour mode) closes the last of the gap in steps finer than those for
// seconds: drawn as it is, each would draw the whole track again and change no pixel.
glm::vec4 inPictureSteps(glm::vec4 colour) { return glm::round(colour * 255.0f) / 255.0f; }

}  // namespace

void Renderer::Impl::drawMeshes(const std::vector<MeshItem>& items) {
    flush();
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.9f, -0.5f));
    for (const MeshItem& item : items) {
        const GpuMesh& mesh = meshOf(item.mesh);
        const glm::vec4 tint = inPictureSteps(item.material ? item.material->color : glm::vec4(1));
        const GpuTexture texture = item.material ? textureOf(item.material->mainTexture) : white_;
        const glm::mat4 model = item.renderer->transform().localToWorld();
        const bool mipmapped = texture.id != white_.id &&
                               needsMipmaps(*item.mesh, {texture.width, texture.height}, light_.viewProjection * model, frame_.pixels,
                                            state_.cullBack);
        if (mipmapped) giveMipmaps(texture);
        const GlId program = programs_.get(light_.kind, sampled(texture));
        const DrawState state = state_;
        const GlId vao = mesh.vao;
        const int indexCount = mesh.indexCount;
        std::array<glm::vec3, 8> corners;
        for (int c = 0; c < 8; ++c)
            corners[c] = {c & 1 ? mesh.high.x : mesh.low.x, c & 2 ? mesh.high.y : mesh.low.y, c & 4 ? mesh.high.z : mesh.low.z};
        Signature signature;
        signature.add(light_.signature).add(program).add(mesh.serial).add(texture.serial).add(mipmapped).add(model).add(tint).add(state);
        record(boundsOf(corners.data(), corners.size(), light_.viewProjection * model, frame_.pixels), signature.value(), [=, this] {
            apply(state);
            const SceneLight& l = light_;
            glUseProgram(program);
            glUniformMatrix4fv(at(program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(l.viewProjection));
            glUniformMatrix4fv(at(program, "uView"), 1, GL_FALSE, glm::value_ptr(l.view));
            glUniform3fv(at(program, "uLight"), 1, glm::value_ptr(light));
            glUniform1i(at(program, "uTexture"), 0);
            if (l.fog) {
                glUniform4fv(at(program, "uFogColor"), 1, glm::value_ptr(l.fogColour));
                glUniform2fv(at(program, "uFogRange"), 1, glm::value_ptr(l.fogRange));
            }
            glUniformMatrix4fv(at(program, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
            glUniform4fv(at(program, "uColor"), 1, glm::value_ptr(tint));
            glBindTexture(GL_TEXTURE_2D, texture.id);
            glBindSampler(0, mipmapped ? 0 : bilinearSampler_);
            glBindVertexArray(vao);
            glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
            glBindSampler(0, 0);
        });
    }
}

// A ribbon facing the camera, narrowing and fading with age.
void Renderer::Impl::drawTrails(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    flatTransform_ = viewProjection;
    glm::vec3 eye = camera.transform().position();
    for (Component* c : world.allComponents()) {
        auto* trail = c->as<TrailRenderer>();
        if (!trail || !shows(*trail) || trail->points().size() < 2) continue;
        const auto& points = trail->points();
        glm::vec4 tint = trail->material ? trail->material->color : glm::vec4(1);
        Batch state;
        state.texture = trail->material ? textureOf(trail->material->mainTexture) : white_;
        state.mipmapped = state.texture.id != white_.id;  // along a ribbon of any shape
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

void Renderer::Impl::drawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection) {
    flatTransform_ = viewProjection;
    glm::mat4 toWorld = glm::inverse(camera.view());
    glm::vec3 right = glm::vec3(toWorld[0]), up = glm::vec3(toWorld[1]);
    for (Component* c : world.allComponents()) {
        auto* system = c->as<ParticleRenderer>();
        if (!system || !shows(*system) || system->particles().empty()) continue;
        const Material* material = system->drawnMaterial();
        glm::vec4 tint = material ? material->color : glm::vec4(1);
        Batch state;
        state.texture = material ? textureOf(material->mainTexture) : white_;
        state.round = !material || !material->mainTexture;
        state.mipmapped = !state.round;  // a picture on a quad of the system's size, however near
        state.scattered = true;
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

}  // namespace vx::device
