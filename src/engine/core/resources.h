// Assets loaded by name ("Sprites/m_on", "NewSprite/bg2"): a world service that content fills
// at start-up and components read. Assets are shared, immutable once published.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include <spdlog/spdlog.h>

#include "engine/core/scene.h"

namespace vx {

class Resources final : public Service {
public:
    template <class T>
    void add(const std::string& name, std::shared_ptr<const T> asset) {
        assets_[{typeid(T), name}] = std::move(asset);
    }
    // nullptr, with a log line, when nothing of that type has that name.
    template <class T>
    std::shared_ptr<const T> load(const std::string& name) const {
        auto it = assets_.find({typeid(T), name});
        if (it == assets_.end()) {
            spdlog::error("no resource named '{}'", name);
            return nullptr;
        }
        return std::static_pointer_cast<const T>(it->second);
    }

private:
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> assets_;
};

}  // namespace vx
