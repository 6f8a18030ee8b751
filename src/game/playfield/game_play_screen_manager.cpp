/*
 * Moves the ball between lanes, pauses and resumes the run, and fades the death flash. start finds
 * the ball and the two lane buttons; JumpLeft and JumpRight then choose a clip from the ball's x.
 * PausePlayBtn takes its direction from the time scale and sets the sprite, fog, music and buttons
 * to match, while toggleOverlay goes by the overlay handle held in GameManager.
 */
#include "game/playfield/game_play_screen_manager.h"

#include "game/audio/audio_manager.h"
#include "game/flow/game_manager.h"

namespace vx::game {

namespace {

void setActive(const vx::Handle<vx::GameObject>& object, bool active) {
    if (auto* o = object.get()) o->setActive(active);
}

}  // namespace

const vx::Operations& GamePlayScreenManager::operations() const {
    static const vx::Operations ops = vx::operationsOf<Self>({
        VX_OPERATION(JumpLeft),
        VX_OPERATION(JumpRight),
        VX_OPERATION(PausePlayBtn),
        VX_OPERATION(FlashDeath),
    });
    return ops;
}

void GamePlayScreenManager::start() {
    if (vx::GameObject* ball = world().findWithTag("Player")) {
        anim = ball->get<vx::Animation>();
        playerTransform = ball;
    }
    // The buttons are taken by position, child 1 as left and child 2 as right, so the order of the
    // screen's children must stay as it is.
    if (vx::Transform* left = transform().child(1)) jumpleftbutton = &left->gameObject();
    if (vx::Transform* right = transform().child(2)) jumprightbutton = &right->gameObject();
}

void GamePlayScreenManager::FlashDeath() {
    flashLeft_ = kFlashSeconds;
    setFlash(kFlashPeak);
}

void GamePlayScreenManager::update() {
    if (flashLeft_ <= 0) return;
    // Unscaled, so the flash fades even at time scale 0. With 0.175 s left the alpha is 0.225, and
    // the last step sets exactly 0.
    flashLeft_ -= world().unscaledDeltaTime();
    setFlash(flashLeft_ > 0 ? kFlashPeak * static_cast<float>(flashLeft_ / kFlashSeconds) : 0.0f);
}

void GamePlayScreenManager::setFlash(float alpha) {
    if (auto* flash = deathFlash.get()) flash->color.a = alpha;
}

// Lane values are compared exactly: the clips end bit for bit on -3, 0 and +3.
void GamePlayScreenManager::JumpLeft() {
    vx::Animation* clips = anim.need();
    vx::GameObject* ball = playerTransform.need();
    // A press during a clip is dropped, not queued, as x may then lie between lanes. From 3 the
    // ball goes to 0, from 0 to -3, and at -3 nothing plays.
    if (!clips || !ball || clips->isPlaying()) return;
    if (ball->transform().position().x == 0.0f) {
        clips->play("FirstLeft");
        return;
    }
    if (ball->transform().position().x == 3.0f) clips->play("SecondLeft");
}

void GamePlayScreenManager::JumpRight() {
    vx::Animation* clips = anim.need();
    vx::GameObject* ball = playerTransform.need();
    if (!clips || !ball || clips->isPlaying()) return;
    // The mirror of JumpLeft: -3 leads to 0, 0 leads to 3, and at 3 nothing plays.
    if (ball->transform().position().x == -3.0f) {
        clips->play("SecondRight");
        return;
    }
    if (ball->transform().position().x == 0.0f) clips->play("ThirdRight");
}

void GamePlayScreenManager::PausePlayBtn() {
    GameManager* game = GameManager::inst.need();
    if (!game) return;
    vx::Image* button = pauseBtn.need();

    // Any scale other than 1 counts as paused, so a press at 0.5 would return to full speed.
    const bool resume = world().timeScale() != 1.0;
    game->is_pause = !resume;
    world().setTimeScale(resume ? 1.0 : 0.0);
    setActive(game->Fog, resume);
    if (button) button->sprite = resume ? pausesprite : playsprite;
    if (resume)
        AudioManager::releaseMusic();
    else
        AudioManager::holdMusic();
    setActive(jumpleftbutton, resume);
    setActive(jumprightbutton, resume);
    toggleOverlay(*game);
}

// The overlay goes in and out by whether one is held, whatever the time scale said.
void GamePlayScreenManager::toggleOverlay(GameManager& game) {
    if (vx::GameObject* overlay = game.pausebtnoverlaypanel.get()) {
        world().destroy(*overlay);
        // Emptied so that the next press finds no overlay held and opens a new one.
        game.pausebtnoverlaypanel.reset();
        game.moveMainCanvasChild(GameManager::kCanvasTop, GameManager::kCanvasBottom);
        return;
    }
    vx::GameObject* parent = game.screenParent.need();
    if (!parent || !game.pausbuttonoverlayscreen) return;
    game.pausebtnoverlaypanel = &world().instantiate(*game.pausbuttonoverlayscreen, &parent->transform());
    // Sends whichever child is first to the end: A, B, overlay becomes B, overlay, A.
    if (vx::Transform* first = parent->transform().child(0)) first->setAsLastSibling();
    // The same move as on closing with its ends swapped, so closing undoes it.
    game.moveMainCanvasChild(GameManager::kCanvasBottom, GameManager::kCanvasTop);
}

}  // namespace vx::game
