#include "game/content/art.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/content/style.h"

using namespace vx::game;

namespace vx {
namespace {

// Fraction of pixels that are mostly opaque: the outline of an icon, independent of its colour.
std::vector<bool> mask(const Texture& t) {
    std::vector<bool> m;
    for (std::size_t i = 3; i < t.rgba.size(); i += 4) m.push_back(t.rgba[i] > 127);
    return m;
}

double difference(const std::vector<bool>& a, const std::vector<bool>& b) {
    if (a.size() != b.size()) return 1;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    return double(differ) / a.size();
}

TEST(Art, EveryIconHasAWellFormedPictureNamedAfterIt) {
    for (std::string_view name : art::iconNames()) {
        auto s = art::icon(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->name, name);
        ASSERT_TRUE(s->texture);
        EXPECT_EQ(s->texture->rgba.size(), std::size_t(s->texture->width) * s->texture->height * 4) << name;
        auto m = mask(*s->texture);
        double covered = double(std::count(m.begin(), m.end(), true)) / m.size();
        EXPECT_GT(covered, 0.05) << name << " is nearly empty";
        EXPECT_TRUE(name == "shine" || covered < 0.99 || name == "card" || name == "button") << name;
    }
}

TEST(Art, IconsDifferInOutlineNotOnlyColour) {
    auto names = art::iconNames();
    std::vector<std::vector<bool>> masks;
    for (std::string_view name : names) masks.push_back(mask(*art::icon(name)->texture));
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (masks[i].size() == masks[j].size()) {
                EXPECT_GT(difference(masks[i], masks[j]), 0.04) << names[i] << " vs " << names[j];
            }
}

TEST(Art, PicturesAreMadeOnceAndShared) {
    EXPECT_EQ(art::icon("m_on"), art::icon("m_on"));
    EXPECT_EQ(art::backdrop(2), art::backdrop(2));
    EXPECT_EQ(art::skin(3), art::skin(3));
    EXPECT_EQ(art::icon("no such icon"), nullptr);
    EXPECT_EQ(art::backdrop(art::backdropCount()), nullptr);
    EXPECT_EQ(art::skin(-1), nullptr);
    EXPECT_EQ(art::skinPicture(art::skinCount()), nullptr);
}

double distance(const Texture& a, const Texture& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) d += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
    return d / (a.rgba.size() / 4.0 * 3);
}

TEST(Art, BackdropsAndSkinsAreDistinctOpaquePictures) {
    for (int i = 0; i < art::backdropCount(); ++i) {
        auto a = art::backdrop(i);
        EXPECT_GT(a->height, a->width) << "backdrops are portrait";
        for (std::size_t p = 3; p < a->rgba.size(); p += 4) ASSERT_EQ(a->rgba[p], 255) << "backdrop " << i;
        for (int j = 0; j < i; ++j) EXPECT_GT(distance(*a, *art::backdrop(j)), 20) << i << " vs " << j;
    }
    ASSERT_GE(art::skinCount(), 8);
    std::set<std::string> names;
    for (int i = 0; i < art::skinCount(); ++i) {
        auto s = art::skin(i);
        names.insert(s->name);
        EXPECT_EQ(art::skinPicture(i)->name, std::to_string(i));
        for (int j = 0; j < i; ++j) EXPECT_GT(distance(*s, *art::skin(j)), 20) << i << " vs " << j;
    }
    EXPECT_EQ(names.size(), std::size_t(art::skinCount()));
}

// The step from the last column back to the first must be no bigger than the pattern's own
// steps between neighbouring columns, or the ball shows a seam.
TEST(Art, SkinsWrapAroundTheBallWithoutASeam) {
    for (int i = 0; i < art::skinCount(); ++i) {
        const Texture& t = *art::skin(i);
        auto columnStep = [&](int a, int b) {
            double step = 0;
            for (int y = 0; y < t.height; ++y)
                for (int c = 0; c < 3; ++c)
                    step += std::abs(int(t.rgba[(std::size_t(y) * t.width + a) * 4 + c]) -
                                     int(t.rgba[(std::size_t(y) * t.width + b) * 4 + c]));
            return step;
        };
        double largest = 0;
        for (int x = 1; x < t.width; ++x) largest = std::max(largest, columnStep(x - 1, x));
        EXPECT_LE(columnStep(t.width - 1, 0), largest * 1.05 + t.height) << "skin " << i;
    }
}

// The desktop shows the icon from 64 to 512 pixels: the same tile at every size, its rounded
// corners clear and its face opaque.
TEST(Art, AppIconIsTheSamePictureAtEverySize) {
    auto small = art::appIcon(64), large = art::appIcon(512);
    ASSERT_TRUE(small && large);
    EXPECT_FALSE(art::appIcon(0));
    auto alphaAt = [](const Texture& t, float u, float v) {
        int x = std::min(int(u * t.width), t.width - 1), y = std::min(int(v * t.height), t.height - 1);
        return t.rgba[(std::size_t(y) * t.width + x) * 4 + 3];
    };
    for (const auto& icon : {small, large}) {
        EXPECT_EQ(icon->width, icon->height);
        EXPECT_EQ(icon->rgba.size(), std::size_t(icon->width) * icon->height * 4);
        EXPECT_EQ(alphaAt(*icon, 0, 0), 0) << icon->width;
        EXPECT_EQ(alphaAt(*icon, 0.5f, 0.5f), 255) << icon->width;
    }
    int differ = 0, samples = 0;
    for (float v = 0.02f; v < 1; v += 0.04f)
        for (float u = 0.02f; u < 1; u += 0.04f, ++samples)
            for (int c : {0, 1, 2, 3}) {
                auto at = [&](const Texture& t) {
                    int x = int(u * t.width), y = int(v * t.height);
                    return int(t.rgba[(std::size_t(y) * t.width + x) * 4 + c]);
                };
                if (std::abs(at(*small) - at(*large)) > 40) {
                    ++differ;
                    break;
                }
            }
    EXPECT_LT(differ, samples / 20) << "of " << samples << " points";
}

// The web app's maskable icon: opaque to its corners, and every launcher's mask (which may cut
// away all but the circle of four fifths of the half side) leaves the whole picture: outside that
// circle only the tile's colours, the same across each row.
TEST(Art, MaskableIconIsFullBleedWithThePictureInsideTheSafeCircle) {
    auto icon = art::appIcon(256, true);
    ASSERT_TRUE(icon);
    const int n = icon->width;
    auto at = [&](int x, int y, int c) { return int(icon->rgba[(std::size_t(y) * n + x) * 4 + c]); };
    int clear = 0, cutAway = 0, picture = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            clear += at(x, y, 3) != 255;
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            bool likeRowEdge = true;
            for (int c : {0, 1, 2}) likeRowEdge = likeRowEdge && std::abs(at(x, y, c) - at(0, y, c)) <= 2;
            if (std::hypot(dx, dy) > 0.8f) cutAway += !likeRowEdge;
            else picture += !likeRowEdge;
        }
    EXPECT_EQ(clear, 0);
    EXPECT_EQ(cutAway, 0);
    EXPECT_GT(picture, n * n / 10);  // the ball, the gem and the track are there
}

