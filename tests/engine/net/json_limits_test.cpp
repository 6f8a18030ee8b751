// Outside JSON: a document within the limits is read; one too deep, too large,
// with invalid UTF-8 or not JSON at all gives an error, never an exception.
#include <gtest/gtest.h>

#include "engine/net/json_limits.h"

namespace vx {
namespace {

TEST(JsonLimits, ReadsADocumentWithinTheLimits) {
    auto parsed = parseLimitedJson(R"({"url":"http://x/","list":[{"nm":"A"},{"nm":"B"}],"a":1,"a":2})");
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ((*parsed.value)["url"], "http://x/");
    EXPECT_EQ((*parsed.value)["list"][1]["nm"], "B");  // arrays keep their order
    EXPECT_EQ((*parsed.value)["a"], 2);                // a repeated name keeps its last value
}

// The depth is nesting, not the number of brackets: a catalogue of 40 games, each an object
// with a list of its own, is three levels deep.
TEST(JsonLimits, ManyEntriesSideBySideAreShallow) {
    std::string list;
    for (int i = 0; i < 40; ++i) list += std::string(i ? "," : "") + R"({"nm":"Game )" + std::to_string(i) + R"(","tags":["a"]})";
    auto parsed = parseLimitedJson(R"({"url":"http://x/","list":[)" + list + "]}");
    ASSERT_TRUE(parsed.value) << parsed.error;
    EXPECT_EQ((*parsed.value)["list"].size(), 40u);
}

TEST(JsonLimits, RefusesHostileDocuments) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseLimitedJson(nested(32)).value);
    // Brackets inside strings are text, not nesting, after an escaped quote as well.
    EXPECT_TRUE(parseLimitedJson("[\"" + std::string(100, '[') + "\\\"[\"]").value);
    EXPECT_TRUE(parseLimitedJson("[\"a\\\"" + std::string(100, '[') + "\"]").value);
    struct Case {
        const char* what;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {"33 levels", nested(33)},
             {"100000 levels", nested(100000)},
             {"over the size cap", "\"" + std::string(kServiceAnswerCap, 'a') + "\""},
             {"invalid UTF-8", "{\"nm\":\"\xff\xfe\"}"},
             {"an HTML page", "<html><body>502 Bad Gateway</body></html>"},
             {"empty", ""},
             {"truncated", "{\"url\":"},
             {"33 levels after an escaped backslash", "[\"a\\\\\"," + nested(32) + "]"},
             {"text after a NUL byte", std::string(R"({"url":"http://x/","list":[]})") + '\0' + "junk"},
             {"a NUL byte after it", std::string(R"({"list":[]})") + '\0'},
         }) {
        auto parsed = parseLimitedJson(c.text);
        EXPECT_FALSE(parsed.value) << c.what;
        EXPECT_FALSE(parsed.error.empty()) << c.what;
    }
}

}  // namespace
}  // namespace vx
