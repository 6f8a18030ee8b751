// What the backends with a real screen and speaker share (desktop and web): the renderer, on
// OpenGL ES 3.0 shaders (desktop GL 3.3 or WebGL2), text drawn with stb_truetype from TrueType
// files, and sound through OpenAL. Each backend brings its GL context and audio device; these
// classes only need one to be current. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

namespace vx::device {

using GlId = unsigned int;

struct GpuTexture {
    GlId id = 0;
    int width = 0, height = 0;
    // New at every upload, so a picture is never taken for an earlier one that had its id.
    std::uint64_t serial = 0;
};

std::uint64_t newTextureSerial();

// A regular and a bold face from TrueType files, text measured for layout, and text pictures
// cached by content and size; pictures unused for a few seconds are dropped. Sizes are em sizes
// in pixels.
class Fonts {
public:
    // Throws std::runtime_error when a file is missing or not a font.
    Fonts(const std::filesystem::path& regular, const std::filesystem::path& bold);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    float width(std::string_view utf8, float pixelSize, bool bold) const;
    // White text on transparent, one line per '\n', lines centred; uploaded once per content.
    const GpuTexture& picture(const std::string& utf8, int pixelSize, bool bold, long frame);
    void dropUnused(long frame);

private:
    struct Face;
    struct Key {
        std::string text;
        int size;
        bool bold;
        // Spelled out: not every standard library compares strings with <=>.
        bool operator<(const Key& o) const { return std::tie(text, size, bold) < std::tie(o.text, o.size, o.bold); }
    };
    struct Entry {
        GpuTexture texture;
        long lastUsed;
    };
    const Face& face(bool bold) const { return *faces_[bold ? 1 : 0]; }

    std::unique_ptr<Face> faces_[2];
    std::map<Key, Entry> pictures_;
};

// TextMetrics for the interface's layout, from the real fonts.
class FontMetrics final : public TextMetrics {
public:
    explicit FontMetrics(const Fonts& fonts) : fonts_(fonts) {}
    float width(std::string_view utf8, float fontSize, bool bold) const override;

private:
    const Fonts& fonts_;
};

struct Vertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// Everything on screen. The scene through the main camera: sprite layers at the back in their
// sorting order, lit meshes with fog (opaque ones drawn first, so that they hide the backdrop
// from the fill), then trails and particles; over it the interface in its
// drawing order, then whatever advert the network has on show. Pixel space has its origin at
// the bottom left, like the interface and pointer input.
// A frame is a list of draws, presented at once. Where only parts of the picture differ from the
// last frame's (a menu with a rolling ball, a paused run), only they are drawn again: on the
// screen's back buffer where it keeps its pixels between frames, else on a canvas of the
// renderer's own that is copied to the back buffer whole.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Each of these starts a frame, but drawBanner, which adds to one; present() shows it.
    // The rows up to coveredBelow (a banner's, drawn after) are left out.
    void draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow = 0);
    // The advert on show, as the player sees it (it covers the whole screen).
    void drawAdvert(std::string_view title, std::string_view line, bool closable, glm::ivec2 pixels, Fonts& fonts);
    void drawBanner(float height, glm::ivec2 pixels, Fonts& fonts);
    // What a frame is measured against: one screen-filling quad of the texture, blended, a
    // little different each frame so that it is drawn whole; presented.
    void drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels);
    // Pixels as x0, y0, x1, y1, the far edges excluded.
    using Area = glm::ivec4;
    // Whether the screen's back buffer keeps its pixels from one frame to the next: the backend
    // then shows the back buffer's changed areas only, and the renderer needs no canvas.
    void drawOnScreen(bool backBufferKept);
    // The back buffer may no longer hold the last picture: the next frame is drawn whole.
    void backBufferLost() { last_.draws.clear(); }
    // Draws what changed, and the canvas, if used, on the screen's back buffer.
    void present();
    // The areas the last frame drew again; none when it drew the whole picture.
    const std::optional<std::vector<Area>>& changedAreas() const { return changed_; }
    // The share of the canvas drawn again per frame, on average since the last call.
    double redrawnShare();
    // The advert's close button.
    static Rect advertCloseButton(glm::ivec2 pixels);
    // The back buffer as rows from the top, RGBA8.
    std::vector<std::uint8_t> readPixels(glm::ivec2 pixels) const;

