// The run's counters (score, gems collected in the run) and the persistent gem balance, which
// lives in the preference store under "Gemescount" and is read from there on every use. Every
// counter stops at the largest int instead of wrapping round, and the balance is never below 0.
#pragma once

#include <string_view>

#include "engine/core/instance_slot.h"
#include "engine/core/scene.h"

namespace vx::game {

// value + amount, held at the ends of the int range instead of overflowing.
int addClamped(int value, int amount);

class Score_Gemes_Increment_Manager final : public vx::Component {
    VX_COMPONENT(Score_Gemes_Increment_Manager)
public:
    static inline vx::InstanceSlot<Score_Gemes_Increment_Manager> Inst;

    int currentlevelgemes = 0;
    int score = 0;

    // The stored balance; a negative one (a damaged store) reads as 0, with a log line.
    int Gemes() const;
    // Stores the balance and refreshes the gem counter and its frame.
    void setGemes(int value);
    // Adds to the balance (a negative amount takes away), clamped as above.
    void addGemes(int amount);
    // How many times the balance has been written, so a counter on a screen can tell it moved
    // without reading the store every frame.
    unsigned balanceWrites() const { return balanceWrites_; }
    void IncrementScore();
    void IncrementGemes();

    const vx::Operations& operations() const override;

protected:
    void awake() override;

private:
    unsigned balanceWrites_ = 0;
    mutable int reportedNegative_ = 0;  // the negative balance last logged, so it is logged once
};

}  // namespace vx::game
