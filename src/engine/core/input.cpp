#include "engine/core/input.h"

#include <algorithm>

namespace vx {

bool Input::keyDown(Key key) const { return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end(); }

}  // namespace vx