private:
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
        bool opaque = false;  // every texel fully opaque
    };
    struct Batch {
        GpuTexture texture;
        glm::vec4 shine{0.0f};    // band colour; alpha 0 when the image has no shine
        glm::vec2 shineBand{0.0f};  // centre and half width, in the image's u
        bool round = false;       // particles: a soft disc instead of the square
        // Drawn at a pixel a texel or larger everywhere: sampled without the mipmaps, which would
        // give the same colours at a higher price per pixel.
        bool magnified = false;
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
    struct Draw {
        Area bounds;              // every pixel it can change, within the frame's clip
        std::uint64_t signature;  // of all that decides those pixels
        std::function<void()> issue;
    };
    struct Footprint {
        Area bounds;
        std::uint64_t signature;
        bool operator==(const Footprint&) const = default;
    };
    // What the scene's meshes share in a frame.
    struct SceneLight {
        GlId program = 0;  // the lit one, with fog when the world has it
        glm::mat4 viewProjection{1.0f}, view{1.0f};
        glm::vec4 fogColour{0.0f};
        glm::vec2 fogRange{0.0f};
        std::uint64_t signature = 0;
    };
    // Where the picture is drawn and kept between frames.
    struct Canvas {
        GlId framebuffer = 0, colour = 0, depth = 0;
        glm::ivec2 pixels{0};
    };
    struct Picture {
        glm::ivec2 pixels{0};
        glm::vec4 clearColour{0.0f};
        std::vector<Footprint> draws;
    };

    void startFrame(glm::ivec2 pixels);
    void beginFrame(glm::ivec2 pixels, Fonts& fonts);
    void record(Area bounds, std::uint64_t signature, std::function<void()> issue);
    Area boundsOf(const glm::vec3* points, std::size_t count, const glm::mat4& toClip) const;
    static void apply(const DrawState& state);
    void prepareCanvas();
    std::optional<std::vector<Area>> damagedAreas() const;
    void redraw(std::optional<Area> area);
    void drawScene(World& world, const Camera& camera, glm::ivec2 pixels);
    struct MeshItem {
        const MeshRenderer* renderer;
        std::shared_ptr<const Mesh> mesh;
        const Material* material;
        float depth;  // of its object, from the eye
    };
    struct MeshQueue {
        std::vector<MeshItem> opaque, seeThrough;
    };
    void drawSprites(World& world, const glm::mat4& viewProjection, glm::ivec2 pixels);
    MeshQueue queueMeshes(World& world, const glm::mat4& view);
    void lightScene(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawMeshes(const std::vector<MeshItem>& items);
    void drawTrails(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawInterface(World& world, Fonts& fonts);
    void drawImage(const Image& image, const Rect& rect, float alpha);
    // An image turned in the screen's plane (a spinning loader): its own four corners, unsliced.
    void drawTurnedImage(const Image& image, const RectTransform& rt, float alpha);
    void drawFocusRing(const Rect& button);
    void drawText(const Text& text, const Rect& rect, float alpha, float scale, Fonts& fonts, long frame);
    void textQuad(const GpuTexture& picture, glm::vec2 bottomLeft, glm::vec4 colour);
    void beginPixels(glm::ivec2 pixels);
    void quad(Rect rect, glm::vec4 color, const GpuTexture& texture, Batch state);
    void slicedQuad(Rect rect, glm::vec4 color, const GpuTexture& texture, glm::ivec2 texels);
    void push(const Batch& state, std::initializer_list<Vertex> triangles);
    void flush();
    const GpuTexture& textureOf(const std::shared_ptr<const Texture>& texture);
    const GpuTexture& textureOf(const std::shared_ptr<const Sprite>& sprite);
    bool opaque(const std::shared_ptr<const Texture>& texture);
    const GpuMesh& meshOf(const std::shared_ptr<const Mesh>& mesh);
    void dropExpired();

    GlId litProgram_ = 0, foggyProgram_ = 0, flatProgram_ = 0, effectsProgram_ = 0;
    GlId magnifiedSampler_ = 0;  // for Batch::magnified
    GlId flatVao_ = 0, flatVbo_ = 0;  // the frame's flat vertices, uploaded once
    GpuTexture white_;

    // The frame being built.
    glm::ivec2 pixels_{1};
    glm::vec4 clearColour_{0.0f};
    Area clip_{0};
    DrawState state_;
    SceneLight light_;
    std::vector<Draw> frame_;
    std::vector<Vertex> frameVertices_;
    glm::mat4 flatTransform_{1.0f};
    Batch batchState_;
    std::vector<Vertex> batch_;

    Picture last_;  // the last frame presented
    bool onScreen_ = false;
    Canvas canvas_;
    std::optional<std::vector<Area>> changed_;
    double redrawnSum_ = 0;
    long presented_ = 0;
    std::map<const Mesh*, GpuMesh> meshes_;
    std::map<const Texture*, CachedTexture> textures_;
    long frames_ = 0;
};

// Mirrors the world's audio sources on OpenAL sources: play, pause, resume, stop, position and
// volume (the source's times the global one). Without an audio device it stays silent.
class Mixer {
public:
    explicit Mixer(bool mute);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void sync(World& world);

private:
    struct Buffer {
        std::weak_ptr<const AudioClip> source;
        unsigned id = 0;
    };
    struct Voice {
        Handle<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;
        std::uint64_t playId = 0;
        unsigned id = 0;  // the OpenAL source; 0 until first heard
    };
    unsigned bufferOf(const std::shared_ptr<const AudioClip>& clip);
    void start(Voice& voice, const AudioSource& source);
    void follow(Voice& voice, const AudioSource& source);
    void release(Voice& voice);
    void dropExpiredBuffers();

    struct Device;
    std::unique_ptr<Device> device_;
    std::map<const AudioClip*, Buffer> buffers_;
    std::map<const AudioSource*, Voice> voices_;
};

}  // namespace vx::device
