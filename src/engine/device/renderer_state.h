// The renderer's own state and the parts of its work, shared by its files alone: renderer.cpp
// (GL objects, caches, the flat batch, the frame and its presenting), scene_pass.cpp (sprites,
// meshes, trails, particles) and flat_pass.cpp (the interface and the stage's pages).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/device/fonts.h"
#include "engine/device/gl.h"
#include "engine/device/frame_record.h"
#include "engine/device/renderer.h"
#include "engine/device/shaders.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx::device {

struct Vertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

inline bool shows(const Component& c) { return c.isActiveAndEnabled(); }
inline GLint at(GlId program, const char* name) { return glGetUniformLocation(program, name); }

// A picture drawn so that a pixel step crosses at most this many texels is sampled bilinear from
// its full-size level: the texels it blends are then about all the pixel covers, and mipmaps would
// give the same picture to the eye at a far higher price per pixel on a software renderer. Drawn
// smaller, it is sampled from its mipmaps, which keep a shrunken picture from sparkling.
constexpr float kBilinearTexels = 2;

// The most texels one pixel step crosses at `at`, where one texel spans texelU and texelV (vectors
// along the texture's u and v) seen through toClip; infinite behind the eye or edge on.
float texelsPerPixel(glm::vec3 at, glm::vec3 texelU, glm::vec3 texelV, const glm::mat4& toClip, glm::ivec2 pixels);
// Whether a texture of this many texels on the mesh, drawn through toClip, needs its mipmaps
// somewhere on the triangles drawn.
bool needsMipmaps(const Mesh& mesh, glm::ivec2 texels, const glm::mat4& toClip, glm::ivec2 pixels, bool backFacesCulled);

