// The whole game on the headless backend, driven as a player would: press buttons by name,
// send keys, let time pass; then read what the screen, the store or the system recorder show.
// It runs the console's own commands, so a test reads like the script it could not be.
// A warning or error log line fails the test unless the test declared it with expectLog().
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/console/console.h"

class TestGame {
public:
    explicit TestGame(vx::HeadlessOptions options = {}, vx::game::GameSettings settings = {})
        : session_(options, std::move(settings)) {}
    ~TestGame() {
        for (const std::string& line : session_.unexpectedLog()) ADD_FAILURE() << "unexpected log line: " << line;
    }
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    // A warning or error line containing this text is expected from here on.
    void expectLog(std::string text) { session_.expectLog(std::move(text)); }

    vx::app::ConsoleRun& session() { return session_; }
    vx::World& world() { return session_.world(); }
    vx::Headless& backend() { return session_.backend(); }
    vx::app::Json dump() { return session_.dump(); }

    // Runs console lines; a failed expectation or a bad line fails the test with the console's message.
    void run(std::string_view script) {
        std::istringstream in{std::string(script)};
        std::ostringstream out, err;
        int status = session_.run(in, out, err);
        EXPECT_EQ(status, 0) << err.str();
    }
    void frames(int count) { run("frames " + std::to_string(count)); }
    void wait(double seconds) { run("wait " + std::to_string(seconds)); }
    void click(std::string_view button) { run("click " + std::string(button)); }
    void call(std::string_view operation) { run("call " + std::string(operation)); }

    // From launch to the bare home screen: no splash interstitial, the splash over.
    void reachHome() {
        run("ads interstitial fill off");
        wait(7.1);
    }

private:
    vx::app::ConsoleRun session_;
};
