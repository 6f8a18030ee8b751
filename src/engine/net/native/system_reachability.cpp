/*
 * Answers whether the game may count on a network, from a fixed mode or from the system's
 * interface list, and tells whether a URL points at this machine by cutting out its host and
 * testing that.
 */
#include "engine/net/native/system_reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace vx {
namespace {

bool nonLoopbackInterfaceUp() {
    ifaddrs* list = nullptr;
    // A failed query counts as no network.
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
        bool family = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
        up = family && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
    }
    freeifaddrs(list);
    return up;
}

// The host of an http(s) URL, lower-cased, brackets of an IPv6 literal kept.
std::string hostOf(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    std::string_view host = rest;
    // "[::1]:8080" gives "[::1]". Without a closing bracket, npos + 1 wraps to 0 and the host is
    // empty.
    if (!rest.empty() && rest[0] == '[') host = rest.substr(0, rest.find(']') + 1);
    else host = rest.substr(0, rest.find(':'));
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

}  // namespace

bool hasLoopbackHost(std::string_view url) {
    std::string host = hostOf(url);
    in_addr v4{};
    bool loopbackV4 = inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
    return host == "localhost" || host == "[::1]" || loopbackV4;
}

bool SystemReachability::reachable() {
    switch (mode_) {
    case Mode::Offline: return false;
    case Mode::LoopbackService: return true;
    case Mode::System: break;
    }
    return nonLoopbackInterfaceUp();
}

}  // namespace vx
