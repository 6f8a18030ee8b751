// Icons built to cost: a picture whose colour profile or compressed text inflates to 500 MiB
// decodes as the same small picture, the chunk skipped unread (bench/earn_bench measures what
// it costs).
#include <gtest/gtest.h>

#include "engine/net/http.h"
#include "engine/net/png.h"
#include "support/hostile_png.h"

namespace vx {
namespace {

TEST(Png, ChunksThatInflateAreSkippedAndThePictureStays) {
    for (const char* type : {"iCCP", "zTXt", "iTXt"}) {
        SCOPED_TRACE(type);
        std::string png = test::pngWithInflatingChunk(type, 500);
        ASSERT_LE(png.size(), kIconCap);
        DecodedPng decoded = decodePng(png);
        ASSERT_TRUE(decoded.picture) << decoded.error;
        EXPECT_EQ(decoded.picture->width, 4);
        EXPECT_EQ(decoded.picture->rgba, std::vector<std::uint8_t>(4 * 4 * 4, 90));
    }
}

}  // namespace
}  // namespace vx
