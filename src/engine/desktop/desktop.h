// The desktop backend: a window with an OpenGL context that draws the scene, the interface and
// the simulated adverts; sound through SDL2_mixer; mouse, touch and keyboard as the game's input.
// Runs on real time, capped at the game's target frame rate. Given a frame count it runs a fixed
// 1/60 s per frame instead, adverts included, as fast as it can, and adverts close themselves as
// a player would close them: test runs and screenshots repeat exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/os/os.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"

struct SDL_Window;
struct _TTF_Font;
struct Mix_Chunk;

namespace vx {
class SimulatedAdNetwork;
}

namespace vx::desktop {

struct Options {
    std::uint64_t seed = 1;
    std::filesystem::path dataDir;      // empty: the system's per-user folder for the game
    std::optional<glm::ivec2> size;     // window size in points; none: the last one, or 540 x 960
    bool fullscreen = false;
    bool mute = false;
    // Puts the game into the world once the backend's services are in place.
    std::function<void(World&)> loadGame;
    struct Scripted {
        std::string name;
        double at;  // seconds since launch
    };
    // For scripted screenshots: taps on buttons by object name, as a finger would; presses of keys
    // by SDL's key names and swipes "left" or "right" across the play field, as window events.
    std::vector<Scripted> clicks, keys, swipes;
    bool vsync = false;
    long frames = 0;                    // 0: until the player quits; else fixed steps, then exit
    std::string until;                  // with frames: end a quarter second after this object shows
    std::filesystem::path screenshot;   // written after the last frame when set
};

// Runs the game until the player quits or the frames are done; returns the process exit code.
// Throws std::runtime_error when the window or the GL context cannot be made.
int run(const Options& options);

// ---- the parts of the backend, used by its own files ----

using GlId = unsigned int;

struct GpuTexture {
    GlId id = 0;
    int width = 0, height = 0;
};

// Fonts from the DejaVu family, text measured for layout, and text pictures cached by content
// and size; pictures unused for a few seconds are dropped.
class Fonts {
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    float width(std::string_view utf8, float pixelSize, bool bold);
    // White text on transparent, one line per '\n', lines centred; uploaded once per content.
    const GpuTexture& picture(const std::string& utf8, int pixelSize, bool bold, long frame);
    void dropUnused(long frame);

private:
    struct Key {
        std::string text;
        int size;
        bool bold;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        GpuTexture texture;
        long lastUsed;
    };
    _TTF_Font* font(int pixelSize, bool bold);

    std::map<std::pair<int, bool>, _TTF_Font*> fonts_;
    std::map<Key, Entry> pictures_;
};

// TextMetrics for the interface's layout, from the real fonts.
class TtfMetrics final : public TextMetrics {
public:
    explicit TtfMetrics(Fonts& fonts) : fonts_(fonts) {}
    float width(std::string_view utf8, float fontSize, bool bold) const override;

private:
    Fonts& fonts_;
};

struct Vertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// Everything on screen. The scene through the main camera: sprite layers at the back in their
// sorting order, lit meshes with fog, then trails and particles; over it the interface in its
// drawing order, then whatever advert the network has on show. Pixel space has its origin at
// the bottom left, like the interface and pointer input.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw(World& world, glm::ivec2 pixels, Fonts& fonts);
    // The advert on show, as the player sees it; the close button's rectangle when it has one.
    void drawAdvert(std::string_view title, std::string_view line, bool closable, glm::ivec2 pixels, Fonts& fonts);
    void drawBanner(float height, glm::ivec2 pixels, Fonts& fonts);
    static Rect advertCloseButton(glm::ivec2 pixels);
    // The back buffer as rows from the top, RGBA8.
    std::vector<std::uint8_t> readPixels(glm::ivec2 pixels) const;

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        GlId vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct CachedTexture {
        std::weak_ptr<const Texture> source;
        GpuTexture texture;
        bool opaque = false;  // every texel fully opaque
    };
    struct Batch {
        GlId texture = 0;
        glm::vec4 shine{0.0f};    // band colour; alpha 0 when the image has no shine
        glm::vec2 shineBand{0.0f};  // centre and half width, in the image's u
        bool round = false;       // particles: a soft disc instead of the square
    };

    void drawScene(World& world);
    void drawSprites(World& world, const glm::mat4& viewProjection);
    void drawMeshes(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawTrails(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawParticles(World& world, const Camera& camera, const glm::mat4& viewProjection);
    void drawInterface(World& world, Fonts& fonts);
    void drawImage(const Image& image, const Rect& rect, float alpha);
    void drawText(const Text& text, const Rect& rect, float alpha, float scale, Fonts& fonts, long frame);
    void textQuad(const GpuTexture& picture, glm::vec2 bottomLeft, glm::vec4 colour);
    void beginPixels(glm::ivec2 pixels);
    void quad(Rect rect, glm::vec4 color, GlId texture, Batch state);
    void slicedQuad(Rect rect, glm::vec4 color, GlId texture, glm::ivec2 texels);
    void push(const Batch& state, std::initializer_list<Vertex> triangles);
    void flush();
    GlId textureOf(const std::shared_ptr<const Texture>& texture);
    GlId textureOf(const std::shared_ptr<const Sprite>& sprite);
    bool opaque(const std::shared_ptr<const Texture>& texture);
    const GpuMesh& meshOf(const std::shared_ptr<const Mesh>& mesh);
    void dropExpired();

    GlId litProgram_ = 0, flatProgram_ = 0, effectsProgram_ = 0;
    struct FlatBuffer {
        GlId vao = 0, vbo = 0;
    };
    const FlatBuffer& nextFlatBuffer();

    std::vector<FlatBuffer> flatBuffers_;
    std::size_t flatUsed_ = 0;  // this frame's
    GlId white_ = 0;
    glm::mat4 flatTransform_{1.0f};
    Batch batchState_;
    std::vector<Vertex> batch_;
    std::map<const Mesh*, GpuMesh> meshes_;
    std::map<const Texture*, CachedTexture> textures_;
    long frames_ = 0;
};

// Mirrors the world's audio sources on mixer channels: play, pause, resume, stop, position and
// volume (the source's times the global one). Without an audio device it stays silent.
class Mixer {
public:
    explicit Mixer(bool mute);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void sync(World& world);

private:
    struct Samples {
        std::weak_ptr<const AudioClip> source;
        std::vector<std::int16_t> stereo;  // at the device's rate
    };
    struct Voice {
        Handle<AudioSource> source;
        std::shared_ptr<const AudioClip> clip;  // kept while its samples may still be playing
        std::uint64_t playId = 0;
        int channel = -1;
        std::unique_ptr<Mix_Chunk> chunk;  // points into the clip's samples from the start position
    };
    const Samples& samplesOf(const std::shared_ptr<const AudioClip>& clip);
    void start(Voice& voice, const AudioSource& source);
    bool owns(const Voice& voice) const;
    void stop(Voice& voice);

    bool open_ = false;
    int rate_ = 44100;
    std::map<const AudioClip*, Samples> samples_;
    std::map<const AudioSource*, Voice> voices_;
};

// The operating system on a desktop: links open in the system's handler; sharing copies the
// message to the clipboard and says so with the game's toast.
class DesktopOs final : public Os {
public:
    using Os::Os;
    void share(std::string_view text, std::string_view title) override;
    bool isAppInstalled(std::string_view bundleId) override;

protected:
    bool launch(std::string_view url) override;
};

}  // namespace vx::desktop
