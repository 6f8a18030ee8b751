// Reachability on a desktop: the network counts as reachable while an interface other than
// loopback is up with an IPv4 or IPv6 address. Forced off by the programs' --offline. With the
// promotion service on this machine (--promo-url to a loopback address) loopback is all the
// game needs, so that setting counts as reachable too. The query reads the interface list only.
#pragma once

#include "engine/net/reachability.h"

namespace vx {

class SystemReachability final : public Reachability {
public:
    enum class Mode { System, Offline, LoopbackService };
    explicit SystemReachability(Mode mode = Mode::System) : mode_(mode) {}
    bool reachable() override;

private:
    Mode mode_;
};

// Whether a URL's host is a loopback address ("localhost", 127.x.x.x, [::1]).
bool hasLoopbackHost(std::string_view url);

}  // namespace vx
