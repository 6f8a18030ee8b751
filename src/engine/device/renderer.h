// The GL ES 3.0 renderer of the backends with a screen (desktop GL 3.3 or WebGL2). It draws the
// scene through the main camera: sprite layers at the back in their sorting order, lit meshes
// with fog (opaque ones drawn first, so that they hide the backdrop from the fill), then trails
// and particles; over it the interface in its drawing order. Flat pages in pixels (the stage's
// adverts and banner) go over it or in its place. Pixel space has its origin at the bottom left,
// like the interface and pointer input. Under an interface image that covers the whole screen
// opaquely (the splash), nothing before it is drawn, the scene included. Needs a current GL
// context; main thread only.
// A frame is a list of draws (frame_record.h), presented at once. Where only parts of the
// picture differ from the last frame's (a menu with a rolling ball, a paused run), only they are
// drawn again, a few boxes each holding pieces that the stencil keeps the draws to: on the
// screen's back buffer where it keeps its pixels between frames and has a stencil, else on a
// canvas of the renderer's own that is copied to the back buffer whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/device/fonts.h"
#include "engine/device/frame_record.h"
#include "engine/render/render.h"

namespace vx::device {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts a frame with the world's scene and interface; present() shows it. The rows up to
    // coveredBelow (a banner's, drawn after) are left out.
    void draw(World& world, glm::ivec2 pixels, Fonts& fonts, int coveredBelow = 0);

    // A flat page in pixels: startPage starts a frame with it, addPage puts it over the frame
    // being drawn. Then fills, strokes and labels in painting order, until present().
    void startPage(glm::ivec2 pixels, Fonts& fonts);
    void addPage(glm::ivec2 pixels);
    void fill(const Rect& rect, glm::vec4 colour);
    // A straight line `width` pixels across from one end to the other.
    void stroke(glm::vec2 from, glm::vec2 to, float width, glm::vec4 colour);
    // One line of text, its picture centred on `centre` at whole pixels.
    void label(const std::string& text, int pixelSize, bool bold, glm::vec2 centre, glm::vec4 colour, Fonts& fonts);

    // What a frame is measured against: one screen-filling quad of the texture, blended, a
    // little different each frame so that it is drawn whole, sampled trilinear or, with
    // bilinear, from its full-size level only; presented.
    void drawReference(const std::shared_ptr<const Texture>& texture, glm::ivec2 pixels, bool bilinear);
    // Whether the screen's back buffer keeps its pixels from one frame to the next: the backend
    // then shows the back buffer's changed areas only, and the renderer needs no canvas where
    // the back buffer has a stencil.
    void drawOnScreen(bool backBufferKept);
    // The back buffer may no longer hold the last picture: the next frame is drawn whole.
    void backBufferLost();
    // The screen shows its last picture until it is drawn into again (a browser's canvas): a
    // frame in which nothing changed then leaves it alone.
    void screenKeepsLastPicture();
    // Draws what changed, and the offscreen target, if used, on the screen's back buffer.
    void present();
    // Its programs ahead of the frames, so that no frame waits on the driver: compileNextProgram
    // has the driver compile one more without waiting for it, programsCompiled tells whether
    // all asked for are done without waiting (it needs KHR_parallel_shader_compile enabled), and
    // checkNextProgram checks one more (waiting where the driver is not done); the two are
    // false once none is left.
    bool compileNextProgram();
    bool programsCompiled() const;
    bool checkNextProgram();
    // The offscreen target, if used, for frames of this size ahead of the first frame: making it
    // waits on the driver for all it was asked before, which at the first frame is every upload.
    void prepareFrames(glm::ivec2 pixels);
    // The areas the last frame drew again; none when it drew the whole picture.
    const std::optional<std::vector<Area>>& changedAreas() const;
    // The share of the picture drawn again per frame, on average since the last call.
    double redrawnShare();
    // The back buffer as rows from the top, RGBA8.
    std::vector<std::uint8_t> readPixels(glm::ivec2 pixels) const;

private:
    struct Impl;  // renderer_state.h
    std::unique_ptr<Impl> impl_;
};

}  // namespace vx::device
