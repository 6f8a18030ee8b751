/*
 * Checks when the spawner puts waves and gems on the track, what each wave or group holds, and how
 * both stop and start again. The timing tests play a run with landings(), which steps frame by
 * frame and notes the time at which new objects appear. The content tests stay on the home screen
 * and call Spawn() or Spawngemes() directly, with no frame between calls, so objects pile up and
 * the newest are the children past the previous count. The last test follows death and clearing,
 * which have to leave just the spawner's fixed children.
 */
#include <algorithm>
#include <map>
#include <set>

#include "game/playfield/moving_objects.h"
#include "game/playfield/field.h"

using namespace vx::game;

namespace {

class SpawnerTest : public Field {
protected:
    // Scaled times at which new waves and new groups of gems appeared on the track.
    struct Landings {
        std::vector<double> waves, gems;
    };
    // What landed over `seconds` of play.
    Landings landings(double seconds) {
        // Handles, because objects are destroyed by the kill zone during the watch while their
        // entries stay in the list.
        std::vector<vx::Handle<vx::GameObject>> seen;
        Landings landed;
        // Tells whether any object is new, and remembers all the new ones. It must not stop at the
        // first: the other two obstacles of a wave would then count as further waves on the next
        // frames.
        auto fresh = [&](const std::vector<vx::GameObject*>& objects) {
            bool any = false;
            for (vx::GameObject* o : objects) {
                vx::Handle<vx::GameObject> h = o;
                if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
                seen.push_back(h);
                any = true;
            }
            return any;
        };
        auto look = [&] {
            if (fresh(spawnedWith<ObstacleMovement>())) landed.waves.push_back(world().time());
            if (fresh(spawnedWith<GemesControl>())) landed.gems.push_back(world().time());
        };
        // Measured in time of play, so this must not be called while paused: the end would never
        // come.
        const double end = world().time() + seconds;
        // Looks once before any frame runs, so what already lies on the track counts as the first
        // landing.
        look();
        while (world().time() < end) {
            game.frames(1);
            look();
        }
        return landed;
    }
    std::vector<double> waveTimes(double seconds) { return landings(seconds).waves; }
};

// The spawner's first gap between waves, the amount each wave takes off it, and the least gap
// allowed, in seconds.
struct Pacing {
    float start, reduce, floor;
};

class WaveGaps : public SpawnerTest, public ::testing::WithParamInterface<Pacing> {};

// The reduction comes before the next wave is scheduled, so even the second wave is early, and
// a candidate equal to the floor is taken.
TEST_P(WaveGaps, ShrinkByTheReductionDownToTheFloor) {
    game.reachHome();
    ghostBall();
    // Set before the click, because the run's first gap already uses these values.
    spawner().timeBetweenSpawns = GetParam().start;
    spawner().timeReduce = GetParam().reduce;
    spawner().minTimeBetweenSpawns = GetParam().floor;
    game.click("StartButton");
    // Waves are due at about 0, 1.7, 2.9, 4.1 and 5.3 seconds, so 5.5 seconds are enough for five.
    std::vector<double> times = waveTimes(5.5);
    ASSERT_GE(times.size(), 5u);
    // 2.2 - 0.5 = 1.7, then 1.7 - 0.5 = 1.2. The next candidate, 0.7, is under both floors, so the
    // gap stays at 1.2. With the floor at 1.2 the second step lands right on it and still counts.
    const double expected[] = {1.7, 1.2, 1.2, 1.2};
    // Landings are noted on whole frames, so a gap may be off by one frame.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(times[i + 1] - times[i], expected[i], 1.0 / 60 + 1e-6) << i;
    EXPECT_FLOAT_EQ(spawner().timeBetweenSpawns, 1.2f);
}

// Test names may not hold a decimal point, so the floor is given in tenths: Floor10 and Floor12.
INSTANTIATE_TEST_SUITE_P(Floors, WaveGaps, ::testing::Values(Pacing{2.2f, 0.5f, 1.0f}, Pacing{2.2f, 0.5f, 1.2f}),
                         [](const auto& test) { return "Floor" + std::to_string(static_cast<int>(test.param.floor * 10)); });

// The first wave of a run brings the gems of its own gap and of the next; every later wave
// those of the gap after it: so one group lands in every gap, the first one included, at least
// half a second from either wave.
TEST_F(SpawnerTest, OneGroupOfGemsLandsInEveryGapBetweenWaves) {
    game.reachHome();
    ghostBall();
    game.click("StartButton");
    const Landings landed = landings(9);
    ASSERT_GE(landed.waves.size(), 5u);
    const double frame = 1.0 / 60 + 1e-6;
    // The last wave has no gap after it yet, so the loop stops one short.
    for (std::size_t i = 0; i + 1 < landed.waves.size(); ++i) {
        const double from = landed.waves[i], to = landed.waves[i + 1];
        std::vector<double> inGap;
        for (double t : landed.gems)
            if (t > from && t < to) inGap.push_back(t);
        // Ends the test when the gap is empty, since the checks below read the first entry.
        ASSERT_EQ(inGap.size(), 1u) << "gap " << i;
        EXPECT_GE(inGap[0] - from, 0.5 - frame) << "gap " << i;
        EXPECT_GE(to - inGap[0], 0.5 - frame) << "gap " << i;
    }
}

// Home from a run under way (the back key's dialog, yes) ends its waves: nothing more lands on
// the track behind the home screen.
TEST_F(SpawnerTest, GoingHomeEndsTheWaves) {
    // Keeps an interstitial from coming between the yes and the home screen.
    game.run("ads interstitial fill off");
    startRun();
    game.wait(1);
    game.run("key back");
    game.click("YesButton");
    ASSERT_TRUE(manager().startPanel);
    // The first look counts whatever is there, so obstacles left over from the run would fail this
    // too: the track has to be empty already.
    const Landings landed = landings(6);
    // The message is built only when the check fails, and then there is a first wave for front()
    // to read.
    EXPECT_TRUE(landed.waves.empty()) << landed.waves.size() << " waves, the first at " << landed.waves.front();
    EXPECT_TRUE(landed.gems.empty()) << landed.gems.size() << " groups of gems";
}

TEST_F(SpawnerTest, AfterAContinueTheFirstGapHasNoGems) {
    startRun();
    counters().score = 20;
    counters().setGemes(40);
    game.run("touch mismatch");
    ASSERT_TRUE(manager().continuepanel);
    EXPECT_EQ(spawner().pendingInvokes("Spawngemes"), 0);
    game.click("GemsButton");
    ASSERT_FALSE(manager().continuepanel);
    // A single group is pending after the continue, where a fresh run's first wave brings two. It
    // belongs to the gap after the next wave, so the gap running now stays empty.
    EXPECT_EQ(spawner().pendingInvokes("Spawngemes"), 1);
    // Only now, because the mismatch above needed the ball's contact.
    ghostBall();
    const double nextWave = world().time() + spawner().timeBetweenSpawns;
    // 0.02 is a little more than a frame, so the last frame checked still ends before the wave is
    // due.
    while (world().time() < nextWave - 0.02) {
        game.frames(1);
        EXPECT_TRUE(spawnedWith<GemesControl>().empty()) << "a gem at " << world().time();
    }
    bool gemsLater = false;
    // Two gaps leave time for the next wave and the group that follows it; the loop ends as soon
    // as a gem is seen.
    for (const double end = world().time() + 2 * spawner().timeBetweenSpawns; world().time() < end && !gemsLater;) {
        game.frames(1);
        gemsLater = !spawnedWith<GemesControl>().empty();
    }
    EXPECT_TRUE(gemsLater);
}

TEST_F(SpawnerTest, GenerateRandomGivesEveryNumberOfTheRangeOnce) {
    struct Case {
        int min, max;
    };
    // The lower end is included and the upper is not: 2 and 5 give 2, 3, 4. An empty range (0, 0)
    // or a reversed one (3, 2) gives an empty list.
    for (Case c : {Case{0, 0}, Case{3, 2}, Case{2, 5}, Case{0, 3}, Case{-2, 6}}) {
        std::vector<int> list = spawner().GenerateRandom(c.min, c.max);
        // The numbers may come in any order, so they are sorted before the comparison.
        std::sort(list.begin(), list.end());
        std::vector<int> every;
        for (int n = c.min; n < c.max; ++n) every.push_back(n);
        EXPECT_EQ(list, every) << c.min << ".." << c.max;
    }
}

TEST_F(SpawnerTest, EveryWaveShowsEachShapeOnceAcrossTheThreeLanes) {
    game.reachHome();
    for (int wave = 0; wave < 40; ++wave) {
        const std::size_t before = spawned().size();
        spawner().Spawn();
        std::vector<vx::GameObject*> all = spawned();
        ASSERT_EQ(all.size(), before + 3);
        std::set<std::string> tags;
        std::set<float> lanes;
        // New objects are added after the old ones, so this wave is what lies from the previous
        // count onward.
        for (std::size_t i = before; i < all.size(); ++i) {
            tags.insert(all[i]->tag);
            lanes.insert(all[i]->transform().position().x);
        }
        // Three objects and three different tags mean that no shape comes twice; the same goes for
        // the lanes below.
        EXPECT_EQ(tags, (std::set<std::string>{"Cube", "Prism", "Sphere"}));
        EXPECT_EQ(lanes, (std::set<float>{-3, 0, 3}));
    }
}

TEST_F(SpawnerTest, GemGroupsHoldOneToThreeGemsAbreastInDifferentLanes) {
    game.reachHome();
    std::map<std::size_t, int> sizes;
    for (int group = 0; group < 200; ++group) {
        const std::size_t before = spawned().size();
        spawner().Spawngemes();
        std::vector<vx::GameObject*> all = spawned();
        std::set<float> lanes;
        for (std::size_t i = before; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->transform().position().z, all[before]->transform().position().z);
            lanes.insert(all[i]->transform().position().x);
        }
        // Two gems in one lane would leave fewer lanes than gems.
        EXPECT_EQ(lanes.size(), all.size() - before);
        ++sizes[all.size() - before];
    }
    // Checked before the lines below, as reading a missing size from the map would add it. An
    // empty group would show up as a size of 0.
    EXPECT_EQ(sizes.size(), 3u);
    // Of 200 groups about 67, 89 and 44 are expected with one, two and three gems. The limits lie
    // well below that, so chance alone should hardly ever fail them.
    EXPECT_GT(sizes[1], 40);   // a third of the time
    EXPECT_GT(sizes[2], 60);   // four in nine
    EXPECT_GT(sizes[3], 20);   // two in nine
}

