#include "engine/device/stage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/screen.h"
#include "engine/device/advert_page.h"

namespace vx::device {
namespace {

constexpr float swipeFraction = 0.08f;  // of the screen width

}  // namespace

Stage::Stage(World& world, SimulatedAdNetwork& ads, Fonts& fonts, bool mute, StageSettings settings)
    : world_(world), ads_(ads), fonts_(fonts), settings_(settings), mixer_(mute, settings.soundOnRequest) {}

glm::vec4 Stage::safeArea() const { return world_.service<Screen>().safeArea; }

std::optional<AdKind> Stage::showing() const {
    if (ads_.replayed()) return std::nullopt;
    for (AdKind kind : {AdKind::Interstitial, AdKind::Rewarded})
        if (ads_.state(kind) == AdState::Showing) return kind;
    return std::nullopt;
}

bool Stage::advertClosable() const {
    auto kind = showing();
    return kind && (*kind == AdKind::Interstitial || advertTime_ >= settings_.videoLength);
}

void Stage::steerAdverts(double dt) {
    auto kind = showing();
    if (!kind) {
        advertTime_ = 0;
        closeAsked_ = false;
        return;
    }
    advertTime_ += dt;
    if (!settings_.selfClosingAdvert || closeAsked_) return;
    double closeAt = *kind == AdKind::Rewarded ? settings_.videoLength + kVideoCloseDelay : *settings_.selfClosingAdvert;
    if (advertTime_ >= closeAt) closeAdvert();
}

void Stage::closeAdvert() {
    if (!advertClosable()) return;
    closeAsked_ = ads_.close();
}

void Stage::pointer(PointerEvent::Kind kind, glm::vec2 at, int finger) {
    if (showing()) {
        world_.input().used(Control::Touch);
        if (kind == PointerEvent::Kind::Press && advertCloseButton(pixels_, safeArea()).contains(at)) closeAdvert();
        pressedAt_.clear();
        return;
    }
    if (kind == PointerEvent::Kind::Press) pressedAt_[finger] = at;
    if (kind == PointerEvent::Kind::Release) {
        auto pressed = pressedAt_.find(finger);
        std::optional<Key> lane;
        if (pressed != pressedAt_.end()) {
            lane = swipedLane(pressed->second, at);
            pressedAt_.erase(pressed);
        }
        if (lane) {
            // The finger lifts nowhere, so the button it started on does not click as well.
            world_.input().pointer({kind, glm::vec2(-1), 0, finger});
            world_.input().pressKey(*lane, Control::Touch);
            return;
        }
    }
    world_.input().pointer({kind, at, 0, finger});
}

void Stage::wheel(glm::vec2 at, float notches) {
    if (!showing()) world_.input().pointer({PointerEvent::Kind::Wheel, at, notches});
}

std::optional<Key> Stage::swipedLane(glm::vec2 from, glm::vec2 to) const {
    glm::vec2 d = to - from;
    if (std::abs(d.x) < swipeFraction * pixels_.x || std::abs(d.x) < 2 * std::abs(d.y)) return std::nullopt;
    auto* ui = world_.find<UiSystem>();
    Button* under = ui ? ui->buttonAt(from) : nullptr;
    bool onArrowButton = under && (under->shortcut == Key::Left || under->shortcut == Key::Right);
    if (under && !onArrowButton) return std::nullopt;
    Key way = d.x < 0 ? Key::Left : Key::Right;
    // A lane half moves as the finger lands: a swipe its own way would count that move twice.
    if (onArrowButton && under->clicksOnPress && under->shortcut == way) return std::nullopt;
    return way;
}

void Stage::key(Key key, Control from) {
    if (!showing()) {
        world_.input().pressKey(key, from);
        return;
    }
    world_.input().used(from);
    if (key == Key::Back || key == Key::Enter) closeAdvert();
}

void Stage::frame(double dt, glm::ivec2 pixels, bool drawn) {
    pixels_ = glm::max(pixels, glm::ivec2(1));
    steerAdverts(dt);
    world_.step(dt);
    world_.input().clear();
    mixer_.sync(world_);
    if (drawn) draw(pixels_);
}

// An advert on show covers the whole screen with an opaque page, so the game under it is not
// drawn at all: on a software renderer that would be most of the frame, for nothing seen. The
// banner's opaque strip, likewise, is left out of the game's frame where it lies along the
// bottom edge; above a phone's home strip the game shows under and around it.
void Stage::draw(glm::ivec2 pixels) {
    const AdvertLook* look = world_.find<AdvertLook>();
    const AdvertColours colours = look ? look->colours : AdvertColours{};
    if (auto kind = showing()) {
        bool video = *kind == AdKind::Rewarded;
        int left = int(std::ceil(settings_.videoLength - advertTime_));
        Control control = world_.input().lastControl();
        AdvertClose close = !advertClosable() ? AdvertClose::None
                            : control == Control::Touch ? AdvertClose::Cross
                                                        : AdvertClose::FocusedCross;
        drawAdvertPage(renderer_, fonts_, colours, video ? "Rewarded video" : "Interstitial",
                       advertLine(*kind, left, control), close, pixels, safeArea());
    } else {
        bool banner = ads_.state(AdKind::Banner) == AdState::Shown && !ads_.replayed();
        const float height = ads_.bannerHeightInPixels();
        renderer_.draw(world_, pixels, fonts_, banner && safeArea().y <= 0 ? int(std::lround(height)) : 0);
        if (banner) drawBanner(renderer_, fonts_, colours, height, pixels, safeArea());
    }
    if (!mark_.empty()) drawMark(colours, pixels);
    renderer_.present();
}

// A small band at the top of the safe area, over the middle, clear of the corners' counters and
// buttons, in the colours of the adverts' title band.
void Stage::drawMark(const AdvertColours& colours, glm::ivec2 pixels) {
    glm::vec4 safe = safeArea();
    float size = std::max(11.0f, float(std::min(pixels.x, pixels.y)) * 0.03f);
    float width = size * (0.75f * float(mark_.size()) + 1.5f), height = size * 1.7f;
    Rect band{safe.x + (safe.z - width) / 2, safe.y + safe.w - height - size * 0.3f, width, height};
    renderer_.addPage(pixels);
    renderer_.fill(band, colours.band);
    renderer_.label(mark_, int(size), true, {band.x + width / 2, band.y + height / 2}, colours.title, fonts_);
}

}  // namespace vx::device
