#include "game/flow/platform_access.h"
#include "game/flow/vocabulary.h"

#include "engine/core/assert.h"

namespace vx::game {

namespace flow {
namespace {

// A missing service is a wiring fault: a release build logs it once and goes on with a stand-in
// that keeps nothing (settings in memory, links and shares only recorded) rather than crash.
template <class S, class StandIn>
S& required(vx::World& world, const char* what) {
    S* service = world.find<S>();
    if (VX_ASSERT(service, std::string("the backend provides no ") + what)) return *service;
    return world.provide<S>(std::make_unique<StandIn>());
}

}  // namespace

vx::Prefs& prefsOf(vx::World& world) { return required<vx::Prefs, vx::MemoryPrefs>(world, "preference store"); }
vx::Os& osOf(vx::World& world) { return required<vx::Os, vx::HeadlessOs>(world, "Os service"); }

bool soundSettingIsOn(vx::World& world) { return prefsOf(world).getInt(prefkey::audio, 0) == 0; }

}  // namespace flow

}  // namespace vx::game
