// JSON from outside the game (a server's answer, a cached copy of one): parsed with limits, so a
// hostile document costs a bounded amount of time and memory and never throws at the caller.
// A document over the size cap, nested deeper than the depth limit, with invalid UTF-8, holding
// a NUL byte or not JSON at all gives no value and an error text for the log, all alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/net/http.h"

namespace vx {

struct JsonLimits {
    int maxDepth = 32;                        // levels of arrays and objects; a scalar is level 0
    std::size_t maxBytes = kServiceAnswerCap;
};

struct ParsedJson {
    // Objects are sorted by member name, so reading a document of n members costs n log n,
    // whatever order or repeats its names come in (a repeated name keeps its last value).
    std::optional<nlohmann::json> value;
    std::string error;  // empty when value is set
};

ParsedJson parseLimitedJson(std::string_view text, JsonLimits limits = {});

}  // namespace vx
