// A run on the real game, for the play field's tests: start a run, reach the ball, the spawner
// and what it spawned, and put real obstacles and gems on the ball with the console's touch.
#pragma once

#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/flow/score_gemes_increment_manager.h"
#include "engine/physics/physics.h"
#include "game/playfield/player_manager.h"
#include "game/playfield/spawner.h"
#include "support/test_game.h"

using namespace vx::game;

class Field : public ::testing::Test {
protected:
    Field() = default;
    explicit Field(vx::HeadlessOptions options) : game(std::move(options)) {}

    TestGame game;

    vx::World& world() { return game.world(); }
    Spawner& spawner() { return *Spawner::inst.get(); }
    PlayerManager& ball() { return *world().findObjectOfType<PlayerManager>(); }
    GameManager& manager() { return *GameManager::inst.get(); }
    Score_Gemes_Increment_Manager& counters() { return *Score_Gemes_Increment_Manager::Inst.get(); }

    void startRun() {
        game.reachHome();
        game.click("StartButton");
        game.frames(1);  // the game screen looks up the ball and its buttons on its first frame
    }
    // Keeps the ball out of every contact, so waves roll by without ending the run.
    void ghostBall() { ball().gameObject().get<vx::Collider>()->setEnabled(false); }

    std::vector<vx::GameObject*> spawned() {
        std::vector<vx::GameObject*> out;
        vx::Transform& root = spawner().transform();
        for (int i = Spawner::kFixedChildren; i < root.childCount(); ++i) out.push_back(&root.child(i)->gameObject());
        return out;
    }
    template <class T>
    std::vector<vx::GameObject*> spawnedWith() {
        std::vector<vx::GameObject*> out;
        for (vx::GameObject* o : spawned())
            if (o->get<T>()) out.push_back(o);
        return out;
    }
    std::string shape() { return ball().playermeshname; }
    std::string otherShape() {
        for (const char* s : {"Cube", "Sphere", "Prism"})
            if (shape() != s) return s;
        return {};
    }
};
