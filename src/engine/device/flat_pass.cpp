// What is drawn flat in pixels: the interface in its drawing order with the focus ring over it,
// and the pages the stage composes (fills, strokes and labels).
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>
#include <string>

#include "engine/device/renderer_state.h"

namespace vx::device {

std::optional<std::size_t> Renderer::Impl::screenCover(const std::vector<GameObject*>& order) {
    for (std::size_t i = order.size(); i-- > 0;) {
        const GameObject& object = *order[i];
        const auto* rt = object.get<RectTransform>();
        const Image* image = object.get<Image>();
        if (!rt || !image || !image->enabled() || image->color.a < 1 || effectiveAlpha(object) < 1) continue;
        if (std::abs(object.transform().rotation().w) < 1 - 1e-6f) continue;
        Rect r = rt->rect();
        bool screenWide = r.x <= 0 && r.y <= 0 && r.x + r.width >= float(frame_.pixels.x) && r.y + r.height >= float(frame_.pixels.y);
        if (screenWide && (!image->sprite || opaque(image->sprite->texture))) return i;
    }
    return std::nullopt;
}

void Renderer::Impl::drawInterface(World& world, const std::vector<GameObject*>& order, std::size_t from, Fonts& fonts) {
    auto* ui = world.find<UiSystem>();
    if (!ui) return;
    for (std::size_t i = from; i < order.size(); ++i) {
        GameObject* object = order[i];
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
            drawText(*text, rect, alpha, std::abs(object->transform().lossyScale().y), fonts);
    }
    if (Button* focused = ui->focusRingShown() ? ui->focused() : nullptr)
        if (float alpha = effectiveAlpha(focused->gameObject()); alpha > 0.001f)
            drawFocusRing(focusRingAround(*focused), alpha);
}

// The ring over everything else of the interface, thick enough to find from across the room on
// a phone-sized window. It fades with its button, so a screen fading in brings its ring along.
void Renderer::Impl::drawFocusRing(const FocusRing& ring, float alpha) {
    const glm::vec4 colour{1.0f, 0.85f, 0.25f, alpha};
    const Rect& r = ring.outer;
    const float width = ring.width;
    quad({r.x, r.y, r.width, width}, colour, white_, Batch{});
    quad({r.x, r.y + r.height - width, r.width, width}, colour, white_, Batch{});
    quad({r.x, r.y + width, width, r.height - 2 * width}, colour, white_, Batch{});
    quad({r.x + r.width - width, r.y + width, width, r.height - 2 * width}, colour, white_, Batch{});
}

void Renderer::Impl::drawImage(const Image& image, const Rect& rect, float alpha) {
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
    state.mipmapped = picture && (float(picture->width) > kBilinearTexels * rect.width ||
                                  float(picture->height) > kBilinearTexels * rect.height);
    quad(rect, colour, textureOf(image.sprite), state);
}

void Renderer::Impl::drawTurnedImage(const Image& image, const RectTransform& rt, float alpha) {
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
    if (const Texture* picture = image.sprite ? image.sprite->texture.get() : nullptr) {
        glm::vec2 drawn{glm::length(glm::vec3(toScreen[0])) * size.x, glm::length(glm::vec3(toScreen[1])) * size.y};
        state.mipmapped = float(picture->width) > kBilinearTexels * drawn.x || float(picture->height) > kBilinearTexels * drawn.y;
    }
    push(state, {a, b, c, a, c, d});
}

// A picture drawn at another shape than its own keeps its corners: it is cut in nine at a third
// of its smaller side, the corners keep one scale and the edges and middle stretch, so rounded
// cards and buttons keep round corners at any size.
void Renderer::Impl::slicedQuad(Rect r, glm::vec4 color, const GpuTexture& texture, glm::ivec2 texels) {
    float border = std::min(texels.x, texels.y) / 3.0f;
    float k = std::min(r.width / texels.x, r.height / texels.y);
    float xs[4] = {r.x, r.x + border * k, r.x + r.width - border * k, r.x + r.width};
    float ys[4] = {r.y, r.y + border * k, r.y + r.height - border * k, r.y + r.height};
    float us[4] = {0, border / texels.x, 1 - border / texels.x, 1};
    float vs[4] = {0, border / texels.y, 1 - border / texels.y, 1};
    Batch state;
    state.texture = texture;
    // Corners at k, edges and middle stretched at least as much.
    state.mipmapped = k * kBilinearTexels < 1;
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

void Renderer::Impl::drawText(const Text& text, const Rect& rect, float alpha, float scale, Fonts& fonts) {
    int pixelSize = std::max(1, int(std::lround(text.fontSize * scale)));
    const GpuTexture& picture =
        fonts.picture(text.wrap ? wrapped(text.text, rect.width, pixelSize, text.bold, fonts) : text.text, pixelSize,
                      text.bold, frames_);
    float x = rect.x;
    if (text.align == Text::Align::Center) x = rect.x + (rect.width - picture.width) / 2;
    if (text.align == Text::Align::Right) x = rect.x + rect.width - picture.width;
    float y = std::round(rect.y + (rect.height - picture.height) / 2);
    textQuad(picture, {std::round(x), y}, text.color * glm::vec4(1, 1, 1, alpha));
}

// Text pictures are uploaded top row first, so v runs downward here.
void Renderer::Impl::textQuad(const GpuTexture& picture, glm::vec2 at, glm::vec4 colour) {
    float w = float(picture.width), h = float(picture.height), u = picture.filledWidth, v = picture.filledHeight;
    Vertex a{{at.x, at.y, 0}, {0, v}, colour}, b{{at.x + w, at.y, 0}, {u, v}, colour},
        c{{at.x + w, at.y + h, 0}, {u, 0}, colour}, d{{at.x, at.y + h, 0}, {0, 0}, colour};
    push(Batch{picture, {}, {}, false}, {a, b, c, a, c, d});
}

// ---- pages ----

void Renderer::Impl::fill(const Rect& rect, glm::vec4 colour) { quad(rect, colour, white_, Batch{}); }

void Renderer::Impl::stroke(glm::vec2 from, glm::vec2 to, float width, glm::vec4 colour) {
    glm::vec2 dir = glm::normalize(to - from), side = glm::vec2(-dir.y, dir.x) * (width * 0.5f);
    Vertex p{{from - side, 0}, {0, 0}, colour}, q{{from + side, 0}, {0, 0}, colour}, s{{to + side, 0}, {0, 0}, colour},
        u{{to - side, 0}, {0, 0}, colour};
    push(Batch{white_, {}, {}, false}, {p, q, s, p, s, u});
}

void Renderer::Impl::label(const std::string& text, int pixelSize, bool bold, glm::vec2 centre, glm::vec4 colour,
                           Fonts& fonts) {
    const GpuTexture& picture = fonts.picture(text, pixelSize, bold, frames_);
    textQuad(picture, {std::round(centre.x - picture.width / 2.0f), std::round(centre.y - picture.height / 2.0f)}, colour);
}

}  // namespace vx::device
