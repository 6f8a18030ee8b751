// Assets loaded by name ("Sprites/m_on", "NewSprite/bg2"): a world service that content fills
// at start-up and components read. Assets are shared, immutable once published.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/scene.h"

namespace vx {

class Resources final : public Service {
public:
    template <class T>
    void add(const std::string& name, std::shared_ptr<const T> asset) {
        assets_[{typeIdOf<T>(), name}] = std::move(asset);
    }
    // A name the game does not have is misuse (VX_ASSERT); release gets nullptr.
    template <class T>
    std::shared_ptr<const T> load(const std::string& name) const {
        auto it = assets_.find({typeIdOf<T>(), name});
        if (!VX_ASSERT(it != assets_.end(), "no resource named '" + name + "'")) return nullptr;
        return std::static_pointer_cast<const T>(it->second);
    }

private:
    std::map<std::pair<TypeId, std::string>, std::shared_ptr<const void>> assets_;
};

}  // namespace vx
