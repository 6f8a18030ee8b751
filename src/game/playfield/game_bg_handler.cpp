/*
 * Takes the backdrop through its picture cycle and keeps it moving and large enough. ChangeMode
 * starts two repeating calls, FadeOut and ChangePathColor, which cancel themselves when done;
 * ChangeBackground sets the two layers and advances currentBg, the index the colour glide follows.
 * Background turns its own object and CoverTheView rescales its own each frame, and neither shares
 * state with GameBGHandler.
 */
#include "game/playfield/game_bg_handler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/screen.h"

#include <glm/glm.hpp>

#include "engine/core/assert.h"
#include "engine/core/resources.h"

namespace vx::game {

namespace {

constexpr int kPictures = 4;          // pictures 1..4 make the cycle; 0 shows only at the start
constexpr float kFadeStep = 0.03f;    // of alpha, every 0.05 s: about 1.7 s from full to clear
constexpr double kFadePeriod = 0.05;
constexpr double kGlidePeriod = 0.01;

bool sameColour(glm::vec4 a, glm::vec4 b) {
    // A glide step covers only a share of the way left, so exact equality may never come; a
    // distance under 0.00001 counts as arrived.
    glm::vec4 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

}  // namespace

const vx::Operations& GameBGHandler::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(ChangeMode),
        VX_OPERATION(FadeOut),
        VX_OPERATION(ChangePathColor),
    });
    return ops;
}

void GameBGHandler::awake() { inst = this; }

void GameBGHandler::start() {
    if (!VX_ASSERT(pathColors.size() >= 5 && pathmaterial && obstaclesMat,
                   "GameBGHandler needs five path colours and both shared materials"))
        return;
    currentColor = currentBg;
    // Must be read before ChangeBackground advances currentBg. The index runs from 0 to 4, hence
    // the five colours.
    pathmaterial->color = pathColors[static_cast<std::size_t>(currentBg)];
    obstaclesMat->color = pathmaterial->color;
    ChangeBackground(currentColor);
}

void GameBGHandler::update() {
    if (world().input().keyDown(vx::Key::A)) ChangeMode();
}

void GameBGHandler::ChangeMode() {
    invokeRepeating("FadeOut", 0, kFadePeriod);
    ChangeBackground(currentBg);
    invokeRepeating("ChangePathColor", 0, kGlidePeriod);
}

std::shared_ptr<const vx::Sprite> GameBGHandler::picture(int n) const {
    return world().service<vx::Resources>().load<vx::Sprite>("NewSprite/bg" + std::to_string(n));
}

void GameBGHandler::ChangeBackground(int currentBG) {
    // A finished fade leaves foc.a below 0, and without this reset FadeOut would cancel itself at
    // its next first call.
    foc.a = 1;
    vx::SpriteRenderer* front = bgFront.need();
    if (front) {
        front->color = foc;
        front->sprite = picture(currentBG);
    }
    currentColor = currentBg;
    int next = 1;
    // Given 2, the front shows picture 2, the back picture 3, and currentBg becomes 3. Given 4,
    // the back shows picture 1 and currentBg returns to 1.
    if (currentBG < kPictures) {
        next = currentBG + 1;
        ++currentBg;
    } else {
        currentBg = 1;
    }
    if (vx::SpriteRenderer* back = bgBack.need()) back->sprite = picture(next);
}

void GameBGHandler::FadeOut() {
    if (foc.a < 0) {
        cancelInvoke("FadeOut");
        return;
    }
    foc.a -= kFadeStep;
    if (auto* front = bgFront.need()) front->color = foc;
}

void GameBGHandler::ChangePathColor() {
    if (!pathmaterial || !obstaclesMat || pathColors.size() < 5) return;
    const glm::vec4 target = pathColors[static_cast<std::size_t>(currentBg)];
    if (sameColour(pathmaterial->color, target)) {
        cancelInvoke("ChangePathColor");
        return;
    }
    // The frame time serves as the share of the remaining distance: 0.02 s moves the colour 2
    // percent of the way left. The clamp keeps a frame longer than a second from overshooting the
    // target.
    const float share = std::clamp(static_cast<float>(world().deltaTime()), 0.0f, 1.0f);
    pathmaterial->color = glm::mix(pathmaterial->color, target, share);
    obstaclesMat->color = pathmaterial->color;
}

// ---- Background ----

void Background::start() { InitializeSpeed(); }

void Background::update() { Rotate(); }

void Background::InitializeSpeed() {
    vx::Random& random = world().random();
    // The lower bound keeps every axis turning; the direction is drawn separately below.
    for (float* speed : {&speed1, &speed2, &speed3}) *speed = random.range(0.05f, 4.0f);
    for (float* speed : {&speed1, &speed2, &speed3})
        if (random.range(0, 2) == 0) *speed = -*speed;
}

void Background::Rotate() {
    const auto dt = static_cast<float>(world().deltaTime());
    vx::Transform& t = transform();
    t.rotate(t.rotation() * glm::vec3(1, 0, 0) * speed1 * dt);
    // This axis and the next are read after the turn before them, so reordering the lines changes
    // the tumble.
    t.rotate(t.up() * speed2 * dt);
    t.rotate(t.forward() * speed3 * dt);
}

void CoverTheView::update() {
    const vx::Camera* camera = vx::Camera::main(world());
    const vx::Screen& screen = world().service<vx::Screen>();
    if (!camera || screen.height <= 0) return;
    // The backdrop hangs above the camera's line of sight, so its lower edge must reach further
    // than half the view below its centre: this margin keeps the lower corners covered.
    constexpr float margin = 1.8f;
    float distance = glm::length(transform().position() - camera->transform().position());
    float viewHeight = 2 * distance * std::tan(glm::radians(camera->fieldOfView) / 2) * margin;
    float viewWidth = viewHeight * static_cast<float>(screen.width) / static_cast<float>(screen.height);
    // At distance 10 with a 60 degree field of view, viewHeight is about 20.8 and, in a 1600 by
    // 900 window, viewWidth about 37. A size of 10 by 20 then needs 3.7 across and 1.04 up, so 3.7
    // is used. One scale for both axes keeps the picture's proportions.
    float scale = std::max({1.0f, viewWidth / size.x, viewHeight / size.y});
    transform().localScale = glm::vec3(scale, scale, 1);
}

}  // namespace vx::game
