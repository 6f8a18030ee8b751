// The console's own contract, which a script cannot check from inside: exit statuses, what a
// failed check prints, and how paths and operators read the dump.
#include <sstream>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "app/console/console.h"
#include "support/test_game.h"

namespace {

// Status is 0 when everything held, 1 after a failed check or an undeclared warning or error, and
// 2 when a line is malformed.
struct Outcome {
    int status;
    std::string out, err;
};

// A new ConsoleRun for every script keeps the frame count of one case out of the next.
Outcome runScript(const std::string& script) {
    vx::app::ConsoleRun session({});
    std::istringstream in(script);
    std::ostringstream out, err;
    int status = session.run(in, out, err);
    return {status, out.str(), err.str()};
}

TEST(Console, AFailedExpectationPrintsItsLineAndValuesAndTheScriptGoesOn) {
    Outcome o = runScript("frames 1\n# a comment\nexpect frame == 5\nframes 2\nexpect frame == 3\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("line 3: expect frame == 5: actual 1"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("line 5"), std::string::npos) << "the later check held";
}

// A path that does not exist must not pass as 0, and it is reported apart from a wrong value.
TEST(Console, AMissingPathFailsTheExpectation) {
    Outcome o = runScript("expect prefs.HighScore == 0\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("line 1: expect prefs.HighScore == 0: no such path"), std::string::npos) << o.err;
}

TEST(Console, UnknownOrMalformedCommandsStopTheScriptWithStatusTwo) {
    for (const char* bad : {"fly away", "frames many", "frames -1", "expect frame ~ 1", "expect frame == {oops",
                            "key escape", "ads popup fill on", "set score", "call GameManager",
                            "call GameManager.NoSuchOperation", "expect texts matches \"(\"",
                            "clock set 2027-02-29 10:00:00", "clock set tomorrow", "os install", "net maybe",
                            "web answer 999 {}", "web answer ok {}", "web delay -1", "web icons maybe"}) {
        Outcome o = runScript(std::string("frames 1\n") + bad + "\nexpect frame == 99\n");
        EXPECT_EQ(o.status, 2) << bad;
        EXPECT_NE(o.err.find(std::string("line 2: ")), std::string::npos) << bad << ": " << o.err;
        EXPECT_NE(o.err.find(bad), std::string::npos) << "the line is printed: " << o.err;
        EXPECT_EQ(o.err.find("line 3"), std::string::npos) << "nothing runs after it";
    }
}

// A saved selection that is no skin makes the controller log an error on the first frame.
constexpr const char* kErrorOnFirstFrame = "pref int FristTimeOpen 1\npref str SelectedBall x\nframes 1\n";

// One script declares the text only after the frame that logs it, so the verdict on log lines has
// to wait for the end of the script.
TEST(Console, AWarningOrErrorLineFailsTheScriptUnlessTheScriptExpectsIt) {
    Outcome bare = runScript(kErrorOnFirstFrame);
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("unexpected log line (declare it with 'log expect TEXT'): [error] selected ball 'x'"),
              std::string::npos)
        << bare.err;
    // A declaration anywhere in the script covers the lines that contain its text.
    for (const std::string& script : {std::string("log expect is not a skin\n") + kErrorOnFirstFrame,
                                      kErrorOnFirstFrame + std::string("log expect is not a skin\n")})
        EXPECT_EQ(runScript(script).status, 0) << script;
    EXPECT_EQ(runScript(std::string("log expect something else\n") + kErrorOnFirstFrame).status, 1);
    // Without a text the command itself is malformed, hence 2 and not 1.
    EXPECT_EQ(runScript("log expect\n").status, 2);
}

// The inner game is destroyed at the closing brace, so its failure has to be raised by then, while
// the macro still intercepts it; raised later, it would fail this test.
TEST(TestGameFixture, AnUndeclaredWarningFailsTheTestAndADeclaredOneDoesNot) {
    EXPECT_NONFATAL_FAILURE(
        {
            TestGame game;
            spdlog::warn("the fixture must see this");
        },
        "unexpected log line: [warning] the fixture must see this");
    TestGame game;
    game.expectLog("a warning the test expects");
    spdlog::warn("a warning the test expects");
    game.frames(1);
}

TEST(Console, OperatorsCompareJsonValues) {
    struct Case {
        const char* check;
        bool holds;
    };
    // On a list, contains compares whole elements, so "Screen" does not match "Screens"; on a
    // string it looks for a part. Index -1 is the last element.
    const Case cases[] = {
        {"frame == 1.0", true},  // numbers compare by value
        {"frame != 1", false},
        {"unscaledTime > 0.01", true},
        {"unscaledTime <= 0.01", false},
        {"timeScale >= 1", true},
        {"timeScale < 1", false},
        {"mainCanvas contains \"Screens\"", true},
        {"mainCanvas contains \"Screen\"", false},
        {"mainCanvas.-1 == \"SplashScreen\"", true},
        {"mainCanvas.0 == \"GemCounter\"", true},
        {"mainCanvas.3 == \"GemCounter\"", false},
        {"prefs.SelectedBall contains \"0\"", true},
        {"ads.interstitial matches \"no.e\"", true},
        {"ads.interstitial matches \"no\"", false},  // the whole string must match
        {"screens.splash == true", true},
        {"toast == null", true},
        {"prefs == {\"FristTimeOpen\": 1, \"SelectedBall\": \"0\"}", true},
        {"screens.splash < 2", false},  // only numbers and strings have an order
    };
    for (const Case& c : cases) {
        Outcome o = runScript(std::string("frames 1\nexpect ") + c.check + "\n");
        // A check that does not hold must give 1, not 2: even an order between a boolean and a
        // number is a failed check, not a malformed line.
        EXPECT_EQ(o.status, c.holds ? 0 : 1) << c.check << "\n" << o.err;
    }
}

// The first dump takes the start-up lines with it, so the check and the second dump see only what
// the call logged.
TEST(Console, DumpIsOneJsonLineAndItsLogHoldsTheLinesSinceThePreviousDump) {
    Outcome o = runScript("frames 1\ndump\ncall GameManager.RateUs_Btn\nexpect log == []\ndump\n");
    EXPECT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    auto a = nlohmann::json::parse(first), b = nlohmann::json::parse(second);
    EXPECT_EQ(a["frame"], 1);
    EXPECT_FALSE(a["log"].empty()) << "start-up lines";
    EXPECT_TRUE(b["log"].empty()) << "opening a store page logs nothing";
    // Shows that the call did take effect, so the empty log above is not the result of a command
    // that did nothing.
    EXPECT_EQ(b["os"]["urls"].size(), 1u);
}

// The extra space before the value is dropped, while the inner and trailing ones are kept.
// Comparing the whole object also proves that Gone was removed and that Count is a number.
TEST(Console, ThePreferenceCommandsWriteWhatTheyAreGiven) {
    Outcome o = runScript(
        "pref str Name  two  words \npref int Count 7\npref int Gone 1\npref del Gone\n"
        "expect prefs == {\"Count\": 7, \"Name\": \"two  words \"}\n");
    EXPECT_EQ(o.status, 0) << o.err;
}

// What a fuzzed script found: inputs of its own that aborted or never ended the console.
TEST(Console, ItsOwnInputsNeitherAbortNorHang) {
    const std::string quit = "ads interstitial fill off\nwait 7.1\nkey back\nclick YesButton\n";
    // Every bracket is closed, so the text is valid JSON and only its depth can be the reason to
    // refuse it.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::string said;  // in the output or the error text
    };
    // Each byte that is not UTF-8 comes out as one replacement character (ef bf bd): two for ff
    // fe, one for the lone c3. The frame limit is tested one past its end. The CR LF check holds
    // only if the carriage return is kept out of the stored value.
    const Case cases[] = {
        {"bytes that are not UTF-8, dumped", "pref str Name a\xff\xfe\ndump\n", 0, "\"Name\":\"a\xef\xbf\xbd\xef\xbf\xbd\""},
        {"bytes that are not UTF-8, a failed check", "pref str Name \xc3\nexpect prefs.Name == \"x\"\n", 1,
         "line 2: expect prefs.Name == \"x\": actual \"\xef\xbf\xbd\""},
        {"touch once the game has quit", quit + "touch gem\n", 1, "line 5: touch gem: the game has quit"},
        {"wait once the game has quit", quit + "wait 1\n", 1, "line 5: wait: the game has quit"},
        {"wait inf", "wait inf\n", 2, "line 1: not a finite number: inf: wait inf"},
        {"wait nan", "wait nan\n", 2, "line 1: not a finite number: nan"},
        {"wait past its range", "wait 1e30\n", 2, "line 1: out of the range 0 to 360000: 1e30"},
        {"frames past their range", "frames 10000001\n", 2, "line 1: out of the range 0 to 10000000: 10000001"},
        {"an expect nested 100,000 deep", "expect frame == " + deep + "\n", 2,
         "line 1: a JSON value nested deeper than 64 levels"},
        {"CR LF line ends", "pref str Name two words\r\nexpect prefs.Name == \"two words\"\r\n", 0, ""},
    };
    for (const Case& c : cases) {
        Outcome o = runScript(c.script);
        EXPECT_EQ(o.status, c.status) << c.name << "\n" << o.err;
        EXPECT_NE((o.out + o.err).find(c.said), std::string::npos) << c.name << "\n" << o.out << o.err;
    }
}

}  // namespace
