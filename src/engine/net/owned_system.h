// A world system that lives as long as its owner: the world keeps systems to its end, so a
// service that is replaced (a test providing another client, say) must not leave behind a
// system that calls into it. The system runs while the returned token lives.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/scene.h"

namespace vx {

[[nodiscard]] inline std::shared_ptr<void> addOwnedSystem(World& world, Phase phase, std::function<void()> run) {
    auto token = std::make_shared<std::function<void()>>(std::move(run));
    world.addSystem(phase, [weak = std::weak_ptr(token)] {
        if (auto live = weak.lock()) (*live)();
    });
    return token;
}

}  // namespace vx