TEST_F(SpawnerTest, TintedPlayGivesTheThreeObstaclesThreeColoursOfTheirOwn) {
    game.reachHome();
    spawner().Spawn();
    for (vx::GameObject* o : spawned())
        EXPECT_EQ(o->get<vx::MeshRenderer>()->drawnMaterial(), o->get<vx::MeshRenderer>()->sharedMaterial.get());
    // Takes effect from the next wave, so only objects spawned after this are looked at below.
    manager().modeIsNormal = false;
    for (int wave = 0; wave < 10; ++wave) {
        const std::size_t before = spawned().size();
        spawner().Spawn();
        std::set<std::tuple<float, float, float>> colours;
        std::vector<vx::GameObject*> all = spawned();
        for (std::size_t i = before; i < all.size(); ++i) {
            auto* renderer = all[i]->get<vx::MeshRenderer>();
            // A tinted obstacle draws with a material of its own; colouring the shared one would
            // recolour the others that use it.
            EXPECT_NE(renderer->drawnMaterial(), renderer->sharedMaterial.get());
            glm::vec4 c = renderer->drawnMaterial()->color;
            colours.insert({c.r, c.g, c.b});
        }
        EXPECT_EQ(colours, (std::set<std::tuple<float, float, float>>{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}));
    }
}

