// How the simulated adverts look on a screen: the colours of the full-screen page and of the
// banner. The game gives its own as a service of the world (world.service<AdvertLook>());
// a screen without them draws the plain ones below.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/scene.h"

namespace vx {

struct AdvertColours {
    glm::vec4 page{1, 1, 1, 1};
    glm::vec4 band{0.5f, 0.5f, 0.5f, 1};      // across the middle of the page, behind the title
    glm::vec4 title{1, 1, 1, 1};              // the title and the line under it, on the band
    glm::vec4 smallPrint{0.3f, 0.3f, 0.3f, 1};  // "Advertisement" above the band, "Test advert" below
    glm::vec4 closeButton{0, 0, 0, 0.85f};    // the square behind the cross
    glm::vec4 cross{1, 1, 1, 1};
    glm::vec4 closeRing{1, 0.85f, 0.25f, 1};  // round the cross while keys or a pad steer
    glm::vec4 banner{1, 1, 1, 1};
    glm::vec4 bannerEdge{0.5f, 0.5f, 0.5f, 1};  // the line along the banner's top
    glm::vec4 bannerText{0, 0, 0, 1};
};

struct AdvertLook final : Service {
    AdvertColours colours;
};

}  // namespace vx
