// The run's counters (score, gems collected in the run) and the persistent gem balance, which
// lives in the preference store under "Gemescount" and is read from there on every use.
#pragma once

#include <string_view>

#include "engine/core/scene.h"

namespace vx::game {

class Score_Gemes_Increment_Manager final : public vx::Component {
    VX_COMPONENT(Score_Gemes_Increment_Manager)
public:
    static inline vx::Handle<Score_Gemes_Increment_Manager> Inst;

    int currentlevelgemes = 0;
    int score = 0;

    static constexpr std::string_view kGemesKey = "Gemescount";

    int Gemes() const;
    // Stores the balance and refreshes the gem counter and its frame.
    void setGemes(int value);
    void IncrementScore();
    void IncrementGemes();

    const vx::Operations& operations() const override;

protected:
    void awake() override;
};

}  // namespace vx::game