TEST_F(SpawnerTest, DeathFreezesEverythingSpawnedAndARestartClearsIt) {
    startRun();
    game.wait(2);  // two waves out, the first not yet at the ball
    game.run("touch mismatch");
    ASSERT_TRUE(manager().endPanel);
    EXPECT_EQ(spawner().pendingInvokes("Spawn"), 0);
    EXPECT_EQ(spawner().pendingInvokes("Spawngemes"), 0);
    // Positions in child order, for objects with a body only. The loop after the wait walks the
    // same way, so the two match up as long as no such object comes or goes in that second.
    std::vector<glm::vec3> where;
    for (vx::GameObject* o : spawned())
        if (auto* body = o->get<vx::Rigidbody>()) {
            EXPECT_TRUE(body->isSleeping()) << o->name;
            where.push_back(o->transform().position());
        }
    ASSERT_FALSE(where.empty());
    game.wait(1);
    std::size_t i = 0;
    for (vx::GameObject* o : spawned())
        if (o->get<vx::Rigidbody>()) {
            EXPECT_EQ(o->transform().position(), where[i++]);
        }

    spawner().Destroy_All_Clone_at_gameover();
    // The cleared objects are counted only after a frame has run.
    game.frames(1);
    EXPECT_TRUE(spawned().empty());
    EXPECT_EQ(spawner().transform().childCount(), Spawner::kFixedChildren);
}

}  // namespace