struct Renderer::Impl {
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        GlId vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        glm::vec3 low{0.0f}, high{0.0f};  // its box
        std::uint64_t serial = 0;          // new at every upload
    };
    struct CachedTexture {
        std::weak_ptr<const Texture> source;
        GpuTexture texture;
        bool opaque = false;   // every texel fully opaque
        bool mipmaps = false;  // its mip levels made
    };
    struct Batch {
        GpuTexture texture;
        glm::vec4 shine{0.0f};      // band colour; alpha 0 when the image has no shine
        glm::vec2 shineBand{0.0f};  // centre and half width, in the image's u
        bool round = false;         // particles: a soft disc instead of the square
        bool mipmapped = false;     // sampled from the mipmaps, else bilinear (see kBilinearTexels)
        bool scattered = false;     // particles: specks apart, each quad a piece of the damage
    };
    // The GL state of a draw. Every draw sets all of it, so any of a frame's draws can be
    // drawn again without the others.
    struct DrawState {
        bool blend = true;
        bool depthTest = false;
        bool depthWrite = false;
        bool backdrop = false;  // at the far end of the depth range, tested but passing where equal
        bool cullBack = false;  // faces turned away from the camera are skipped
    };
    // What the scene's meshes share in a frame.
    struct SceneLight {
        Programs::Kind kind = Programs::Lit;  // with fog when the world has it
        bool fog = false;
        glm::mat4 viewProjection{1.0f}, view{1.0f};
        glm::vec4 fogColour{0.0f};
        glm::vec2 fogRange{0.0f};
        std::uint64_t signature = 0;
    };
    // Where the picture is drawn and kept between frames.
    struct OffscreenTarget {
        GlId framebuffer = 0, colour = 0, depth = 0;
        glm::ivec2 pixels{0};
    };
    struct MeshItem {
        const MeshRenderer* renderer;
        std::shared_ptr<const Mesh> mesh;
        const Material* material;
        float depth;  // of its object, from the eye
    };
    struct MeshQueue {
        std::vector<MeshItem> opaque, seeThrough;
    };
    // A box drawn again: the quads of its pieces among the frame's vertices.
    struct Pass {
        Area box;
        GLint first;
        GLsizei count;
    };

    Impl();
    ~Impl();

    // ---- the frame (renderer.cpp) ----
    void draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow);
    void drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels, bool bilinear);
    void drawOnScreen(bool backBufferKept);
    void prepareFrames(glm::ivec2 pixels);
    double redrawnShare();
    std::vector<std::uint8_t> readPixels(glm::ivec2 pixels) const;
    void startFrame(glm::ivec2 pixels);
    void beginFrame(glm::ivec2 pixels, Fonts& fonts);
    void record(Area bounds, std::uint64_t signature, std::function<void()> issue, std::vector<Area> pieces = {});
    static void apply(const DrawState& state);
    void prepareOffscreen();
    std::vector<Pass> queuePasses(const Damage& damage);
    void redraw(const Pass* pass);  // nullptr: all of the picture
    void clearPieces(const Pass& pass);
    void unmarkPieces(const Pass& pass);
    void drawPieces(const Pass& pass, GLint mark);
    void present();

    // ---- the flat batch (renderer.cpp) ----
    void beginPixels(glm::ivec2 pixels);
    void quad(Rect rect, glm::vec4 color, const GpuTexture& texture, Batch state);
    void push(const Batch& state, std::initializer_list<Vertex> triangles);
    void flush();

    // Whether a draw of this texture samples it: not the plain white one, which leaves the colour
    // as it is, but every draw before the first frame is shown, so that the software renderer
    // makes one fragment program for the first frame (the untextured ones come with the next).
    bool sampled(const GpuTexture& texture) const { return (texture.id && texture.id != white_.id) || !shownOnce_; }

    // ---- caches (renderer.cpp) ----
    const GpuTexture& textureOf(const std::shared_ptr<const Texture>& texture);
    const GpuTexture& textureOf(const std::shared_ptr<const Sprite>& sprite);
    bool opaque(const std::shared_ptr<const Texture>& texture);
    // Makes the mip levels of a picture cached here, for a draw sampling them (once).
    void giveMipmaps(const GpuTexture& texture);
    const GpuMesh& meshOf(const std::shared_ptr<const Mesh>& mesh);
    void dropExpired();

    // ---- the scene (scene_pass.cpp) ----
    void drawScene(World& world, const Camera& camera, glm::ivec2 pixels);
    void drawSprites(World& world, const glm::mat4& viewProjection, glm::ivec2 pixels);
    MeshQueue queueMeshes(World& world, const glm::mat4& view);
    void lightScene(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawMeshes(const std::vector<MeshItem>& items);
    void drawTrails(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection);

    // ---- the interface and pages (flat_pass.cpp) ----
    // The last of the interface objects in drawing order whose image covers the whole screen
    // opaquely: nothing drawn before it shows.
    std::optional<std::size_t> screenCover(const std::vector<GameObject*>& order);
    // The objects in drawing order from `from` on, then the focus ring.
    void drawInterface(World& world, const std::vector<GameObject*>& order, std::size_t from, Fonts& fonts);
    void drawImage(const Image& image, const Rect& rect, float alpha);
    // An image turned in the screen's plane (a spinning loader): its own four corners, unsliced.
    void drawTurnedImage(const Image& image, const RectTransform& rt, float alpha);
    void drawFocusRing(const FocusRing& ring, float alpha);
    void drawText(const Text& text, const Rect& rect, float alpha, float scale, Fonts& fonts);
    void textQuad(const GpuTexture& picture, glm::vec2 bottomLeft, glm::vec4 colour);
    void slicedQuad(Rect rect, glm::vec4 color, const GpuTexture& texture, glm::ivec2 texels);
    void fill(const Rect& rect, glm::vec4 colour);
    void stroke(glm::vec2 from, glm::vec2 to, float width, glm::vec4 colour);
    void label(const std::string& text, int pixelSize, bool bold, glm::vec2 centre, glm::vec4 colour, Fonts& fonts);

    Programs programs_;
    GlId bilinearSampler_ = 0;        // the pictures' own wrap, without their mipmaps
    GlId flatVao_ = 0, flatVbo_ = 0;  // the frame's flat vertices, uploaded once
    GpuTexture white_;

    // The frame being built: its record, and for each of its draws the GL calls that draw it.
    FrameRecord frame_;
    std::vector<std::function<void()>> issues_;
    Area clip_{0};
    DrawState state_;
    SceneLight light_;
    std::vector<Vertex> frameVertices_;
    glm::mat4 flatTransform_{1.0f};
    Batch batchState_;
    std::vector<Vertex> batch_;

    FrameRecord last_;  // of the last frame presented
    bool onScreen_ = false;
    bool screenKeepsPicture_ = false;
    std::optional<bool> screenStencil_;  // whether the back buffer has one
    OffscreenTarget offscreen_;
    std::optional<std::vector<Area>> changed_;
    double redrawnSum_ = 0;
    long presented_ = 0;
    bool shownOnce_ = false;
    std::map<const Mesh*, GpuMesh> meshes_;
    std::map<const Texture*, CachedTexture> textures_;
    long frames_ = 0;
};

}  // namespace vx::device
