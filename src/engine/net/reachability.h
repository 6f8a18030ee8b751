// Whether the network is reachable (carrier data or a local network), the way a phone reports it:
// a cheap query, asked at the moment a screen decides between asking a server and its cache.
// It promises nothing about any particular server. Main thread only; reachable() never blocks.
#pragma once

#include "engine/core/scene.h"

namespace vx {

class Reachability : public Service {
public:
    virtual bool reachable() = 0;
};

// Headless: whatever the console or a test last set; offline until then, like the rest of the
// headless backend, which has no network of its own.
class HeadlessReachability final : public Reachability {
public:
    bool reachable() override { return reachable_; }
    void setReachable(bool reachable) { reachable_ = reachable; }

private:
    bool reachable_ = false;
};

}  // namespace vx