// ---- contrast on the track ----
// WCAG 2.x relative luminance and contrast ratio; 3:1 is its least contrast for the graphics a
// player has to make out (success criterion 1.4.11, non-text contrast).
constexpr double kLeastContrast = 3.0;

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(glm::vec3 c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

glm::vec3 pixel(const Texture& t, int x, int y) {
    const std::uint8_t* p = &t.rgba[(std::size_t(y) * t.width + x) * 4];
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

// The desktop renderer lights a face by 0.55 + 0.55 n.l: a face turned to the camera (an
// obstacle's front, the ball) comes out at about 0.8, the deck, turned up to the light, at 1.
constexpr float kFacingCamera = 0.8f;

// The colour modes in the order a run meets them: the track and the obstacles wear the mode's
// colour (the tints of tinted play never show, as the game never leaves normal mode).
struct Mode {
    const char* name;
    std::size_t index;  // in the path colours
    unsigned colour;
};
constexpr Mode kModes[] = {
    {"blue (start)", 0, 0x3D7BFF}, {"orange", 2, 0xFF8A1F}, {"green", 3, 0x5BD13B},
    {"yellow", 4, 0xFFD23F},       {"magenta", 1, 0xE040FB},
};

glm::vec3 deckIn(const Mode& mode) {
    return glm::vec3(game::style::pathColors[mode.index]) * pixel(*art::laneTexture(), 16, 0);  // mid-lane
}

// A ball's brightness as the eye averages it at a distance: the mean luminance of its skin.
double ballLuminance(const Texture& skin) {
    double sum = 0;
    for (int y = 0; y < skin.height; ++y)
        for (int x = 0; x < skin.width; ++x) sum += luminance(pixel(skin, x, y) * kFacingCamera);
    return sum / (skin.width * skin.height);
}

TEST(Contrast, TheModesAreTheGamesPathColours) {
    ASSERT_EQ(std::size(kModes), game::style::pathColors.size());
    for (const Mode& mode : kModes) EXPECT_EQ(game::style::pathColors[mode.index], game::style::rgb(mode.colour)) << mode.name;
    EXPECT_GT(luminance(pixel(*art::laneTexture(), 0, 0)), 0.99) << "the lane edges show the path colour itself";
}

TEST(Contrast, ObstaclesStandOutFromTheTrackInEveryMode) {
    std::printf("%-14s %10s\n", "mode", "obstacle");
    for (const Mode& mode : kModes) {
        glm::vec3 obstacle = glm::vec3(game::style::pathColors[mode.index]) * kFacingCamera;
        double ratio = contrast(luminance(obstacle), luminance(deckIn(mode)));
        std::printf("%-14s %9.2f:1\n", mode.name, ratio);
        EXPECT_GE(ratio, kLeastContrast) << mode.name;
    }
}

TEST(Contrast, EveryBallSkinStandsOutFromTheTrackInEveryMode) {
    std::printf("%-6s", "skin");
    for (const Mode& mode : kModes) std::printf(" %13s", mode.name);
    std::printf("\n");
    for (int n = 0; n < art::skinCount(); ++n) {
        double ball = ballLuminance(*art::skin(n));
        std::printf("%-6d", n);
        for (const Mode& mode : kModes) {
            double ratio = contrast(ball, luminance(deckIn(mode)));
            std::printf(" %11.2f:1", ratio);
            EXPECT_GE(ratio, kLeastContrast) << "skin " << n << " in " << mode.name;
        }
        std::printf("\n");
    }
}

// What must never be mistaken for an obstacle: a new player's ball and the gems differ from each
// mode's obstacles by a third of the scale in some channel (the ball on average over its skin).
TEST(Contrast, NeitherTheDefaultBallNorAGemLooksLikeTheObstacles) {
    const Texture& skin = *art::skin(0);
    glm::vec3 ball(0.0f);
    for (int y = 0; y < skin.height; ++y)
        for (int x = 0; x < skin.width; ++x) ball += pixel(skin, x, y);
    ball /= float(skin.width * skin.height);
    for (auto [what, colour] : {std::pair{"the default ball", ball}, {"a gem", glm::vec3(game::style::gem)}})
        for (const Mode& mode : kModes) {
            glm::vec3 apart = glm::abs(colour - glm::vec3(game::style::pathColors[mode.index]));
            EXPECT_GE(std::max({apart.r, apart.g, apart.b}), 0.33f) << what << " in " << mode.name;
        }
}

// The score and the pause button are white on a dark halo at the top of the screen: over the
// brightest pixel of the upper half of every backdrop they keep WCAG's 3:1 for large text.
TEST(Contrast, TheHudReadsOnItsHaloOverEveryBackdrop) {
    const glm::vec4 halo = game::style::hudHalo;
    for (int n = 0; n < art::backdropCount(); ++n) {
        const Texture& backdrop = *art::backdrop(n);
        double brightest = 0;
        for (int y = 0; y < backdrop.height / 2; ++y)
            for (int x = 0; x < backdrop.width; ++x) {
                glm::vec3 behind = glm::mix(pixel(backdrop, x, y), glm::vec3(halo), halo.a);
                brightest = std::max(brightest, luminance(behind));
            }
        double ratio = contrast(1.0, brightest);
        std::printf("backdrop %d: white HUD at %.2f:1 or more\n", n, ratio);
        EXPECT_GE(ratio, kLeastContrast) << "backdrop " << n;
    }
}

}  // namespace
}  // namespace vx
