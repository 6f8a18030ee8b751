#include "engine/net/json_limits.h"

#include <exception>
#include <string>

namespace vx {
namespace {

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
// It stops counting as soon as the limit is passed, so a hostile document costs one pass at most.
bool deeperThan(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

ParsedJson parseLimitedJson(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes)
        return {std::nullopt, "document of " + std::to_string(text.size()) + " bytes is over the limit of " +
                                  std::to_string(limits.maxBytes)};
    // The parser takes a NUL byte for the end of the text and would accept whatever came before it.
    if (text.find('\0') != std::string_view::npos) return {std::nullopt, "document holds a NUL byte"};
    if (deeperThan(text, limits.maxDepth))
        return {std::nullopt, "document nested deeper than " + std::to_string(limits.maxDepth) + " levels"};
    try {
        return {nlohmann::json::parse(text.begin(), text.end()), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace vx
