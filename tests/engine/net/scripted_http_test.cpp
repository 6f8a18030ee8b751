// The headless web: scripted answers arrive on the frame clock after their delay, every request
// is recorded as it starts, icons bring a picture, and abandoned transfers leave nothing pending.
#include <gtest/gtest.h>

#include "engine/headless/headless.h"
#include "engine/net/png.h"

namespace vx {
namespace {

// Checks what a caller sees of a transfer when the web is a script and time is moved by hand. A
// test sets the answer, starts a request and then advances the clock with runSeconds, which is
// what brings scripted answers in; a cancel or a refused scheme fails the transfer at once
// instead. The script is read when a request starts, so it has to be set before the start it is
// meant for.
TEST(ScriptedHttp, AnswerArrivesAfterTheDelayOnUnscaledTime) {
    Headless backend;
    auto& web = backend.web();
    web.answer(503, "{\"url\":\"x\"}");
    web.setDelay(0.5);
    backend.world().setTimeScale(0);  // a paused game still gets its answer
    auto transfer = web.start(formPost("http://promo.test/iApp/AdService/getGameAd.php", {{"appId", "com.a b"}}));
    EXPECT_EQ(web.pending(), 1);
    // 0.45 s falls short of the 0.5 s delay; the 0.1 s that follows makes 0.55 s and passes it.
    backend.runSeconds(0.45);
    EXPECT_FALSE(transfer->done());
    backend.runSeconds(0.1);
    ASSERT_TRUE(transfer->done());
    EXPECT_FALSE(transfer->failed());
    EXPECT_EQ(transfer->status(), 503);
    EXPECT_EQ(transfer->body(), "{\"url\":\"x\"}");
    EXPECT_EQ(web.pending(), 0);

    ASSERT_EQ(web.requests().size(), 1u);
    const auto& r = web.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "http://promo.test/iApp/AdService/getGameAd.php");
    EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    // Form encoding writes the space in "com.a b" as a plus sign.
    EXPECT_EQ(r.body, "appId=com.a+b");
}

TEST(ScriptedHttp, EachRequestTakesTheScriptAsItStartsAndHangsEndAtTheTimeLimit) {
    Headless backend;
    auto& web = backend.web();
    web.fail("could not resolve host");
    auto failing = web.start({HttpMethod::Post, "https://promo.test/"});
    web.hang();
    // With 2 as the second limit, this transfer is still open at 0.35 s and has failed by 2.35 s.
    auto hanging = web.start({HttpMethod::Post, "https://promo.test/", "", "", {10, 2, kServiceAnswerCap}});
    // Set after both starts, so it must change neither of them.
    web.answer(200, "late");
    backend.runSeconds(0.35);
    ASSERT_TRUE(failing->failed());
    EXPECT_EQ(failing->transportError(), "could not resolve host");
    EXPECT_FALSE(hanging->done());
    backend.runSeconds(2);
    ASSERT_TRUE(hanging->failed());
    EXPECT_EQ(hanging->transportError(), "timed out");
}

TEST(ScriptedHttp, IconsBringADecodablePictureOrFail) {
    Headless backend;
    auto& web = backend.web();
    auto ok = web.start({HttpMethod::Get, "https://promo.test/icons/a.png"});
    // Switched between the two starts: the first icon keeps its picture although both finish in
    // the same run.
    web.iconsOk(false);
    auto bad = web.start({HttpMethod::Get, "https://promo.test/icons/b.png"});
    backend.runSeconds(0.35);
    ASSERT_TRUE(ok->done());
    EXPECT_EQ(ok->status(), 200);
    EXPECT_TRUE(decodePng(ok->body()).picture.has_value());
    EXPECT_TRUE(bad->failed());
}

TEST(ScriptedHttp, CancelledAndDroppedTransfersLeaveNothingPending) {
    Headless backend;
    auto& web = backend.web();
    web.answer(200, "{}");
    auto cancelled = web.start({HttpMethod::Post, "https://promo.test/"});
    auto dropped = web.start({HttpMethod::Post, "https://promo.test/"});
    cancelled->cancel();
    // Letting go of the handle must end the transfer just as cancel() does.
    dropped.reset();
    EXPECT_EQ(web.pending(), 0);
    EXPECT_TRUE(cancelled->failed());
    EXPECT_EQ(cancelled->transportError(), "cancelled");
    backend.runSeconds(1);
    // The scripted 200 must not reach a cancelled transfer later, so the status stays 0.
    EXPECT_EQ(cancelled->status(), 0);
}

TEST(ScriptedHttp, RefusesOtherSchemesAndBodiesOverTheCap) {
    Headless backend;
    auto& web = backend.web();
    auto file = web.start({HttpMethod::Get, "file:///etc/passwd"});
    EXPECT_TRUE(file->failed());
    web.answer(200, std::string(100, 'x'));
    // The cap is 99 bytes and the body 100, one too many.
    auto big = web.start({HttpMethod::Post, "https://promo.test/", "", "", {10, 20, 99}});
    backend.runSeconds(0.35);
    EXPECT_TRUE(big->failed());
}

}  // namespace
}  // namespace vx
