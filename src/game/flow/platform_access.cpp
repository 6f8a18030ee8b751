#include "game/flow/platform_access.h"
#include "game/flow/vocabulary.h"

#include <stdexcept>

namespace vx::game {

namespace flow {
namespace {

template <class S>
S& required(vx::World& world, const char* what) {
    if (S* service = world.find<S>()) return *service;
    throw std::logic_error(std::string("the backend provides no ") + what);
}

}  // namespace

vx::Prefs& prefsOf(vx::World& world) { return required<vx::Prefs>(world, "preference store"); }
vx::Os& osOf(vx::World& world) { return required<vx::Os>(world, "Os service"); }

bool soundSettingIsOn(vx::World& world) { return prefsOf(world).getInt(prefkey::audio, 0) == 0; }

}  // namespace flow

}  // namespace vx::game
