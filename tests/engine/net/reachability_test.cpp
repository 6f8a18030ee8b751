// Reachability on a desktop: forced off by --offline, always on for a service on this machine,
// and which addresses count as this machine.
#include <gtest/gtest.h>

#include "engine/net/native/system_reachability.h"

namespace vx {
namespace {

TEST(Reachability, TheProgramsSettingsDecideBeforeTheSystem) {
    EXPECT_FALSE(SystemReachability(SystemReachability::Mode::Offline).reachable());
    EXPECT_TRUE(SystemReachability(SystemReachability::Mode::LoopbackService).reachable());
}

TEST(Reachability, LoopbackHosts) {
    for (const char* url : {"http://127.0.0.1:8080/iApp/AdService/getGameAd.php", "http://localhost/",
                            "HTTP://LocalHost:1/", "http://[::1]:99/x", "http://user@127.0.0.2/"})
        EXPECT_TRUE(hasLoopbackHost(url)) << url;
    for (const char* url : {"https://promo.velorix.example/", "http://127.0.0.1.example.com/",
                            "http://localhost.example/", "http://10.0.0.1/", "localhost", ""})
        EXPECT_FALSE(hasLoopbackHost(url)) << url;
}

}  // namespace
}  // namespace vx
