// The promotion service's answer: any bytes as the body the earn screen parses. A document the
// limits accept must come back the same from its own text, and stay within the depth limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/net/json_limits.h"

namespace {

int depthOf(const nlohmann::json& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const auto& child : value) deepest = std::max(deepest, depthOf(child));
    return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vx::ParsedJson parsed = vx::parseLimitedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.value) {
        if (parsed.error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (depthOf(*parsed.value) > vx::JsonLimits{}.maxDepth) std::abort();
    vx::ParsedJson again = vx::parseLimitedJson(parsed.value->dump());
    if (!again.value || *again.value != *parsed.value) std::abort();
    return 0;
}
